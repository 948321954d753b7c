#pragma once
// The per-process invoke key of the IPC bridge: 32 random bytes from the kernel as 64 hex digits.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

#include "plattform/plattform.hpp"

namespace quorva::plattform {

// Fills up to n bytes like getrandom(2): the count, or -1 with errno set.
using Zufallsquelle = std::function<ssize_t(void* ziel, std::size_t n)>;

// How often a read that was interrupted (EINTR) or would block (EAGAIN), or that gave no byte,
// is tried again before the key fails.
inline constexpr int SCHLUESSEL_VERSUCHE = 100;

// The key from the source (the kernel's getrandom without one). Any other error of the source,
// or more than SCHLUESSEL_VERSUCHE retries, is an error naming the call.
PErgebnis<std::string> aufrufschluessel(const Zufallsquelle& quelle = {});

}  // namespace quorva::plattform
