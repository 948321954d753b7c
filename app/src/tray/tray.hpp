#pragma once
// The notification item of the shell with its menu (show the window, reload its tab, settings,
// updates, about, quit) and the about box that lists what support needs to know. The item has
// no click of its own: the menu's show entry, and the middle click, bring the window forward;
// its title carries the tooltip text. Runs on the main thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fenster/anwendung.hpp"
#include "gemeinsam/ergebnis.hpp"
#include "plattform/plattform.hpp"
#include "update/zustand.hpp"

namespace quorva::tray {

inline constexpr std::string_view TRAY_ID = "quorva";

// The menu's entries, in their order (a separator before the last).
inline constexpr std::string_view ANZEIGEN = "anzeigen";
inline constexpr std::string_view NEU_LADEN = "neu_laden";
inline constexpr std::string_view EINSTELLUNGEN = "einstellungen";
inline constexpr std::string_view UPDATES = "updates";
inline constexpr std::string_view UEBER = "ueber";
inline constexpr std::string_view BEENDEN = "beenden";

// What the about box shows.
struct Ueberwerte {
  std::string variante, version, kennung, engine;
  std::optional<std::string> server, testserver;
  std::optional<std::uint64_t> fenster_ms, seite_ms;
  update::Ueberzeile update;
  std::filesystem::path datenordner;
  std::optional<std::filesystem::path> helfer;  // the print helper program
};

// The about box's text in the language: one line per fact, joined by line feeds.
std::string ueber_text(std::string_view sprache, const Ueberwerte& werte);

// The item in the language: its id, the title from the tooltip text, the picture, the menu.
plattform::Trayoptionen tray_optionen(std::string_view sprache);

// Builds the item; the error text when it cannot be built (the shell then runs without one).
Ergebnis<void, std::string> tray_einrichten(const fenster::Anwendung& app);

// The action of a chosen entry; an unknown id does nothing.
void menue_ereignis(const fenster::Anwendung& app, std::string_view id);

// Shows the about box, unless one is open; it owns no window when the window to bring forward
// is hidden or there is none.
void ueber_zeigen(const fenster::Anwendung& app);

}  // namespace quorva::tray
