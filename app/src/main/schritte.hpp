#pragma once
// Where the shell's modules give the window code their steps.

#include "fenster/anwendung.hpp"

namespace quorva::main {

// Fills the steps; `app` already holds the very object, so a step may capture it.
void schritte_setzen(fenster::Schritte& schritte, const fenster::Anwendung& app);

}  // namespace quorva::main
