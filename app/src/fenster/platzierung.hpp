#pragma once
// Where ERP windows and their tabs go: the default window size, a stored placement brought onto
// a monitor, the cascade of a further window and the tab area below the tab bar. Pure; every
// length is in the platform layer's pixels (GTK logical pixels, scale 1).

#include <cstdint>
#include <optional>
#include <span>

#include "einstellungen/einstellungen.hpp"
#include "plattform/plattform.hpp"

namespace quorva::fenster {

// Inner size of a new ERP window and the least inner size it can be given.
inline constexpr int FENSTER_BREITE = 1280;
inline constexpr int FENSTER_HOEHE = 800;
inline constexpr int FENSTER_MIN_BREITE = 800;
inline constexpr int FENSTER_MIN_HOEHE = 600;

// A stored placement counts as visible on a monitor when its top band of this height shows at
// least this much of it horizontally and vertically in the monitor's work area.
inline constexpr std::int64_t KOPFBAND = 30;
inline constexpr std::int64_t SICHTBAR_WAAGRECHT = 100;
inline constexpr std::int64_t SICHTBAR_SENKRECHT = 20;

// A further window opens this far right of and below the window it was opened from.
inline constexpr double KASKADE = 30.0;

// Height of the tab bar in logical pixels.
inline constexpr double LEISTE = 36.0;

// A scale factor that is not a finite number above 0 counts as 1.
double skalierung_oder_eins(double skalierung);

// round(laenge × scale), half away from zero; NaN gives 0; clamped to the signed 32-bit range.
std::int32_t skaliert(double laenge, double skalierung);

// The monitor that counts as primary: the one marked so, else the first; none without monitors.
std::optional<plattform::Monitor> primaermonitor(std::span<const plattform::Monitor> monitore);

// A window of breite × hoehe centred in the primary monitor's work area; none without monitors.
std::optional<plattform::Rechteck> mittig(std::span<const plattform::Monitor> monitore, int breite, int hoehe);

// Whether a window at this rectangle can be grabbed by its top band on the work area.
bool auf_arbeitsflaeche(const plattform::Rechteck& platz, const plattform::Rechteck& arbeitsflaeche);

// The rectangle at which a stored placement is restored: unchanged when some monitor's work
// area shows its top band well enough, else centred on the primary monitor's work area and
// shrunk to fit it; none (nothing to change) without a primary monitor.
std::optional<plattform::Rechteck> platz_einpassen(const einstellungen::Fensterplatz& platz,
                                                   std::span<const plattform::Monitor> monitore);

// The top-left corner of a further window of breite × hoehe opened from a window at `von` with
// that window's scale: offset by the cascade, then kept inside the work area of that window's
// monitor when it is known (the lower bound wins when the window is larger than the area).
plattform::Punkt kaskade(plattform::Punkt von, double skalierung, int breite, int hoehe,
                         const std::optional<plattform::Rechteck>& arbeitsflaeche);

// Where a tab's webview goes in a window's inner area: below the bar when the window shows
// one, else the whole area.
plattform::Rechteck tabflaeche(int innen_breite, int innen_hoehe, double skalierung, bool mit_leiste);

}  // namespace quorva::fenster
