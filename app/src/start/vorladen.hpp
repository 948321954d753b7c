#pragma once
// The system chosen on the choice page: its login page is loaded in a hidden tab webview of the
// same window, placed just right of the visible area, and takes the choice tab's place once its
// page reports that it is ready, or after a time limit at the latest. Runs on the main thread.

#include <chrono>
#include <string>

#include "fenster/anwendung.hpp"

namespace quorva::start {

// The latest moment at which a preloaded tab replaces the choice page.
inline constexpr std::chrono::milliseconds VORLADEN_FRIST{10'000};

// Preloads the system (`adresse`, an origin; `test`: the test system) for the choice page in
// `tab`. One preload per choice tab at a time: a second choice while one waits does nothing.
// When no hidden tab can be made (tab or window gone, webview refused) the system is loaded in
// the calling tab itself. A choice in tab-1 completes the start record.
void system_vorladen(const fenster::Anwendung& app, const std::string& tab, const std::string& adresse, bool test,
                     std::chrono::milliseconds frist = VORLADEN_FRIST);

// Swaps the preloaded tab in at the place of the tab it replaces (active when that one was) and
// closes the replaced one. The later of the page's ready report and the time limit finds nothing
// to do; a replaced tab that is gone, or that moved to another window, drops the preload.
void vorgeladen_einsetzen(const fenster::Anwendung& app, const std::string& vorgeladen);

}  // namespace quorva::start
