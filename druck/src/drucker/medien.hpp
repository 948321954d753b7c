#pragma once
// Paper sizes as CUPS reports them, in hundredths of a millimetre, turned into the tenths of a
// millimetre the helper counts in. Pure functions.

#include <cstdint>
#include <optional>
#include <utility>

namespace quorva::druckhelfer {

// Hundredths to tenths of a millimetre, rounded half away from zero.
std::int32_t hundertstel_zu_zehntel(std::int32_t hundertstel);

// Width and height of a paper in tenths of a millimetre. A driver that measures in whole points
// reports A4 as 209.90 × 297.04 mm; when the paper's name stands for a size (its PWG name,
// `nenngroesse`, hundredths) within 1 mm of the reported one, that size is the paper's.
std::pair<std::int32_t, std::int32_t> papiergroesse(
    std::int32_t breite, std::int32_t laenge,
    std::optional<std::pair<std::int32_t, std::int32_t>> nenngroesse);

}  // namespace quorva::druckhelfer
