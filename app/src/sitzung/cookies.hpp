#pragma once
// The session-cookie sweep through the web context's cookie store, and the step that runs it
// in front of the first page. Main thread.

#include <functional>
#include <string>
#include <vector>

#include "fenster/anwendung.hpp"
#include "plattform/plattform.hpp"
#include "sitzung/abmelden.hpp"

namespace quorva::sitzung {

// Reads the cookies of each server ("<server>/", in the given order), takes the ERP session
// cookies that the setting does not keep and deletes them, waiting for every deletion, so that
// they are gone from the store when `fertig` runs. `fertig` runs exactly once on the main thread
// with the taken cookies; a server whose cookies cannot be read contributes none, a cookie
// that cannot be deleted is still taken (its session is still logged out).
void sitzungscookies_lesen(plattform::Plattform& plattform, std::vector<std::string> server, bool angemeldet_bleiben,
                           std::function<void(std::vector<Sitzungscookie>)> fertig);

// The configured production and test addresses, production first, without duplicates (the
// test address also when the test system is not offered).
std::vector<std::string> server_liste(huelle::Huelle& huelle);

// The start's sweep in front of the first page of the tab: takes the session cookies out, then
// calls `weiter` once on the main thread and logs the taken sessions out on a worker with 5 s.
// Without the tab's webview there is no sweep and `weiter` runs at once.
void startcookies_entfernen(const fenster::Anwendung& app, const std::string& tab, std::function<void()> weiter);

}  // namespace quorva::sitzung
