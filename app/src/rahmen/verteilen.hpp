#pragma once
// Theme and remembered e-mail addresses that one tab reported, pushed into the other tabs of
// the same system.

#include <optional>
#include <string>
#include <vector>

#include "anmeldung/anmeldung.hpp"
#include "fenster/anwendung.hpp"
#include "huelle/huelle.hpp"

namespace quorva::rahmen {

// The labels of the tabs of every ERP window whose system's configured address equals the key,
// in byte order. Only tabs in a window's tab list count (a preloaded tab is not there yet).
std::vector<std::string> thema_weitergeben(const huelle::Hauptzustand& zustand, const std::string& system);

// Forces the theme into every other tab of the system and logs "thema <system> <word> <count>",
// the count being the tabs whose evaluation was started.
void thema_verteilen(const fenster::Anwendung& app, const std::string& melder, const std::string& system,
                     anmeldung::Thema thema, const std::optional<std::string>& skin);

// Sends the system's remembered addresses to every tab of the system, the reporting one too.
void emails_verteilen(const fenster::Anwendung& app, const std::string& system);

}  // namespace quorva::rahmen
