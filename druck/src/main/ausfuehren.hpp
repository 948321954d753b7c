#pragma once
// The worker's body: the steps of each command, in order; the first error ends the command.

#include <string>

#include "antwort/fehler.hpp"
#include "argumente/befehl.hpp"
#include "drucker/spooler.hpp"
#include "main/frist.hpp"

namespace quorva::druckhelfer {

// The finished answer line (without line end) or the command's error.
Ergebnis<std::string> befehl_ausfuehren(const Befehl& befehl, Frist frist, Spooler& spooler);

}  // namespace quorva::druckhelfer
