#pragma once
// The windows that ERP pages open for their own system (window.open of a same-system address):
// fenster-<n>, each a window with one webview, and the new-window requests of every webview.
// Runs on the main thread.

#include <string>

#include "fenster/anwendung.hpp"
#include "plattform/plattform.hpp"

namespace quorva::popup {

// The window and webview options of the popup with that label: title app.name, 1280 × 800
// centred on the primary monitor, at least 800 × 600, with the system frame, closed by the
// window manager at once; the shell's browser arguments and user agent, developer tools by the flag, its own new
// windows reaching the shell, no init scripts.
plattform::Fensteroptionen fensteroptionen(const fenster::Anwendung& app, const std::string& label);
plattform::Webviewoptionen webviewoptionen(const fenster::Anwendung& app, const std::string& label);

// A new-window request of any webview: a frame-script action address goes to the frame
// actions and is refused; the tab bar and the settings window never open one; a tab or popup
// gets a popup for an address of its own system, hands an external address to link_extern and
// refuses the rest.
void fensteranfrage(const fenster::Anwendung& app, plattform::Fensteranfrage& anfrage);

// A popup window's events: when it is gone its label is forgotten.
void popup_ereignis(const fenster::Anwendung& app, const plattform::Fensterereignis& ereignis);

// The document title of a popup becomes its window's title.
void popup_titel(const fenster::Anwendung& app, const plattform::Titelereignis& ereignis);

bool ist_popup(const std::string& label);

}  // namespace quorva::popup
