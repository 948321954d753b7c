#pragma once
// The accelerator keys of the tab and tab-bar webviews of ERP windows: Ctrl+1 to Ctrl+8 select
// a tab, Ctrl+9 the last, Ctrl+Tab and Ctrl+Shift+Tab the next and previous, Ctrl+T a new tab,
// Ctrl+N a new window, Ctrl+W closes the tab. A recognised key never reaches the page; the
// action runs later on the main thread, on the caller's ERP window. The settings window and
// popups, windows with a title bar, close on Ctrl+W, the settings window on Escape too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fenster/anwendung.hpp"
#include "plattform/plattform.hpp"

namespace quorva::tasten {

enum class Art : std::uint8_t { naechster, voriger, tab_n, letzter, neuer_tab, neues_fenster, schliessen };

struct Tastenaktion {
  Art art = Art::naechster;
  int n = 0;  // tab_n: 1 to 8
  bool operator==(const Tastenaktion&) const = default;
};

// The action of a key, by its place for digits and by what the first layout group gives for
// Tab, T, N and W. None (the page gets the key): Ctrl not held, Alt or AltGr held, Shift with
// anything but Tab, any other key.
std::optional<Tastenaktion> taste_erkennen(const plattform::Tastendruck& druck);

// Whether a held key's repeats act again: switching tabs does, everything else acts once.
bool wiederholt_wirksam(Art art);

// What a key does in the settings window (`einstellungen`) or a popup. Ctrl+W closes either as
// its close button does and never reaches the page; held, it closes once. Escape closes the
// settings window once its page has left the key (the press that comes back), so that the page's
// own use of it comes first. Anything else goes on to the page.
enum class Dialogwahl : std::uint8_t { weiter, schlucken, schliessen };
Dialogwahl dialogtaste(const plattform::Tastendruck& druck, bool einstellungen);

// The position of the tab to select among `anzahl` tabs when the active one is at `aktiv` (0
// when there is none); none when the action selects nothing there.
std::optional<std::size_t> zielposition(const Tastenaktion& aktion, std::size_t anzahl, std::size_t aktiv);

// The key handler: true when the key is recognised (also when it acts on nothing).
bool tasten_pruefen(const fenster::Anwendung& app, const plattform::Tastendruck& druck);

// Decides for the caller (a tab or a tab bar of an ERP window) and posts the action: on the ERP
// login page or a local start page a new tab or window opens nothing.
void tastenaktion(const fenster::Anwendung& app, const std::string& webview, const Tastenaktion& aktion);

// The action on the window (main thread); `test`: the caller's system.
void tastenaktion_ausfuehren(const fenster::Anwendung& app, const std::string& fenster, const Tastenaktion& aktion,
                             bool test);

// Gives the platform the key handler and the words of the tabs' find bar in the shell's
// language.
void tasten_setzen(const fenster::Anwendung& app);

// The webview set-up: tabs, tab bars, popups and the settings window take the keys, and tabs
// get the engine's own keys after them.
void webview_einrichten(const fenster::Anwendung& app, const std::string& webview, fenster::Webviewart art);

}  // namespace quorva::tasten
