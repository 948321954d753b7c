/*
 * Creates, activates, moves and describes the tabs of ERP windows. A tab lives in its window's
 * list, in a record under its id and in the label map, and tab_besitzer leads from a webview label
 * back to the window and id. Operations change this state under the lock, release it, and then let
 * anordnen or leiste_aktualisieren bring the webviews in line. Hooks in app.schritte take the
 * place of the built-in steps when they are set. Close actions are gathered under the register's
 * own lock and carried out after its release.
 */
#include "fenster/tabs.hpp"

#include <variant>

#include "browser/browserargumente.hpp"
#include "fenster/fenster.hpp"
#include "fenster/platzierung.hpp"
#include "fenster/rahmentexte.hpp"
#include "fensterrahmen/seitenskripte.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "huelle/uhr.hpp"
#include "lokal/lokal.hpp"
#include "sprache/tabelle.hpp"
#include "tabs/tabliste.hpp"

namespace quorva::fenster {

namespace {

// The page a new tab starts on. tab_titel_setzen also recognises it as a title that stands for
// none.
constexpr std::string_view LEERE_ADRESSE = "about:blank";

// The owner of a tab label, when it is a tab.
std::optional<huelle::TabZuordnung> tab_besitzer(const Anwendung& app, const std::string& webview) {
  const auto z = huelle::zuordnung_lesen(*app.huelle, webview);
  if (!z) return std::nullopt;
  // A label can be mapped to something other than a tab; that counts as no owner, just like an
  // unknown label.
  if (const auto* tab = std::get_if<huelle::TabZuordnung>(&*z)) return *tab;
  return std::nullopt;
}

}  // namespace

void leiste_neu_senden(const Anwendung& app, const std::string& fenster) {
  {
    auto z = app.huelle->zustand_sperren();
    // The stored script is cleared before the layout runs, in a scope of its own because the
    // layout takes the state lock again.
    if (const auto it = z->fenster.find(fenster); it != z->fenster.end()) it->second.leiste_skript.reset();
  }
  anordnen(app, fenster, false);
}

void anordnen(const Anwendung& app, const std::string& fenster, bool fokus) {
  // A hook replaces the simple layout entirely; einfach_anordnen does not run in addition.
  if (app.schritte->anordnen) {
    app.schritte->anordnen(fenster, fokus);
  } else {
    einfach_anordnen(app, fenster, fokus);
  }
}

void leiste_aktualisieren(const Anwendung& app, const std::string& fenster) {
  if (app.schritte->leiste_aktualisieren) {
    app.schritte->leiste_aktualisieren(fenster);
  } else {
    // Without a hook for the bar the whole layout runs, without focus, which also brings the
    // window title up to date.
    anordnen(app, fenster, false);
  }
}

void einfach_anordnen(const Anwendung& app, const std::string& fenster, bool fokus) {
  tabs::TabListe liste;
  std::string titel;
  bool titel_gleich = false;
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    if (it == z->fenster.end()) return;
    // The list is copied so that the platform calls below run without the lock.
    liste = it->second.tabliste;
    if (liste.aktiv)
      if (const auto tab = z->tabs.find(*liste.aktiv); tab != z->tabs.end()) titel = tab->second.titel;
    if (titel.empty()) titel = sprache::text_holen(app.huelle->sprache, "app.name");
    // The title is compared with the last one and stored in the same locked step, so the platform
    // is called further down just when it differs.
    titel_gleich = it->second.fenstertitel == titel;
    it->second.fenstertitel = titel;
  }
  auto& p = app.p();
  for (const auto id : liste.ids) {
    const std::string label = huelle::tab_label(id);
    // With no active tab the comparison holds for every id, and all the webviews are hidden.
    if (id != liste.aktiv) {
      p.webview_sichtbar(label, false);
      continue;
    }
    // The bounds are set before the webview is shown, so a tab that becomes active does not first
    // appear at its former place.
    p.webview_platz_setzen(label, std::nullopt);
    p.webview_sichtbar(label, true);
    if (fokus) p.webview_fokussieren(label);
  }
  if (!titel_gleich) p.fenster_titel_setzen(fenster, titel);
}

