#pragma once
// The tab bar of an ERP window: its webview leiste-<window> with the local page tabs.html, and
// the window steps that the bar's commands have the main thread carry out. Runs on the main
// thread.

#include <cstdint>
#include <string>

#include "befehle/leistenbefehle.hpp"
#include "fenster/anwendung.hpp"

namespace quorva::leiste {

// The bar's webview background until its page paints: the page's default dark and light bar.
inline constexpr plattform::Farbe LEISTE_DUNKEL{0x23, 0x25, 0x29, 255};
inline constexpr plattform::Farbe LEISTE_HELL{0x20, 0x23, 0x40, 255};

// "leiste-<window label>".
std::string leistenlabel(const std::string& fenster);

// The webview options of a window's bar: about:blank at 0 × 0 (the layout places it), no focus,
// no init scripts, no own user agent, no new windows, the default context menu only with
// developer tools; the background dark when the theme last seen for the window's system is.
plattform::Webviewoptionen leiste_webview_bauen(const fenster::Anwendung& app, const std::string& fenster);

// Creates the window's bar, registers it with the window and loads tabs.html in the shell's
// language. A bar that cannot be made is logged under "fehler" as "tab-leiste <error>"; the
// window works on without one.
void leiste_anlegen(const fenster::Anwendung& app, const std::string& fenster);

// The window steps of the tab-bar commands on the window code.
class Leistenschritte : public befehle::Leistenaufgaben {
 public:
  explicit Leistenschritte(fenster::Anwendung app) : app_(std::move(app)) {}

  void tab_aktivieren(const std::string& fenster, std::uint32_t id) override;
  // Through the close coordination; without it the tab is closed at once.
  void tab_schliessen(const std::string& fenster, std::uint32_t id) override;
  void tab_neu(const std::string& fenster) override;
  void tab_verschieben(const std::string& fenster, std::uint32_t id, std::uint64_t index) override;
  void tab_loesen(const std::string& fenster, std::uint32_t id) override;
  void fensteraktion(const std::string& fenster, befehle::Leistenaktion aktion) override;

 private:
  fenster::Anwendung app_;
};

}  // namespace quorva::leiste
