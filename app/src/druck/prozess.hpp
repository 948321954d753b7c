#pragma once
// Runs a helper program as a child process and collects its standard output: standard input
// and error on the null device, the output through a close-on-exec pipe, the child waited on
// by its own pid and killed when it runs too long.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gemeinsam/ergebnis.hpp"

namespace quorva::druck {

struct Prozessgrenzen {
  std::chrono::milliseconds frist{125'000};  // the child is killed after this long
  std::chrono::milliseconds takt{50};        // how often the child is polled
  std::size_t max_ausgabe = 1024 * 1024;     // output beyond this is read and dropped
  // Once this flag is set the child gets SIGTERM (the print helper then cancels its spool job
  // and answers), and SIGKILL when it is still running `nachfrist` later.
  const std::atomic<bool>* abbruch = nullptr;
  std::chrono::milliseconds nachfrist{1500};
};

struct Prozessergebnis {
  std::optional<int> exitcode;  // none when the child did not exit normally
  bool abgebrochen = false;     // killed at the deadline, or after a cancel it did not follow
  std::string ausgabe;          // at most max_ausgabe bytes
};

// Starts the program (an absolute path, no search) with the arguments, each passed as it
// stands, and waits until it has ended. Errors: the child could not be started.
EAErgebnis<Prozessergebnis> prozess_ausfuehren(const std::filesystem::path& programm,
                                              const std::vector<std::string>& argumente,
                                              const Prozessgrenzen& grenzen = {});

}  // namespace quorva::druck
