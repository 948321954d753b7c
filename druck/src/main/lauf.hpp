#pragma once
// The run frame: one piece of work on the worker thread "druck" while the calling thread waits
// with a deadline, and the answer line and exit code of every outcome.

#include <chrono>
#include <functional>
#include <string>

#include "antwort/fehler.hpp"
#include "main/frist.hpp"

namespace quorva::druckhelfer {

struct Ausgang {
  std::string zeile;  // the answer line, without line end
  int code = 0;
};

using Arbeit = std::function<Ergebnis<std::string>(Frist)>;

// Runs the work with the deadline now + limit and waits limit + NACHFRIST for it. The worker is
// never joined: when the wait runs out it is left running (the process ends after the answer).
Ausgang mit_frist_ausfuehren(Arbeit arbeit, std::chrono::milliseconds limit);

}  // namespace quorva::druckhelfer
