#include "webview/ereignisse.hpp"

#include <map>
#include <memory>
#include <variant>

#include "browser/ladefehler.hpp"
#include "fenster/anordnung.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "lokal/lokal.hpp"
#include "regeln/regeln.hpp"
#include "schliessen/ablauf.hpp"
#include "schliessen/register.hpp"
#include "huelle/uhr.hpp"
#include "start/laden.hpp"
#include "webview/navigation.hpp"

namespace quorva::webview {

namespace {

constexpr std::string_view LEERE_ADRESSE = "about:blank";

// The states by webview label; used on the main thread only.
std::map<std::string, std::unique_ptr<Webviewzustand>>& zustaende() {
  static std::map<std::string, std::unique_ptr<Webviewzustand>> alle;
  return alle;
}

std::optional<huelle::TabZuordnung> tab_von(const fenster::Anwendung& app, const std::string& label) {
  const auto z = huelle::zuordnung_lesen(*app.huelle, label);
  if (const auto* tab = z ? std::get_if<huelle::TabZuordnung>(&*z) : nullptr) return *tab;
  return std::nullopt;
}

void zertifikatfehler_merken(Webviewzustand& zustand, const plattform::Ladeereignis& e) {
  const auto url = url::parsen(e.adresse);
  if (!url) return;
  zustand.zertifikat = Zertifikatfehler{regeln::ursprung_ascii(*url),
                                        static_cast<std::int32_t>(browser::zertifikat_status(e.tls_flaggen))};
}

// The tab bar's page has loaded: the next layout pushes the whole bar state.
void leiste_geladen(const fenster::Anwendung& app, const std::string& fenster) {
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    if (it == z->fenster.end()) return;
    it->second.leiste_bereit = true;
    it->second.leiste_skript.reset();
  }
  fenster::leiste_aktualisieren(app, fenster);
}

// A preloaded tab is ready only once a document of its own system has committed there: its
// first document, about:blank, runs the frame script as well and reports itself ready at once.
void seite_uebernommen(const fenster::Anwendung& app, const plattform::Ladeereignis& e) {
  if (!huelle::ist_vorgeladen(*app.huelle, e.webview)) return;
  const auto url = url::parsen(e.adresse);
  const auto server = huelle::server_fuer_label(*app.huelle, e.webview);
  huelle::vorgeladen_seite(*app.huelle, e.webview, url && server && regeln::ursprung_gleich(*url, *server));
}

// The tab's navigation to about:blank answers the close protocol.
void verlassen_melden(const fenster::Anwendung& app, std::uint32_t id, bool geladen) {
  schliessen::Aktionen aktionen;
  {
    auto r = app.huelle->schliessen_sperren();
    aktionen = schliessen::seite_verlassen(*r, id, geladen);
  }
  if (aktionen.empty()) return;
  fenster::im_hauptthread(app, [aktionen = std::move(aktionen)](const fenster::Anwendung& a) mutable {
    if (a.schritte->schliessen_ausfuehren) a.schritte->schliessen_ausfuehren(std::move(aktionen));
  });
}

void fehlerseite_zeigen(const fenster::Anwendung& app, const std::string& label, const url::Url& url,
                        browser::Ladefehlerart art, std::int32_t status, const std::string& server) {
  huelle::ladefehler_merken(*app.huelle, label, url);
  const auto seite = lokal::seite_url(lokal::LokaleSeite::fehler, {{"lang", app.huelle->sprache},
                                                                    {"kind", std::string(browser::ladefehlerart_text(art))},
                                                                    {"code", browser::fehlerstatus_name(status)},
                                                                    {"server", server}});
  start::lokale_seite_laden(app, label, seite);
}

void ladefehler_zeigen(const fenster::Anwendung& app, Webviewzustand& zustand, const plattform::Ladeereignis& e) {
  const bool geladen = e.art == plattform::Ladeereignisart::abgeschlossen;
  std::string adresse = e.adresse;
  if (const auto it = zustand.adressen.find(e.nummer); it != zustand.adressen.end()) {
    if (!geladen || adresse.empty()) adresse = it->second;
    zustand.adressen.erase(it);
  }
  const auto url = url::parsen(adresse);
  const auto zertifikat = std::exchange(zustand.zertifikat, std::nullopt);
  const auto besitz = huelle::zuordnung_lesen(*app.huelle, e.webview);
  if (!besitz) return;
  if (const auto* leiste = std::get_if<huelle::LeisteZuordnung>(&*besitz)) {
    if (geladen && url && lokal::lokale_seite(*url) == lokal::LokaleSeite::tabs) leiste_geladen(app, leiste->fenster);
    return;
  }
  const auto* tab = std::get_if<huelle::TabZuordnung>(&*besitz);
  if (!tab) return;
  fenster::tab_flag_setzen(app, tab->fenster, tab->id, false);
  tabzustand_senden(app, e.webview);
  if (!url) return;
  if (url->href() == LEERE_ADRESSE) verlassen_melden(app, tab->id, geladen);
  const auto server = huelle::server_fuer_label(*app.huelle, e.webview);
  if (geladen) {
    if (server && regeln::ursprung_gleich(*url, *server)) {
      {
        auto z = app.huelle->zustand_sperren();
        if (const auto t = z->tabs.find(tab->id); t != z->tabs.end()) t->second.adresse.reset();
      }
      if (e.webview == "tab-1" && !huelle::ist_testsystem(*app.huelle, e.webview)) huelle::seite_geladen(*app.huelle);
    }
    return;
  }
  std::int32_t status = 0;
  browser::Ladefehlerart art;
  if (zertifikat && zertifikat->ursprung == regeln::ursprung_ascii(*url)) {
    art = browser::Ladefehlerart::tls;
    status = zertifikat->status;
  } else {
    status = static_cast<std::int32_t>(
        browser::ladefehler_status(browser::fehlerbereich_aus_quark(e.fehlerbereich), e.fehlercode));
    art = browser::fehlerstatus_art(status);
    // A navigation the shell or the user stopped (a refused one among them) stays silent.
    if (art == browser::Ladefehlerart::other &&
        (status == static_cast<std::int32_t>(browser::Fehlerstatus::CONNECTION_ABORTED) ||
         status == static_cast<std::int32_t>(browser::Fehlerstatus::OPERATION_CANCELED)))
      return;
  }
  huelle::protokoll(*app.huelle, "ladefehler",
                    browser::fehlerstatus_name(status) + " " + regeln::adresse_fuer_protokoll(*url));
  // A failure of the tab's own system never leaves a blank tab: the error page names it (one of
  // another class than tls as a network failure, with its own code), and offers the retry and
  // the settings.
  if (server && regeln::ursprung_gleich(*url, *server))
    fehlerseite_zeigen(app, e.webview, *url,
                       art == browser::Ladefehlerart::tls ? art : browser::Ladefehlerart::network, status, *server);
}

// The page's process ended: logged, and a tab no longer counts as loading; the platform shows
// the engine's page for it, from which the user loads the page again. A dead page holds no
// input that could be asked: a tab whose close waits for its page to be left counts as left,
// whenever the process died (before its leave prompt showed, while it showed, as the close
// began). Proved in a GUI test of the backend (verlassen_test): the prompt goes with the
// process, a pending probe completes, and the navigation that asked never starts, so without
// this the close would end as if the page had stayed.
void seitenprozess_beendet(const fenster::Anwendung& app, const plattform::Ladeereignis& e) {
  std::string text = "Seitenprozess beendet " + e.fehlerbereich + " " + e.webview;
  if (const auto url = url::parsen(e.adresse)) text += " " + regeln::adresse_fuer_protokoll(*url);
  huelle::protokoll(*app.huelle, "fehler", text);
  const auto besitz = huelle::zuordnung_lesen(*app.huelle, e.webview);
  if (!besitz) return;
  if (const auto* tab = std::get_if<huelle::TabZuordnung>(&*besitz)) {
    fenster::tab_flag_setzen(app, tab->fenster, tab->id, false);
    tabzustand_senden(app, e.webview);
    bool wartet = false;
    {
      auto r = app.huelle->schliessen_sperren();
      wartet = schliessen::schliessen_wartet(r->eintraege, tab->id);
    }
    if (wartet) verlassen_melden(app, tab->id, true);
  }
}

}  // namespace

