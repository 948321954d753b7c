/*
 * Replaces a reported paper size with its nominal size when both sides are close enough, then
 * rounds each side to tenths.
 */
#include "drucker/medien.hpp"

#include <cstdlib>

namespace quorva::druckhelfer {

namespace {

constexpr std::int64_t NENN_TOLERANZ = 100;  // hundredths: 1 mm

}  // namespace

std::int32_t hundertstel_zu_zehntel(std::int32_t hundertstel) {
  // Widened so that neither adding 5 nor negating the lowest value overflows.
  const std::int64_t h = hundertstel;
  return static_cast<std::int32_t>(h >= 0 ? (h + 5) / 10 : -((-h + 5) / 10));
}

std::pair<std::int32_t, std::int32_t> papiergroesse(
    std::int32_t breite, std::int32_t laenge,
    std::optional<std::pair<std::int32_t, std::int32_t>> nenngroesse) {
  // Width is compared with width, so a nominal size turned sideways does not match; 20990 × 29704
  // against 21000 × 29700 does, giving 2100 × 2970.
  if (nenngroesse &&
      std::llabs(static_cast<std::int64_t>(nenngroesse->first) - breite) <= NENN_TOLERANZ &&
      std::llabs(static_cast<std::int64_t>(nenngroesse->second) - laenge) <= NENN_TOLERANZ) {
    breite = nenngroesse->first;
    laenge = nenngroesse->second;
  }
  return {hundertstel_zu_zehntel(breite), hundertstel_zu_zehntel(laenge)};
}

}  // namespace quorva::druckhelfer