plattform::Webviewoptionen tab_webview_bauen(const Anwendung& app, const std::string& label,
                                             const std::string& fenster, const plattform::Rechteck& platz,
                                             bool fokus) {
  plattform::Webviewoptionen o;
  o.label = label;
  o.fenster = fenster;
  // The tab is built on the blank page; the caller loads the real address after registering and
  // arranging it.
  o.adresse = std::string(LEERE_ADRESSE);
  o.platz = platz;
  o.devtools = app.huelle->devtools;
  o.fenster_oeffnen = true;
  o.fokussiert = fokus;
  o.user_agent = app.huelle->user_agent;
  // app.druckbruecke must point to an optional even when there is no print bridge, as it is
  // dereferenced here.
  o.init_skripte = tab_init_skripte(app.huelle->sprache, *app.druckbruecke);
  // The shell's browser arguments, carried out as WebKit feature switches.
  for (const auto& schalter : browser::webkit_schalter(browser::browser_argumente()))
    o.schalter.emplace_back(std::string(schalter.funktion), schalter.aktiviert);
  return o;
}

void tab_oeffnen(const Anwendung& app, const std::string& fenster, const std::optional<url::Url>& ziel,
                 bool aktivieren, bool test) {
  // The target is checked before anything is created, so a refusal uses up no tab number.
  const auto geprueft = ziel_pruefen(app, ziel, test);
  if (!geprueft) return;
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    // This early test saves building a webview for a full or unknown window. tab_anlegen looks the
    // window up again when it registers the tab, since the lock is released in between.
    if (it == z->fenster.end() || it->second.tabliste.ids.size() >= tabs::MAX_TABS) return;
  }
  // The record and the platform window can end at different moments, so both are asked for.
  if (!app.p().fenster_existiert(fenster)) return;
  std::uint32_t id = 0;
  {
    auto z = app.huelle->zustand_sperren();
    id = z->naechster_tab++;
  }
  auto label = tab_anlegen(app, fenster, id, aktivieren, test);
  if (!label) {
    huelle::protokoll(*app.huelle, "fehler", "tab " + label.fehler());
    return;
  }
  bool leiste = false;
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    // A bar is wanted from the second tab on, and just when the window has none yet. Going from
    // one tab to two sets this; a third tab finds leiste_label filled.
    leiste = it != z->fenster.end() && !it->second.leiste_label && it->second.tabliste.ids.size() >= 2;
  }
  // The bar is requested before anordnen, so that the layout can already take it into account.
  if (leiste && app.schritte->leiste_anlegen) app.schritte->leiste_anlegen(fenster);
  anordnen(app, fenster, aktivieren);
  app.p().webview_laden(label.wert(), geprueft->href());
}

Ergebnis<std::string, std::string> tab_anlegen(const Anwendung& app, const std::string& fenster, std::uint32_t id,
                                              bool aktivieren, bool test) {
  auto& p = app.p();
  const std::string label = huelle::tab_label(id);
  plattform::Rechteck platz;  // in the background: 0 × 0 at the origin
  if (aktivieren) {
    // An active tab needs the window's inner size for its first bounds. When that cannot be read,
    // the call fails before a webview exists.
    const auto innen = p.fenster_innen(fenster);
    if (!innen) return fehlschlag("Fenster " + fenster + ": Innenfläche nicht lesbar");
    const double skalierung = p.fenster_skalierung(fenster).value_or(1);
    bool mit_leiste = false;
    {
      auto z = app.huelle->zustand_sperren();
      // The new tab is not in the list yet, so a list that is not empty means the window will hold
      // at least two. The bar takes up room just when it exists and is ready. For 1280 × 800 at
      // scale 1 the tab then gets 0,36 with 1280 × 764.
      if (const auto it = z->fenster.find(fenster); it != z->fenster.end())
        mit_leiste = !it->second.tabliste.ids.empty() && it->second.leiste_bereit && it->second.leiste_label;
    }
    platz = tabflaeche(innen->breite, innen->hoehe, skalierung, mit_leiste);
  }
  if (auto erstellt = p.webview_erstellen(tab_webview_bauen(app, label, fenster, platz, aktivieren)); !erstellt)
    return fehlschlag(erstellt.fehler().text);
  bool eingetragen = false;
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    // The window is looked up again because it may have gone while the webview was built. The list
    // entry, the record and the label are written under one lock, so other holders of the lock see
    // either all three or none.
    if (it != z->fenster.end() && tabs::tab_hinzufuegen(it->second.tabliste, id, aktivieren)) {
      huelle::Tabeintrag tab;
      tab.test = test;
      z->tabs[id] = std::move(tab);
      z->labels[label] = huelle::TabZuordnung{fenster, id};
      eingetragen = true;
    }
  }
  if (!eingetragen) {
    // A webview that no list owns would stay behind in the window, so it is closed before the
    // error is returned.
    p.webview_schliessen(label);
    return fehlschlag(std::string("tab nicht eingetragen"));
  }
  // Requested after registration, so the label already leads to its tab when the hook runs.
  webview_einrichten_anfordern(app, label, Webviewart::tab);
  return label;
}

