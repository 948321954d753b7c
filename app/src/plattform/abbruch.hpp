#pragma once
// Program faults: an exception that nobody catches (on any thread) and the fatal signals. The
// hook reports the fault and then hands it to the handler that was in force before.

#include <exception>
#include <functional>
#include <string>

namespace quorva::plattform {

using Abbruchmelder = std::function<void(const std::string& beschreibung)>;

// Installs the hook once per process; later calls change nothing. `melden` runs on the faulting
// thread and may block until the user has closed the report.
void abbruch_haken_setzen(Abbruchmelder melden);

// The description of the exception in flight, as the standard library words it (pure apart
// from reading the current exception).
std::string ausnahme_beschreiben(std::exception_ptr ausnahme);

}  // namespace quorva::plattform
