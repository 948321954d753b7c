#pragma once
// The first page of main's first tab at start: shown once the start-up sweep of the ERP session
// cookies has finished, and at the latest 3 s after this step, whichever comes first.

#include <string>

#include "fenster/anwendung.hpp"

namespace quorva::start {

// Puts the start page of the tab into a one-shot slot that the sweep's completion and a 3 s
// sleeper race to run; without the tab's webview the start page is shown at once.
void erste_seite_zeigen(const fenster::Anwendung& app, const std::string& tab);

}  // namespace quorva::start
