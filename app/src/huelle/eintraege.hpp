#pragma once
// The records of the shell state: ERP windows, tabs, the owners of webview labels and the start
// record.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "fensterrahmen/seitenskripte.hpp"
#include "tabs/tableiste.hpp"
#include "tabs/tabliste.hpp"

namespace quorva::huelle {

// Bounds in physical pixels.
struct Rahmen {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t breite = 0;
  std::int32_t hoehe = 0;

  bool operator==(const Rahmen&) const = default;
};

// One ERP window (main, erp-<n>).
struct Fenstereintrag {
  tabs::TabListe tabliste;
  std::optional<std::string> leiste_label;  // "leiste-<window label>" once the bar exists
  std::optional<std::string> leiste_skript;  // the tab-bar script last pushed
  std::optional<std::string> fenstertitel;   // the title last set
  std::optional<Rahmen> leiste_rahmen;       // the bar's bounds last set
  std::optional<std::pair<bool, bool>> letzter_zustand;  // (maximiert, leiste) of the last layout
  bool leiste_bereit = false;                // the bar page has loaded
  bool auffrischen = false;                  // a layout refresh is posted and has not run
  std::optional<bool> leiste_sichtbar;       // the bar was last shown or hidden
};

// One tab (webview tab-<id>).
struct Tabeintrag {
  std::string titel;  // empty for about:blank
  // An extra address of the tab's system that navigations may reach besides the configured one.
  std::optional<std::string> adresse;
  std::optional<tabs::Kopffarben> kopf;
  std::optional<tabs::Erpfarben> erp;
  // The window-state event last sent into the tab; none: nothing sent yet.
  std::optional<fensterrahmen::Fensterzustand> gesendeter_zustand;
  std::optional<Rahmen> rahmen;  // the bounds last given to the webview
  bool test = false;             // belongs to the test system
  bool laedt = false;
  bool anmeldung = false;        // the page is the ERP login page
  bool farben_gemeldet = false;
  std::optional<bool> sichtbar;  // the webview was last shown or hidden
};

// What the tab bar reads of a tab.
tabs::Tabeintrag leisteneintrag(const Tabeintrag& tab);

// Owners of webview labels.
struct TabZuordnung {
  std::string fenster;
  std::uint32_t id = 0;
  bool operator==(const TabZuordnung&) const = default;
};
struct LeisteZuordnung {
  std::string fenster;
  bool operator==(const LeisteZuordnung&) const = default;
};
struct EinstellungenZuordnung {
  bool operator==(const EinstellungenZuordnung&) const = default;
};
using WebviewZuordnung = std::variant<TabZuordnung, LeisteZuordnung, EinstellungenZuordnung>;

inline WebviewZuordnung zuordnung_kopieren(const WebviewZuordnung& z) { return z; }

// The label of the settings window and of its webview.
inline constexpr std::string_view EINSTELLUNGEN_LABEL = "einstellungen";
inline constexpr std::string_view HAUPTFENSTER = "main";

// "tab-<id>".
std::string tab_label(std::uint32_t id);

// The start record of this run, written once to startup.log.
struct Startmessung {
  std::string zeit;  // local time text of the process start
  std::optional<std::string> server;
  std::optional<std::uint64_t> fenster_ms;
  std::optional<std::uint64_t> seite_ms;
  bool seite_erwartet = false;  // the first page is the production ERP page
  bool wahl_erwartet = false;   // the first page is the system choice page
  bool geschrieben = false;     // set before the append, never cleared

  bool operator==(const Startmessung&) const = default;
};

}  // namespace quorva::huelle
