#pragma once
// The local time text "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM": local time with milliseconds and the
// offset from UTC, as the first field of every log line.

#include <chrono>
#include <optional>
#include <string>

namespace quorva::zeit {

// The local time text of an instant in the time zone in force (TZ); none when the conversion
// fails.
std::optional<std::string> startzeit_text(std::chrono::system_clock::time_point zeitpunkt);

// The local time text of now; empty when the conversion fails.
std::string ortszeit_text();

}  // namespace quorva::zeit
