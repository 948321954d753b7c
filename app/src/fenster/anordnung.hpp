#pragma once
// The layout of an ERP window: its tab webviews below the tab bar (the bar only with two or
// more tabs once its page has loaded), the active tab shown and the others hidden, the window
// title after the active tab, the window-state event in every tab whose state changed and the
// tab-bar state pushed into the bar when it changed. Idempotent: what was last applied is kept
// in the window and tab records, and only changed values reach the platform. Runs on the main
// thread, except anordnung_anfordern, which may be called from any thread. The rest of the window
// code reaches these through the steps anordnen and leiste_aktualisieren (fenster/tabs.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fenster/anwendung.hpp"
#include "huelle/huelle.hpp"
#include "systeme/systeme.hpp"

namespace quorva::fenster {

// What the platform says of the window at the start of a layout.
struct Fensterlage {
  bool minimiert = false;
  bool maximiert = false;
  std::optional<plattform::Rechteck> innen;  // the inner area; none when it cannot be read
  double skalierung = 1.0;
};

// What a layout reads of the shell outside the main lock.
struct Anordnungswerte {
  std::string sprache;
  std::string app_name;
  systeme::Systeme systeme;
  std::optional<std::string> update;  // the version of a ready update
};

enum class Sichtwechsel { bleibt, zeigen, verbergen };

// One webview's share of a layout: new bounds when they changed, and the visibility change.
struct Webviewbefehl {
  std::string label;
  std::optional<huelle::Rahmen> platz;
  Sichtwechsel sicht = Sichtwechsel::bleibt;
  bool operator==(const Webviewbefehl&) const = default;
};

// The requests of one layout, in the order they are applied: the tabs (those to be shown
// first, so a tab switch never shows an empty window), the bar, the focus, the title, the
// state events of the tabs and the bar's state.
struct Anordnung {
  std::vector<Webviewbefehl> tabs;
  std::optional<Webviewbefehl> leiste;
  std::optional<std::string> fokus;  // the webview that gets the keyboard focus
  std::optional<std::string> titel;  // set when it changed
  std::vector<std::pair<std::string, std::string>> zustaende;  // (tab label, state event script)
  std::optional<std::string> leistenskript;                    // pushed into the bar when it changed
};

// The bar script for a tab-bar state (compact JSON text).
std::string leistenskript(const std::string& zustand_json);

// Computes the window's layout under the main lock and records in its window and tab records
// what it applies; none when the window has no record.
std::optional<Anordnung> anordnung_berechnen(huelle::Hauptzustand& z, const std::string& fenster,
                                             const Fensterlage& lage, const Anordnungswerte& werte, bool fokus);

// Lays the window out; with fokus the active tab's webview gets the keyboard focus.
void fenster_anordnen(const Anwendung& app, const std::string& fenster, bool fokus);

// Asks for a layout of the window without focus, from any thread: requests made before the
// posted layout runs collapse into that one layout.
void anordnung_anfordern(const Anwendung& app, const std::string& fenster);

// A new document in a tab gets the window state, theme and remembered e-mail addresses of its
// system again.
void tab_skripte_erneuern(const Anwendung& app, const std::string& tab);

}  // namespace quorva::fenster
