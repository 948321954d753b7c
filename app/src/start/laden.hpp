#pragma once
// Loading pages into tab webviews by label: a tab's first page, the first-start settings page,
// a local page the shell itself puts there, and any address. Runs on the main thread; the
// navigation itself is always handed to a short-lived worker that posts it, never made inline.

#include <string>

#include "fenster/anwendung.hpp"
#include "url/url.hpp"

namespace quorva::start {

// Shows the tab's first page after the configured systems (start::startseite_bestimmen); a tab
// that gets the choice page or its production system belongs to production from now on.
void startseite_zeigen(const fenster::Anwendung& app, const std::string& tab);

// The settings page in its first-start form.
void erststart_zeigen(const fenster::Anwendung& app, const std::string& tab);

// Records the address as the one local page the navigation filter lets into that webview, then
// loads it.
void lokale_seite_laden(const fenster::Anwendung& app, const std::string& label, const url::Url& adresse);

// Navigates the webview with that label; a label without webview is ignored.
void tab_laden(const fenster::Anwendung& app, const std::string& label, const url::Url& adresse);

}  // namespace quorva::start
