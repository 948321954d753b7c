#pragma once
// The tabs of the ERP windows: webviews tab-<id> with their records and owner entries in the
// shell state; opening, creating, activating, reordering and moving them between windows, and
// the small per-tab bookkeeping of the webview handlers. Runs on the main thread; commands and
// handlers reach it through im_hauptthread.

#include <cstdint>
#include <optional>
#include <string>

#include "fenster/anwendung.hpp"
#include "gemeinsam/ergebnis.hpp"
#include "schliessen/register.hpp"
#include "url/url.hpp"

namespace quorva::fenster {

// Opens a new tab of a system in the window and navigates it to the checked target (the
// system's start address without one). A refused target is logged under "gesperrt"; a full or
// unknown window opens nothing and logs nothing, and takes no tab id.
void tab_oeffnen(const Anwendung& app, const std::string& fenster, const std::optional<url::Url>& ziel,
                 bool aktivieren, bool test);

// Creates the tab's webview in the window (at about:blank; in the background at 0 × 0, else in
// the tab area) and registers it; its webview label, or the error text.
Ergebnis<std::string, std::string> tab_anlegen(const Anwendung& app, const std::string& fenster, std::uint32_t id,
                                              bool aktivieren, bool test);

void tab_aktivieren(const Anwendung& app, const std::string& fenster, std::uint32_t id);
void tab_verschieben(const Anwendung& app, const std::string& fenster, std::uint32_t id, std::size_t index);

// Moves a live tab into another ERP window, which makes it its active tab; false (nothing
// changed) when the tab is not the source's, the source holds it alone, the target is full, the
// same, or unknown.
bool tab_verlegen(const Anwendung& app, std::uint32_t id, const std::string& quelle, const std::string& ziel);

// Carries a moved tab's close state over to its new window; the actions go to the close
// executor.
void tab_aus_register(const Anwendung& app, std::uint32_t id, const std::string& ziel);

// The register side of that: requests closing another whole window give the tab up (a tab
// still leaving its page is kept as recently given up, a tab that has left it is sent back to
// its address), single-tab requests and tab records follow it to the target.
schliessen::Aktionen tab_umziehen(schliessen::SchliessRegister& register_, std::uint32_t id,
                                  const std::string& ziel, std::uint64_t jetzt);

void tab_flag_setzen(const Anwendung& app, const std::string& fenster, std::uint32_t id, bool laedt);
void navigation_gestartet(const Anwendung& app, const std::string& webview);
bool tab_auf_anmeldeseite(const Anwendung& app, const std::string& webview);
bool fenster_auf_anmeldeseite(const Anwendung& app, const std::string& fenster);
bool fenster_system(const Anwendung& app, const std::string& fenster);

// The close actions that forgetting the tabs of a destroyed window yields.
schliessen::Aktionen register_tabs(const Anwendung& app, const std::vector<std::uint32_t>& ids);

// The document-title handler of tab webviews: "about:blank" counts as empty.
void tab_titel_setzen(const Anwendung& app, const std::string& webview, const std::string& titel);

// The webview options of a tab: about:blank, the shell's browser arguments as WebKit switches,
// the user agent of the shell state, developer tools by the flag, the init scripts.
plattform::Webviewoptionen tab_webview_bauen(const Anwendung& app, const std::string& label,
                                             const std::string& fenster, const plattform::Rechteck& platz,
                                             bool fokus);

// Posts the set-up of the shell's webview handlers on a new webview (the step
// webview_einrichten); logged under "fehler" when it cannot be posted.
void webview_einrichten_anfordern(const Anwendung& app, const std::string& label, Webviewart art);

// The window is laid out with its full tab-bar state pushed again, even when it did not change
// (a reordered bar, a freshly loaded bar page).
void leiste_neu_senden(const Anwendung& app, const std::string& fenster);

// The plain layout while the window layout of the shell is not given: the active tab fills
// the tab area and gets the focus when asked, the other tabs are hidden, the window title is
// the active tab's title (app.name when it has none).
void einfach_anordnen(const Anwendung& app, const std::string& fenster, bool fokus);

// The steps, with the plain behaviour for those that are not given.
void anordnen(const Anwendung& app, const std::string& fenster, bool fokus);
void leiste_aktualisieren(const Anwendung& app, const std::string& fenster);

}  // namespace quorva::fenster
