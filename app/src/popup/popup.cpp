#include "popup/popup.hpp"

#include "browser/browserargumente.hpp"
#include "fenster/platzierung.hpp"
#include "fenster/tabs.hpp"
#include "fensterrahmen/fensternachricht.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "regeln/regeln.hpp"
#include "sprache/tabelle.hpp"
#include "webview/navigation.hpp"

namespace quorva::popup {

namespace {

constexpr std::string_view PRAEFIX = "fenster-";

// The next popup label; its system is recorded with it.
std::string label_nehmen(huelle::Huelle& h, bool test) {
  auto z = h.zustand_sperren();
  const std::string label = std::string(PRAEFIX) + std::to_string(z->naechstes_popup++);
  z->popup_test[label] = test;
  return label;
}

void popup_oeffnen(const fenster::Anwendung& app, plattform::Fensteranfrage& anfrage, bool test) {
  const std::string label = label_nehmen(*app.huelle, test);
  if (auto geoeffnet = anfrage.oeffnen(fensteroptionen(app, label), webviewoptionen(app, label)); !geoeffnet) {
    huelle::label_vergessen(*app.huelle, label);
    huelle::protokoll(*app.huelle, "fehler", "fenster " + geoeffnet.fehler().text);
    return;
  }
  fenster::webview_einrichten_anfordern(app, label, fenster::Webviewart::popup);
}

}  // namespace

bool ist_popup(const std::string& label) { return label.starts_with(PRAEFIX); }

plattform::Fensteroptionen fensteroptionen(const fenster::Anwendung& app, const std::string& label) {
  plattform::Fensteroptionen o;
  o.label = label;
  o.titel = sprache::text_holen(app.huelle->sprache, "app.name");
  o.platz = fenster::mittig(app.p().monitore(), fenster::FENSTER_BREITE, fenster::FENSTER_HOEHE);
  if (!o.platz) o.platz = plattform::Rechteck{0, 0, fenster::FENSTER_BREITE, fenster::FENSTER_HOEHE};
  // The system's frame: no frame script draws buttons into a popup.
  o.dekoriert = true;
  o.min_breite = fenster::FENSTER_MIN_BREITE;
  o.min_hoehe = fenster::FENSTER_MIN_HOEHE;
  return o;
}

plattform::Webviewoptionen webviewoptionen(const fenster::Anwendung& app, const std::string& label) {
  plattform::Webviewoptionen o;
  o.label = label;
  o.fenster = label;
  o.devtools = app.huelle->devtools;
  o.fenster_oeffnen = true;
  o.fokussiert = true;
  o.user_agent = app.huelle->user_agent;
  for (const auto& schalter : browser::webkit_schalter(browser::browser_argumente()))
    o.schalter.emplace_back(std::string(schalter.funktion), schalter.aktiviert);
  return o;
}

void fensteranfrage(const fenster::Anwendung& app, plattform::Fensteranfrage& anfrage) {
  const auto url = url::parsen(anfrage.adresse);
  if (url && fensterrahmen::ist_fensterschema(*url)) {
    // Carried out (or refused and logged) by the frame actions; no window opens. Only the
    // main frame's: an embedded frame of the page (a widget, an advertisement) acts for nobody.
    if (!anfrage.hauptrahmen) {
      webview::sperren(app, *url);
      return;
    }
    if (app.schritte->rahmenaktion) app.schritte->rahmenaktion(anfrage.webview, anfrage.adresse, anfrage.geste);
    return;
  }
  // The tab bar and the settings page never open windows.
  if (webview::filterart(anfrage.webview) != lokal::Seitenart::tab) return;
  if (!url) {
    huelle::protokoll(*app.huelle, "gesperrt", "(ungültige Adresse)");
    return;
  }
  auto& h = *app.huelle;
  const bool test = huelle::ist_testsystem(h, anfrage.webview);
  if (regeln::interne_adresse(*url)) {
    webview::sperren(app, *url);
    return;
  }
  const auto [server, testserver, anbieten] = huelle::server_paar(h);
  const auto& system = test ? testserver : server;
  switch (regeln::navigation_einordnen(*url, system, true)) {
    case regeln::Ziel::app:
      popup_oeffnen(app, anfrage, test);
      return;
    case regeln::Ziel::extern_:
      webview::link_extern(app, *url);
      return;
    case regeln::Ziel::gesperrt:
      webview::sperren(app, *url);
      return;
  }
}

void popup_ereignis(const fenster::Anwendung& app, const plattform::Fensterereignis& ereignis) {
  if (ereignis.art == plattform::Fensterereignisart::zerstoert && ist_popup(ereignis.label))
    huelle::label_vergessen(*app.huelle, ereignis.label);
}

void popup_titel(const fenster::Anwendung& app, const plattform::Titelereignis& ereignis) {
  if (ist_popup(ereignis.webview)) app.p().fenster_titel_setzen(ereignis.webview, ereignis.titel);
}

}  // namespace quorva::popup
