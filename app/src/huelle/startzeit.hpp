#pragma once
// When the process started: its creation time and the milliseconds since then.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorva::huelle {

// The start time of a process in clock ticks after boot: field 22 of /proc/<pid>/stat (the
// command name in field 2 may hold spaces and parentheses). None when the text has no such field.
std::optional<std::uint64_t> stat_startticks(std::string_view stat);

// How long ago this process was created, from its start ticks and the boot-time clock; none
// when that cannot be read.
std::optional<std::chrono::milliseconds> prozessalter();

// The creation time of this process; none when it cannot be read.
std::optional<std::chrono::system_clock::time_point> prozess_erstellzeit();

// Fixes the process-wide start instant of the fallback of ms_seit_start, once.
void startmoment_festlegen();

// Milliseconds since this process was created; without a creation time, since the start
// instant on the monotonic clock.
std::uint64_t ms_seit_start();

}  // namespace quorva::huelle
