#include "kontextmenue/kontextmenue.hpp"

#include <variant>

#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "regeln/regeln.hpp"
#include "sprache/tabelle.hpp"

namespace quorva::kontextmenue {

namespace {

// The tab's configured systems and whether it belongs to the test system.
std::pair<systeme::Systeme, bool> systeme_des_tabs(const fenster::Anwendung& app, const std::string& webview) {
  const auto [server, testserver, anbieten] = huelle::server_paar(*app.huelle);
  return {systeme::Systeme{server, testserver, anbieten}, huelle::ist_testsystem(*app.huelle, webview)};
}

}  // namespace

plattform::Menueaenderung kontextmenue_anpassen(const fenster::Anwendung& app, const plattform::Kontextmenue& m) {
  plattform::Menueaenderung aenderung;
  aenderung.entfernen.emplace_back(SPEICHERN_UNTER);
  if (!m.link) return aenderung;
  const auto [systeme, test] = systeme_des_tabs(app, m.webview);
  const auto ziel = regeln::systemziel_aus_text(systeme, test, *m.link);
  if (!ziel) return aenderung;
  aenderung.entfernen.emplace_back(NEUES_FENSTER);
  if (fenster::tab_auf_anmeldeseite(app, m.webview)) return aenderung;
  const auto& sprache = app.huelle->sprache;
  const auto eintrag = [&](std::string_view schluessel, Eintragart art) {
    return plattform::Menuepunkt{sprache::text_holen(sprache, schluessel),
                                 [app, webview = m.webview, link = ziel->href(), art] {
                                   menue_auswahl(app, webview, link, art);
                                 }};
  };
  aenderung.vorne.push_back(eintrag("menue.link_neuer_tab", Eintragart::neuer_tab));
  aenderung.vorne.push_back(eintrag("menue.link_neues_fenster", Eintragart::neues_fenster));
  aenderung.vorne.push_back(plattform::Menuepunkt{});
  return aenderung;
}

void menue_auswahl(const fenster::Anwendung& app, const std::string& webview, const std::string& link,
                   Eintragart art) {
  const auto z = huelle::zuordnung_lesen(*app.huelle, webview);
  const auto* tab = z ? std::get_if<huelle::TabZuordnung>(&*z) : nullptr;
  if (!tab || fenster::tab_auf_anmeldeseite(app, webview)) return;
  const auto [systeme, test] = systeme_des_tabs(app, webview);
  const auto& adresse = test ? systeme.testserver : systeme.server;
  const auto ziel = url::parsen(link);
  if (!ziel) return;
  if (!adresse || !regeln::im_tab_erlaubt(*ziel, *adresse)) {
    huelle::protokoll(*app.huelle, "gesperrt", regeln::adresse_fuer_protokoll(*ziel));
    return;
  }
  huelle::aktives_fenster_setzen(*app.huelle, tab->fenster);
  fenster::im_hauptthread(app, [fenster = tab->fenster, ziel = *ziel, art, test = bool(test)](const fenster::Anwendung& a) {
    if (art == Eintragart::neuer_tab) {
      fenster::tab_oeffnen(a, fenster, ziel, false, test);
    } else {
      fenster::system_fenster_oeffnen(a, fenster, ziel, test);
    }
  });
}

void kontextmenue_setzen(const fenster::Anwendung& app) {
  app.p().kontextmenue_setzen([app](const plattform::Kontextmenue& m) { return kontextmenue_anpassen(app, m); });
}

void webview_einrichten(const fenster::Anwendung& app, const std::string& webview, fenster::Webviewart art) {
  if (art == fenster::Webviewart::tab) app.p().kontextmenue_abfangen(webview);
}

}  // namespace quorva::kontextmenue