void webview_einrichten_anfordern(const Anwendung& app, const std::string& label, Webviewart art) {
  // Without a hook nothing is posted or logged. A post that is turned down is logged, but the tab
  // stays registered and tab_anlegen still succeeds.
  if (app.schritte->webview_einrichten &&
      !app.post.posten([app, label, art] { app.schritte->webview_einrichten(label, art); }))
    huelle::protokoll(*app.huelle, "fehler", "webview " + label + ": Einrichtung nicht eingereiht");
}

void tab_aktivieren(const Anwendung& app, const std::string& fenster, std::uint32_t id) {
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    // An unknown window, or an id the list does not accept, returns before the layout and the
    // theme step.
    if (it == z->fenster.end() || !tabs::tab_aktivieren(it->second.tabliste, id)) return;
  }
  anordnen(app, fenster, true);
  const std::string label = huelle::tab_label(id);
  const bool test = huelle::ist_testsystem(*app.huelle, label);
  const auto [server, testserver, anbieten] = huelle::server_paar(*app.huelle);
  // The theme belongs to the server of the tab's own system, so a test tab looks it up under the
  // test address. A system without an address has none to apply.
  const auto& adresse = test ? testserver : server;
  if (!adresse) return;
  const auto thema = huelle::systemthema_lesen(*app.huelle, *adresse);
  // Nothing is sent when no theme is stored or the webview is gone.
  if (!thema || !app.p().webview_adresse(label)) return;
  // The script's result is not used; the empty callback takes it.
  app.p().skript_ausfuehren(label, fensterrahmen::thema_skript(*adresse, thema->thema, thema->skin, false),
                            [](plattform::PErgebnis<std::string>) {});
}

void tab_verschieben(const Anwendung& app, const std::string& fenster, std::uint32_t id, std::size_t index) {
  {
    auto z = app.huelle->zustand_sperren();
    // The result of the move is ignored, and the bar is sent again even when the window or tab was
    // not found.
    if (const auto it = z->fenster.find(fenster); it != z->fenster.end())
      tabs::tab_verschieben(it->second.tabliste, id, index);
  }
  leiste_neu_senden(app, fenster);
}

// Runs in three steps: the conditions are checked, the platform moves the webview, then the state
// follows. False means the tab still belongs to the source as far as the state goes.
bool tab_verlegen(const Anwendung& app, std::uint32_t id, const std::string& quelle, const std::string& ziel) {
  auto& p = app.p();
  const std::string label = huelle::tab_label(id);
  if (!p.webview_adresse(label) || !p.fenster_existiert(ziel)) return false;
  // The label map must name exactly this window and id; a label without an owner also compares as
  // different.
  if (tab_besitzer(app, label) != huelle::TabZuordnung{quelle, id}) return false;
  std::optional<plattform::Rechteck> platz;
  {
    auto z = app.huelle->zustand_sperren();
    const auto q = z->fenster.find(quelle);
    // The last tab may not leave, so that the source window is not left without one. With two
    // tabs, one can be moved.
    if (q == z->fenster.end() || q->second.tabliste.ids.size() < 2) return false;
    if (std::find(q->second.tabliste.ids.begin(), q->second.tabliste.ids.end(), id) == q->second.tabliste.ids.end())
      return false;
    const auto zi = z->fenster.find(ziel);
    if (zi == z->fenster.end() || zi->second.tabliste.ids.size() >= tabs::MAX_TABS || ziel == quelle) return false;
    // Without a record or stored bounds platz stays empty, and the platform is given no rectangle.
    if (const auto t = z->tabs.find(id); t != z->tabs.end() && t->second.rahmen)
      platz = plattform::Rechteck{t->second.rahmen->x, t->second.rahmen->y, t->second.rahmen->breite,
                                  t->second.rahmen->hoehe};
  }
  // The webview keeps the bounds the layout last gave it, so that what the tab's record says
  // holds in the new window too and the target's layout changes only what differs there.
  // Reparented without them it filled the new window, and a target of the same size with a bar
  // saw no change to make.
  if (auto verlegt = p.webview_verlegen(label, ziel, platz); !verlegt) {
    huelle::protokoll(*app.huelle, "fehler", "tab umhaengen " + verlegt.fehler().text);
    return false;
  }
  // The state was unlocked during the platform call and may have changed. If it turns the move
  // down, the webview is handed back to the source with the same bounds.
  if (!huelle::tab_umhaengen(*app.huelle, id, quelle, ziel)) {
    (void)p.webview_verlegen(label, quelle, platz);
    return false;
  }
  tab_aus_register(app, id, ziel);
  // A missing answer counts as no, and no bar is made. The bar comes before the two layouts for
  // the same reason as in tab_oeffnen.
  if (huelle::eintrag_flag(*app.huelle, ziel).value_or(false) && app.schritte->leiste_anlegen)
    app.schritte->leiste_anlegen(ziel);
  // The source is arranged first and without focus, so the focus ends up in the target with the
  // moved tab.
  anordnen(app, quelle, false);
  anordnen(app, ziel, true);
  return true;
}

