#pragma once
// Where the window that receives a tab dragged out of the tab bar opens: at the cursor, on the
// monitor under it, inside that monitor's work area.

#include <cstdint>
#include <span>

namespace quorva::tabs {

// A rectangle in physical pixels.
struct Rechteck {
  std::int32_t links = 0;
  std::int32_t oben = 0;
  std::int32_t breite = 0;
  std::int32_t hoehe = 0;
};

struct Monitor {
  Rechteck grenzen;
  Rechteck arbeitsbereich;
  double skalierung = 1.0;
};

struct Punkt {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const Punkt&) const = default;
};

// The top-left corner of a new window of breite x hoehe for the cursor at (x, y): the cursor
// lies 100 by 18 logical pixels right of and below the corner, and the window is kept inside
// the work area of the first monitor containing the cursor (else the first monitor). Every
// step saturates at the limits of 32-bit numbers.
Punkt fensterplatz_fuer_tab(std::int32_t x, std::int32_t y, std::int32_t breite, std::int32_t hoehe,
                            std::span<const Monitor> monitore);

}  // namespace quorva::tabs