void adresse_eintragen(Webviewzustand& zustand, std::uint64_t nummer, std::string adresse) {
  if (zustand.adressen.size() >= MAX_NAVIGATIONEN) zustand.adressen.clear();
  zustand.adressen.insert_or_assign(nummer, std::move(adresse));
}

Webviewzustand* zustand_von(const std::string& label) {
  const auto it = zustaende().find(label);
  return it == zustaende().end() ? nullptr : it->second.get();
}

void webview_einrichten(const fenster::Anwendung& app, const std::string& label, fenster::Webviewart art) {
  auto& alle = zustaende();
  std::erase_if(alle, [&](const auto& eintrag) { return !app.p().webview_adresse(eintrag.first); });
  auto zustand = std::make_unique<Webviewzustand>();
  zustand->art = art;
  alle.insert_or_assign(label, std::move(zustand));
  // Tabs and popup windows ask where their downloads go; the tab bar and the settings window
  // leave theirs to the engine.
  if (art == fenster::Webviewart::tab || art == fenster::Webviewart::popup) app.p().downloads_abfangen(label);
}

bool navigation_beginnt(const fenster::Anwendung& app, const plattform::Navigation& n) {
  if (n.vorab) {
    const auto url = url::parsen(n.adresse);
    return url && navigation_urteil(app, n.webview, filterart(n.webview), *url) == Urteil::weiter;
  }
  auto* zustand = zustand_von(n.webview);
  if (zustand && !n.umleitung) zustand->zertifikat.reset();
  const auto url = url::parsen(n.adresse);
  if (!url) {
    huelle::protokoll(*app.huelle, "gesperrt", "(ungültige Adresse)");
    return false;
  }
  if (n.umleitung) {
    // A redirect is judged here for the shell's own addresses only; the response it leads to
    // reaches the filter.
    if (regeln::interne_adresse(*url)) {
      sperren(app, *url);
      return false;
    }
  } else if (!navigation_pruefen(app, n.webview, filterart(n.webview), *url)) {
    return false;
  }
  if (!zustand) return true;
  adresse_eintragen(*zustand, n.nummer, n.adresse);
  if (zustand->art == fenster::Webviewart::tab && n.adresse == LEERE_ADRESSE)
    if (const auto tab = tab_von(app, n.webview)) {
      auto r = app.huelle->schliessen_sperren();
      schliessen::navigation_vermerken(*r, tab->id, huelle::ms_uhr());
    }
  return true;
}

