#pragma once
// The run's time limit and the deadline that the work compares against.

#include <chrono>
#include <optional>
#include <string_view>

#include "antwort/fehler.hpp"

namespace quorva::druckhelfer {

using Uhr = std::chrono::steady_clock;
using Frist = Uhr::time_point;

inline constexpr std::chrono::milliseconds STANDARD_ZEITLIMIT{120000};
// How much longer than the limit the main thread waits for the worker.
inline constexpr std::chrono::milliseconds NACHFRIST{400};

inline constexpr std::string_view ZEITLIMIT_TEXT = "Zeitlimit von 2 Minuten überschritten";

// The limit from the value of QUORVA_DRUCK_ZEITLIMIT_MS (none when unset): 1 to 120000 ms,
// optionally with one leading "+" and white space around it; anything else gives the default.
std::chrono::milliseconds zeitlimit_lesen(std::optional<std::string_view> wert);

// `zeitlimit` once the clock has reached the deadline.
Ergebnis<void> frist_pruefen(Frist frist);

}  // namespace quorva::druckhelfer
