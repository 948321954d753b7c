#pragma once
// The commands of the tab bar (tabs.html in a tab-bar webview): its window's state, and the
// activation, closing, opening, reordering and dragging out of tabs and the window buttons.
// A tab bar acts only on its own window; the six action commands hand their work to the main
// thread and answer null at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "befehle/befehlsschicht.hpp"

namespace quorva::befehle {

// The window buttons of the bar and its update button.
enum class Leistenaktion { minimieren, maximieren, schliessen, update };

// The action of the text, compared exactly; none for any other text. Pure.
std::optional<Leistenaktion> leistenaktion(std::string_view text);

// What the tab-bar commands have the window code do. Every member runs on the main thread;
// none reports back to the page.
class Leistenaufgaben {
 public:
  virtual ~Leistenaufgaben() = default;
  virtual void tab_aktivieren(const std::string& fenster, std::uint32_t id) = 0;
  // Closes the tab through the close coordination.
  virtual void tab_schliessen(const std::string& fenster, std::uint32_t id) = 0;
  // Opens a tab of the window's system unless the window shows a start or login page.
  virtual void tab_neu(const std::string& fenster) = 0;
  virtual void tab_verschieben(const std::string& fenster, std::uint32_t id, std::uint64_t index) = 0;
  // The tab was dropped outside the bar: to the window under the pointer, or a new one.
  virtual void tab_loesen(const std::string& fenster, std::uint32_t id) = 0;
  // minimieren, maximieren (toggles) or schliessen (asks the window to close).
  virtual void fensteraktion(const std::string& fenster, Leistenaktion aktion) = 0;
};

// The caller's window's tab-bar state; "kein Fenster" when the window has no record.
Antwort tabs_zustand(const Kontext& k, const plattform::Aufruf& aufruf);
Antwort tab_aktivieren(const Kontext& k, const plattform::Aufruf& aufruf);
Antwort tab_schliessen(const Kontext& k, const plattform::Aufruf& aufruf);
Antwort tab_neu(const Kontext& k, const plattform::Aufruf& aufruf);
// {aktion}: a window action, or "update": the settings at their update section. Any other
// text: "unbekannte Aktion".
Antwort fenster_aktion(const Kontext& k, const plattform::Aufruf& aufruf);
Antwort tab_verschieben(const Kontext& k, const plattform::Aufruf& aufruf);
// Leaves the most recently active window as it is.
Antwort tab_loesen(const Kontext& k, const plattform::Aufruf& aufruf);

}  // namespace quorva::befehle