void ladeereignis(const fenster::Anwendung& app, const plattform::Ladeereignis& e) {
  using Art = plattform::Ladeereignisart;
  if (e.art == Art::gestartet) {
    // The engine starts a load before the filter has decided it: only one that the filter lets
    // go ahead changes the tab (its loading and login-page flags).
    const auto url = url::parsen(e.adresse);
    if (url && navigation_urteil(app, e.webview, filterart(e.webview), *url) == Urteil::weiter)
      fenster::navigation_gestartet(app, e.webview);
    return;
  }
  if (e.art == Art::uebernommen) seite_uebernommen(app, e);
  auto* zustand = zustand_von(e.webview);
  if (!zustand) return;
  switch (e.art) {
    case Art::zertifikat:
      zertifikatfehler_merken(*zustand, e);
      break;
    case Art::fehlgeschlagen:
      ladefehler_zeigen(app, *zustand, e);
      break;
    case Art::abgeschlossen:
      if (e.erfolg) ladefehler_zeigen(app, *zustand, e);
      break;
    case Art::dokument:
      if (zustand->art == fenster::Webviewart::tab) tabzustand_senden(app, e.webview);
      break;
    case Art::prozess_beendet:
      seitenprozess_beendet(app, e);
      break;
    case Art::gestartet:
    case Art::uebernommen:
      break;
  }
}

void tabzustand_senden(const fenster::Anwendung& app, const std::string& label) {
  fenster::im_hauptthread(app, [label](const fenster::Anwendung& a) { fenster::tab_skripte_erneuern(a, label); });
}

}  // namespace quorva::webview
