#include "leiste/leiste.hpp"

#include <algorithm>

#include "anmeldung/anmeldung.hpp"
#include "browser/browserargumente.hpp"
#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "fenster/tabumzug.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "lokal/lokal.hpp"
#include "start/laden.hpp"
#include "tabs/tabliste.hpp"

namespace quorva::leiste {

namespace {

// Whether the theme last seen for the window's system is dark.
bool dunkles_thema(const fenster::Anwendung& app, const std::string& fenster) {
  const auto [server, testserver, anbieten] = huelle::server_paar(*app.huelle);
  (void)anbieten;
  const auto& adresse = fenster::fenster_system(app, fenster) ? testserver : server;
  if (!adresse) return false;
  const auto thema = huelle::systemthema_lesen(*app.huelle, *adresse);
  return thema && thema->thema == anmeldung::Thema::dark;
}

// Closes the tab at once: out of its window's list, its label forgotten, its webview gone.
void direkt_schliessen(const fenster::Anwendung& app, const std::string& fenster, std::uint32_t id) {
  bool leer = false;
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    if (it == z->fenster.end() || !tabs::tab_entfernen(it->second.tabliste, id)) return;
    leer = it->second.tabliste.ids.empty();
  }
  const std::string label = huelle::tab_label(id);
  huelle::label_vergessen(*app.huelle, label);
  app.p().webview_schliessen(label);
  if (leer) {
    app.p().fenster_schliessen(fenster);
    return;
  }
  fenster::anordnen(app, fenster, true);
}

}  // namespace

std::string leistenlabel(const std::string& fenster) { return "leiste-" + fenster; }

plattform::Webviewoptionen leiste_webview_bauen(const fenster::Anwendung& app, const std::string& fenster) {
  plattform::Webviewoptionen o;
  o.label = leistenlabel(fenster);
  o.fenster = fenster;
  o.adresse = "about:blank";
  o.platz = plattform::Rechteck{0, 0, 0, 0};
  o.devtools = app.huelle->devtools;
  o.kontextmenue = app.huelle->devtools;
  o.fenster_oeffnen = false;
  o.fokussiert = false;
  o.hintergrund = dunkles_thema(app, fenster) ? LEISTE_DUNKEL : LEISTE_HELL;
  for (const auto& schalter : browser::webkit_schalter(browser::browser_argumente()))
    o.schalter.emplace_back(std::string(schalter.funktion), schalter.aktiviert);
  return o;
}

void leiste_anlegen(const fenster::Anwendung& app, const std::string& fenster) {
  const auto optionen = leiste_webview_bauen(app, fenster);
  if (auto erstellt = app.p().webview_erstellen(optionen); !erstellt) {
    huelle::protokoll(*app.huelle, "fehler", "tab-leiste " + erstellt.fehler().text);
    return;
  }
  {
    auto z = app.huelle->zustand_sperren();
    if (const auto it = z->fenster.find(fenster); it != z->fenster.end()) {
      it->second.leiste_label = optionen.label;
      z->labels[optionen.label] = huelle::LeisteZuordnung{fenster};
    }
  }
  fenster::webview_einrichten_anfordern(app, optionen.label, fenster::Webviewart::leiste);
  start::lokale_seite_laden(app, optionen.label,
                            lokal::seite_url(lokal::LokaleSeite::tabs, {{"lang", app.huelle->sprache}}));
}

void Leistenschritte::tab_aktivieren(const std::string& fenster, std::uint32_t id) {
  fenster::tab_aktivieren(app_, fenster, id);
}

void Leistenschritte::tab_schliessen(const std::string& fenster, std::uint32_t id) {
  if (app_.schritte->tab_schliessen) {
    app_.schritte->tab_schliessen(fenster, id);
  } else {
    direkt_schliessen(app_, fenster, id);
  }
}

void Leistenschritte::tab_neu(const std::string& fenster) {
  if (fenster::fenster_auf_anmeldeseite(app_, fenster)) return;
  fenster::tab_oeffnen(app_, fenster, std::nullopt, true, fenster::fenster_system(app_, fenster));
}

void Leistenschritte::tab_verschieben(const std::string& fenster, std::uint32_t id, std::uint64_t index) {
  fenster::tab_verschieben(app_, fenster, id, static_cast<std::size_t>(std::min<std::uint64_t>(index, SIZE_MAX)));
}

void Leistenschritte::tab_loesen(const std::string& fenster, std::uint32_t id) {
  fenster::tab_loesen_ausfuehren(app_, fenster, id);
}

void Leistenschritte::fensteraktion(const std::string& fenster, befehle::Leistenaktion aktion) {
  using namespace fensterrahmen::nachricht;
  // The click left the keyboard focus in the bar: it goes back to the page first, so that keys
  // reach it once the window is restored, maximised or stays open.
  if (aktion != befehle::Leistenaktion::update)
    if (const auto tab = fenster::aktiver_tab_webview(app_, fenster)) app_.p().webview_fokussieren(*tab);
  switch (aktion) {
    case befehle::Leistenaktion::minimieren:
      fenster::fensteraktion_ausfuehren(app_, fenster, Minimieren{});
      break;
    case befehle::Leistenaktion::maximieren:
      fenster::fensteraktion_ausfuehren(app_, fenster, Maximieren{});
      break;
    case befehle::Leistenaktion::schliessen:
      fenster::fensteraktion_ausfuehren(app_, fenster, Schliessen{});
      break;
    case befehle::Leistenaktion::update:
      break;
  }
}

}  // namespace quorva::leiste
