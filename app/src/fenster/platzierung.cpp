/*
 * Works out window and tab rectangles from monitors, sizes and scale factors, without state or
 * platform calls. Scale factors pass through skalierung_oder_eins and skaliert before they become
 * pixel lengths. Centring, the visibility test and the cascade add in 64 bits, so coordinates near
 * the 32-bit limits do not overflow on the way.
 */
#include "fenster/platzierung.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorva::fenster {

namespace {

constexpr std::int64_t I32_MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t I32_MAX = std::numeric_limits<std::int32_t>::max();

std::int32_t begrenzt(std::int64_t wert) { return static_cast<std::int32_t>(std::clamp(wert, I32_MIN, I32_MAX)); }

}  // namespace

double skalierung_oder_eins(double skalierung) {
  return std::isfinite(skalierung) && skalierung > 0.0 ? skalierung : 1.0;
}

std::int32_t skaliert(double laenge, double skalierung) {
  // NaN and the limits are dealt with before the cast, because converting a double outside the
  // integer's range is undefined. 36 × 1.25 gives 45, and -2.5 rounds to -3.
  const double wert = std::round(laenge * skalierung);  // half away from zero
  if (std::isnan(wert)) return 0;
  if (wert <= static_cast<double>(I32_MIN)) return static_cast<std::int32_t>(I32_MIN);
  if (wert >= static_cast<double>(I32_MAX)) return static_cast<std::int32_t>(I32_MAX);
  return static_cast<std::int32_t>(wert);
}

std::optional<plattform::Monitor> primaermonitor(std::span<const plattform::Monitor> monitore) {
  for (const auto& m : monitore)
    if (m.primaer) return m;
  if (monitore.empty()) return std::nullopt;
  return monitore.front();
}

std::optional<plattform::Rechteck> mittig(std::span<const plattform::Monitor> monitore, int breite, int hoehe) {
  const auto primaer = primaermonitor(monitore);
  if (!primaer) return std::nullopt;
  const auto& a = primaer->arbeitsflaeche;
  // A window wider than the area gets a negative offset and sticks out on both sides: 1280 on 1200
  // gives a.x - 40.
  const std::int64_t x = a.x + (std::int64_t{a.breite} - breite) / 2;
  const std::int64_t y = a.y + (std::int64_t{a.hoehe} - hoehe) / 2;
  return plattform::Rechteck{begrenzt(x), begrenzt(y), breite, hoehe};
}

bool auf_arbeitsflaeche(const plattform::Rechteck& p, const plattform::Rechteck& a) {
  // The overlap is the smaller right edge minus the larger left edge, and it is negative when the
  // two lie apart. A window at x = -1200, 1280 wide, on an area starting at 0 shows 80, which is
  // below 100.
  const std::int64_t waagrecht =
      std::min(std::int64_t{p.x} + p.breite, std::int64_t{a.x} + a.breite) - std::max<std::int64_t>(a.x, p.x);
  // The band's height is used, not the window's. On an area starting at 0, y = -10 leaves 20 of
  // the band and passes, while y = -11 leaves 19 and fails.
  const std::int64_t senkrecht =
      std::min(std::int64_t{p.y} + KOPFBAND, std::int64_t{a.y} + a.hoehe) - std::max<std::int64_t>(a.y, p.y);
  return waagrecht >= SICHTBAR_WAAGRECHT && senkrecht >= SICHTBAR_SENKRECHT;
}

std::optional<plattform::Rechteck> platz_einpassen(const einstellungen::Fensterplatz& platz,
                                                   std::span<const plattform::Monitor> monitore) {
  const plattform::Rechteck gespeichert{platz.x, platz.y, platz.width, platz.height};
  for (const auto& m : monitore)
    if (auf_arbeitsflaeche(gespeichert, m.arbeitsflaeche)) return gespeichert;
  const plattform::Monitor* primaer = nullptr;
  for (const auto& m : monitore)
    if (m.primaer) {
      primaer = &m;
      break;
    }
  // Unlike primaermonitor, this does not fall back to the first monitor when none is marked as
  // primary.
  if (!primaer) return std::nullopt;
  const auto& a = primaer->arbeitsflaeche;
  // A stored width of 2560 on a 1920 area becomes 1920 and starts at the area's left edge; a
  // smaller size is kept.
  const int breite = std::min(platz.width, a.breite);
  const int hoehe = std::min(platz.height, a.hoehe);
  return plattform::Rechteck{a.x + (a.breite - breite) / 2, a.y + (a.hoehe - hoehe) / 2, breite, hoehe};
}

plattform::Punkt kaskade(plattform::Punkt von, double skalierung, int breite, int hoehe,
                         const std::optional<plattform::Rechteck>& arbeitsflaeche) {
  const std::int64_t versatz = skaliert(KASKADE, skalierung_oder_eins(skalierung));
  std::int64_t x = begrenzt(von.x + versatz);
  std::int64_t y = begrenzt(von.y + versatz);
  if (arbeitsflaeche) {
    // With an area 1920 wide from 0 and a window 1280 wide, x may be at most 640, so a caller at
    // 700 gives 640 and not 730.
    const auto& a = *arbeitsflaeche;
    // The upper bound first, then the lower one, so the lower bound wins.
    x = std::max<std::int64_t>(std::min<std::int64_t>(x, std::int64_t{a.x} + a.breite - breite), a.x);
    y = std::max<std::int64_t>(std::min<std::int64_t>(y, std::int64_t{a.y} + a.hoehe - hoehe), a.y);
  }
  return {begrenzt(x), begrenzt(y)};
}

plattform::Rechteck tabflaeche(int innen_breite, int innen_hoehe, double skalierung, bool mit_leiste) {
  if (!mit_leiste) return {0, 0, innen_breite, innen_hoehe};
  // The bar takes no more than the inner height: 20 pixels inside give a bar of 20 and a tab
  // height of 0. The inner max keeps the clamp's upper bound from falling below its lower one.
  const int leiste = std::clamp(skaliert(LEISTE, skalierung_oder_eins(skalierung)), 0, std::max(innen_hoehe, 0));
  return {0, leiste, innen_breite, innen_hoehe - leiste};
}

}  // namespace quorva::fenster
