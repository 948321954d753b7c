#pragma once
// What the shell does with the action addresses that the window-frame script of a tab opens
// (`quorva-fenster:<aktion>`): it checks who asks, whether a user gesture started the request
// and whether the tab shows its login page, and carries the action out. The window the page
// asked for is never created; that refusal is the new-window handler's. Runs on the main
// thread; window and tab work that must come later is posted through im_hauptthread.

#include <optional>
#include <string>
#include <string_view>

#include "fenster/anwendung.hpp"
#include "fensterrahmen/fensternachricht.hpp"
#include "systeme/systeme.hpp"
#include "url/url.hpp"

namespace quorva::rahmen {

// Actions that only a user gesture may start: neu, tab, fenster, drucker, email, update (bit n
// stands for the action of variant index n).
inline constexpr unsigned GESTENMASKE = 0x2938;

// Whether the action needs a user gesture.
bool braucht_geste(const fensterrahmen::Fensternachricht& nachricht);

// Whether the action is refused while the tab shows its login page or a local start page: neu,
// tab and fenster.
bool auf_anmeldeseite_gesperrt(const fensterrahmen::Fensternachricht& nachricht);

// The configured address of the chosen system (test or production); none when it has none. It
// keys the per-system theme and login memory.
std::optional<std::string> systemadresse(const systeme::Systeme& systeme, bool test);

// Whether the address's origin, serialised in ASCII, equals the chosen system's address byte
// for byte; false when either is missing.
bool gleicher_ursprung(const std::optional<url::Url>& adresse, const systeme::Systeme& systeme, bool test);

// Carries out the action address that the webview opened; `geste` tells whether a user gesture
// started the request. An address that is no frame-script action is left alone; a refused or
// invalid action changes nothing and is logged under "gesperrt".
void fensternachricht_ausfuehren(const fenster::Anwendung& app, const std::string& webview,
                                 std::string_view adresse, bool geste);

// The page's menu asked for a new tab or window (the other system: a new window of it) from
// the window of a tab of the given system.
void neu_aus_seite(const fenster::Anwendung& app, const std::string& fenster, fensterrahmen::Fensterwahl wahl,
                   bool test);

}  // namespace quorva::rahmen