void tab_aus_register(const Anwendung& app, std::uint32_t id, const std::string& ziel) {
  schliessen::Aktionen aktionen;
  {
    auto r = app.huelle->schliessen_sperren();
    // The register is changed under its lock; the resulting actions are carried out later on the
    // main thread, when this lock is no longer held.
    aktionen = tab_umziehen(*r, id, ziel, huelle::ms_uhr());
  }
  if (aktionen.empty() || !app.schritte->schliessen_ausfuehren) return;
  im_hauptthread(app, [aktionen = std::move(aktionen)](const Anwendung& a) mutable {
    a.schritte->schliessen_ausfuehren(std::move(aktionen));
  });
}

void tab_flag_setzen(const Anwendung& app, const std::string& fenster, std::uint32_t id, bool laedt) {
  bool geaendert = false;
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->tabs.find(id);
    if (it == z->tabs.end()) return;
    // The bar is refreshed just on a real change, so setting the same value again costs no layout.
    geaendert = it->second.laedt != laedt;
    it->second.laedt = laedt;
  }
  if (geaendert) leiste_aktualisieren(app, fenster);
}

void navigation_gestartet(const Anwendung& app, const std::string& webview) {
  const auto tab = tab_besitzer(app, webview);
  if (!tab) return;
  {
    auto z = app.huelle->zustand_sperren();
    // The mark belongs to the page being left. If it stayed, tab_auf_anmeldeseite would go on
    // answering true for the next page.
    if (const auto it = z->tabs.find(tab->id); it != z->tabs.end()) it->second.anmeldung = false;
  }
  tab_flag_setzen(app, tab->fenster, tab->id, true);
}

bool tab_auf_anmeldeseite(const Anwendung& app, const std::string& webview) {
  const auto tab = tab_besitzer(app, webview);
  if (!tab) return false;
  {
    auto z = app.huelle->zustand_sperren();
    // The mark is enough by itself; the platform is asked for the document address just when it is
    // not set.
    if (const auto it = z->tabs.find(tab->id); it != z->tabs.end() && it->second.anmeldung) return true;
  }
  const auto adresse = app.p().webview_dokument(webview);
  if (!adresse) return false;
  const auto u = url::parsen(*adresse);
  // An address that cannot be parsed counts as not being the sign-in page.
  return u && lokal::ist_startseite(*u);
}

bool fenster_auf_anmeldeseite(const Anwendung& app, const std::string& fenster) {
  const auto webview = aktiver_tab_webview(app, fenster);
  // A window without an active tab, or whose webview is gone, answers false.
  return webview && tab_auf_anmeldeseite(app, *webview);
}

bool fenster_system(const Anwendung& app, const std::string& fenster) {
  std::optional<std::uint32_t> aktiv;
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    if (it == z->fenster.end()) return false;
    aktiv = it->second.tabliste.aktiv;
  }
  // True stands for the test system. An unknown window and one without an active tab both answer
  // false, the same as the productive system.
  return aktiv && huelle::ist_testsystem(*app.huelle, huelle::tab_label(*aktiv));
}

schliessen::Aktionen register_tabs(const Anwendung& app, const std::vector<std::uint32_t>& ids) {
  schliessen::Aktionen alle;
  for (const auto id : ids) {
    // The lock is taken anew for each id and released between them. The actions keep the order of
    // the ids and are returned, not run, so the caller decides when that happens.
    auto r = app.huelle->schliessen_sperren();
    auto aktionen = schliessen::schliessen_vergessen(*r, id);
    alle.insert(alle.end(), std::make_move_iterator(aktionen.begin()), std::make_move_iterator(aktionen.end()));
  }
  return alle;
}

void tab_titel_setzen(const Anwendung& app, const std::string& webview, const std::string& titel) {
  const auto tab = tab_besitzer(app, webview);
  if (!tab) return;
  // The blank page's title is stored as empty, which makes einfach_anordnen fall back to the
  // application name.
  const std::string neu = titel == LEERE_ADRESSE ? std::string() : titel;
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->tabs.find(tab->id);
    // An unchanged title returns here and causes no refresh of the bar.
    if (it == z->tabs.end() || it->second.titel == neu) return;
    it->second.titel = neu;
  }
  leiste_aktualisieren(app, tab->fenster);
}

}  // namespace quorva::fenster
