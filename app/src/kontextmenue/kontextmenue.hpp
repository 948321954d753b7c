#pragma once
// The context menu of tab webviews: a link into the tab's own ERP system gets the shell's own
// entries for a new tab and a new window first, in place of the engine's entry for a new
// window; other links keep the engine's entries; on the ERP login page and the local start
// pages a link of the system gets no own entries.

#include <cstdint>
#include <string>

#include "fenster/anwendung.hpp"
#include "plattform/plattform.hpp"

namespace quorva::kontextmenue {

enum class Eintragart : std::uint8_t { neuer_tab, neues_fenster };

// The engine's entries that leave every menu, and those that leave the menu of a link of the
// tab's own system.
inline constexpr std::string_view SPEICHERN_UNTER = "saveAs";
inline constexpr std::string_view NEUES_FENSTER = "openLinkInNewWindow";

// The change of the menu that the tab webview is about to show (main thread).
plattform::Menueaenderung kontextmenue_anpassen(const fenster::Anwendung& app, const plattform::Kontextmenue& menue);

// An own entry was chosen: opens the link in a background tab of the tab's window, or in a new
// ERP window of the tab's system, when the tab still exists, is not on the login page and its
// system still allows the address (else logged under "gesperrt").
void menue_auswahl(const fenster::Anwendung& app, const std::string& webview, const std::string& link,
                   Eintragart art);

// Gives the platform the menu handler.
void kontextmenue_setzen(const fenster::Anwendung& app);

// The webview set-up: tab webviews take their menus.
void webview_einrichten(const fenster::Anwendung& app, const std::string& webview, fenster::Webviewart art);

}  // namespace quorva::kontextmenue
