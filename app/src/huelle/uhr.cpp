#include "huelle/uhr.hpp"

#include <chrono>

namespace quorva::huelle {

std::uint64_t ms_uhr() {
  static const auto beginn = std::chrono::steady_clock::now();
  // A signed 64-bit count of milliseconds cannot reach the largest u64: nothing to saturate.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - beginn).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

}  // namespace quorva::huelle
