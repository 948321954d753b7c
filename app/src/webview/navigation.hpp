#pragma once
// The navigation filter of every webview (tabs, popup windows, tab bars, the settings window):
// which top-level navigations stay in the webview, which go to the user's default handler
// outside the program and which are refused. Runs on the main thread.

#include <string>

#include "fenster/anwendung.hpp"
#include "lokal/lokal.hpp"
#include "url/url.hpp"

namespace quorva::webview {

// The filter kind of a webview by its label: tabs and popup windows are tabs, leiste-<window>
// the tab bar, einstellungen the settings window.
lokal::Seitenart filterart(const std::string& label);

// Logs a refused address under "gesperrt", reduced for the log.
void sperren(const fenster::Anwendung& app, const url::Url& url);

// Whether the allowed local page matches: equal origin text and path, and the same query pairs
// in any order.
bool seite_passt(const url::Url& erlaubt, const url::Url& url);

// What the filter makes of a navigation: it goes ahead, goes to the user's default handler, or
// is refused.
enum class Urteil { weiter, extern_, gesperrt };

// The filter's judgement without any effect: nothing is logged, recorded, used up or handed
// outside. For a navigation that may not be the main frame's, and for marking a tab only by a
// navigation that goes ahead.
Urteil navigation_urteil(const fenster::Anwendung& app, const std::string& label, lokal::Seitenart art,
                         const url::Url& url);

// The filter for the webview: true lets the navigation proceed. Refusals are logged; an
// external address goes to link_extern.
bool navigation_pruefen(const fenster::Anwendung& app, const std::string& label, lokal::Seitenart art,
                        const url::Url& url);

// Hands an http(s), mailto: or tel: address that is not the shell's own to the user's default
// handler and logs it under "extern"; any other address is refused and logged.
void link_extern(const fenster::Anwendung& app, const url::Url& url);

}  // namespace quorva::webview
