/*
 * Finds the monitor that contains the cursor, subtracts a scaled offset from the cursor and clamps
 * the corner to that monitor's work area. Sums run in 64 bits and are then saturated to 32.
 * Without a monitor the offset applies at scale 1 and no clamping follows.
 */
#include "tabs/fensterplatz.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorva::tabs {

namespace {

constexpr std::int64_t KLEINSTE = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t GROESSTE = std::numeric_limits<std::int32_t>::max();

std::int32_t saettigen(std::int64_t wert) {
  return static_cast<std::int32_t>(std::clamp(wert, KLEINSTE, GROESSTE));
}

// factor x s, rounded half away from zero; s is finite and greater than 0.
std::int32_t versatz(double faktor, double s) {
  const double wert = std::round(faktor * s);
  // The negated comparison also catches an infinite product from a huge scale, which must not
  // reach the integer cast.
  if (!(wert < static_cast<double>(GROESSTE))) return static_cast<std::int32_t>(GROESSTE);
  return static_cast<std::int32_t>(wert);
}

// The right and bottom edges are exclusive: with links 0 and breite 1920, x 1919 is inside and
// 1920 belongs to the neighbour.
bool enthaelt(const Rechteck& r, std::int32_t x, std::int32_t y) {
  const std::int64_t px = x;
  const std::int64_t py = y;
  return r.links <= px && px < std::int64_t{r.links} + r.breite && r.oben <= py &&
         py < std::int64_t{r.oben} + r.hoehe;
}

// max(anfang, min(wert, anfang + laenge - groesse)), computed without overflow.
std::int32_t einpassen(std::int32_t wert, std::int32_t anfang, std::int32_t laenge,
                       std::int32_t groesse) {
  const std::int64_t ende = std::int64_t{anfang} + laenge - groesse;
  // The outer max wins for a window larger than the area: anfang 0, laenge 800 and groesse 1000
  // give ende -200, yet the result is 0.
  return saettigen(std::max<std::int64_t>(anfang, std::min<std::int64_t>(wert, ende)));
}

}  // namespace

Punkt fensterplatz_fuer_tab(std::int32_t x, std::int32_t y, std::int32_t breite, std::int32_t hoehe,
                            std::span<const Monitor> monitore) {
  const Monitor* monitor = nullptr;
  for (const Monitor& m : monitore) {
    if (enthaelt(m.grenzen, x, y)) {
      monitor = &m;
      break;
    }
  }
  if (!monitor && !monitore.empty()) monitor = &monitore.front();

  double s = 1.0;
  if (monitor && std::isfinite(monitor->skalierung) && monitor->skalierung > 0.0) {
    s = monitor->skalierung;
  }
  const std::int32_t x0 = saettigen(std::int64_t{x} - versatz(100.0, s));
  const std::int32_t y0 = saettigen(std::int64_t{y} - versatz(18.0, s));
  if (!monitor) return {x0, y0};

  const Rechteck& a = monitor->arbeitsbereich;
  return {einpassen(x0, a.links, a.breite, breite), einpassen(y0, a.oben, a.hoehe, hoehe)};
}

}  // namespace quorva::tabs
