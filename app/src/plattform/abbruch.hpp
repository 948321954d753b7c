#pragma once
// Program faults: an exception that nobody catches (on any thread) and the fatal signals. The
// hook reports the fault and then hands it to the handler that was in force before.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace quorva::plattform {

// A fault as the hook saw it, in values rather than words, so that the report can word it in
// the user's language.
struct Abbruch {
  // A fatal signal: its number and its name ("SIGSEGV", the same in every language); else an
  // uncaught exception.
  std::optional<int> signal;
  std::string signalname;
  // The faulting address, for a fault the system reported (not for a signal another process
  // sent, nor for SIGABRT).
  std::optional<std::uintptr_t> adresse;
  // The exception's type (none: terminate without an active exception) and its what().
  std::optional<std::string> ausnahme;
  std::string meldung;
  std::string thread;
};

using Abbruchmelder = std::function<void(const Abbruch& abbruch)>;

// Installs the hook once per process; later calls change nothing. `melden` runs on the faulting
// thread and may block until the user has closed the report.
void abbruch_haken_setzen(Abbruchmelder melden);

// The fault in the words of the log (pure): the standard library's description of an exception
// or "Signal 11 (SIGSEGV) an Adresse 0x10", then the thread in parentheses.
std::string abbruch_beschreiben(const Abbruch& abbruch);

// The exception in flight as a fault (apart from reading the current exception, pure).
Abbruch ausnahme_lesen(std::exception_ptr ausnahme);

// An address as the reports write it ("0x10").
std::string adresse_text(std::uintptr_t adresse);

// The abbreviation of a signal with its "SIG" ("SIGSEGV"); "SIG" and the number when the
// system names none.
std::string signalname(int nummer);

}  // namespace quorva::plattform
