#pragma once
// The ERP windows: main and erp-<n>, each with its record in the shell state; creating them
// with their first tab, opening a further window for a system, bringing the active one forward,
// the frame's window actions, the placement of main and the reactions to window events. Runs on
// the main thread unless said otherwise.

#include <optional>
#include <string>

#include "fenster/anwendung.hpp"
#include "fensterrahmen/fensternachricht.hpp"
#include "gemeinsam/ergebnis.hpp"
#include "url/url.hpp"

namespace quorva::fenster {

// The target of a new tab or window of a system (its start address without one), when it is
// allowed there; a refused target is logged under "gesperrt" with its reduced address, a system
// without an address is refused silently.
std::optional<url::Url> ziel_pruefen(const Anwendung& app, const std::optional<url::Url>& ziel, bool test);

// Creates the hidden, undecorated window (title app.name, 1280 × 800 centred on the primary
// monitor, at least 800 × 600, white, the default icon, its close held for the shell) and
// registers a fresh record under the label, replacing any earlier one. The platform's error
// text on failure; nothing is registered then.
Ergebnis<void, std::string> erp_fenster_erstellen(const Anwendung& app, const std::string& label);

// An ERP window with its first tab (of the test system when test is set); the label of the
// tab's webview. The tab is not navigated. When the tab fails, the window is forgotten and
// destroyed and the tab's error returned.
Ergebnis<std::string, std::string> erp_fenster_mit_tab(const Anwendung& app, const std::string& label, bool test);

// Opens a further ERP window for a system at the checked target (the system's start address
// without one), cascaded from the caller window. A refused target is logged under "gesperrt";
// a system without an address opens and logs nothing.
void system_fenster_oeffnen(const Anwendung& app, const std::string& aufrufer,
                            const std::optional<url::Url>& ziel, bool test);

// The window to bring forward: the most recently active ERP window (Huelle's rule).
std::optional<std::string> letztes_fenster_suchen(const Anwendung& app);

// Unminimises, shows and focuses that window; `token` is the activation token of a second start.
void fenster_nach_vorn(const Anwendung& app, const std::string& token = {});

// The webview label of the window's active tab, when that webview exists.
std::optional<std::string> aktiver_tab_webview(const Anwendung& app, const std::string& fenster);

// Carries out a frame action (minimieren, maximieren toggle, schliessen) from a short-lived
// worker thread; every other action does nothing. From any thread.
void fensteraktion_ausfuehren(const Anwendung& app, const std::string& fenster,
                              const fensterrahmen::Fensternachricht& aktion);

// The window's placement: the rectangle of the restored window and whether it is maximised
// (also while minimised from the maximised state). None when it cannot be read.
std::optional<einstellungen::Fensterplatz> fensterplatz_lesen(const Anwendung& app, const std::string& fenster);

// Restores a stored placement: brought onto a monitor when it lies off-screen, the window left
// hidden and not maximised (maximising is the caller's step).
void fensterplatz_setzen(const Anwendung& app, const std::string& fenster, const einstellungen::Fensterplatz& platz);

// Stores the window's placement as the settings' `fenster` and saves the settings.
void fensterplatz_speichern(const Anwendung& app, const std::string& fenster);

// Delivers a platform window event to the window's reactions; events of windows other than
// ERP windows go nowhere here.
void fensterereignis(const Anwendung& app, const plattform::Fensterereignis& ereignis);

}  // namespace quorva::fenster
