#pragma once
// The clock of the close protocol.

#include <cstdint>

namespace quorva::huelle {

// Milliseconds since a process-wide instant fixed at the first call, on the monotonic clock;
// saturates at the largest value instead of wrapping.
std::uint64_t ms_uhr();

}  // namespace quorva::huelle
