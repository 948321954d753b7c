/*
 * Works out where a window's webviews go and what their pages are told, then passes only the
 * differences to the platform. A layout reads the platform and shell values first, computes under
 * the main lock while updating the window and tab records, and issues the platform calls after the
 * lock is released. Those records are the shared memory of what was last requested, so a repeated
 * layout with unchanged input requests nothing except the focus. Layouts run directly or through a
 * posted request that merges with others still waiting. A newly loaded page has lost what it was
 * told, so its scripts are sent again from the records.
 */
#include "fenster/anordnung.hpp"

#include <algorithm>
#include <variant>

#include "fenster/platzierung.hpp"
#include "fenster/tabs.hpp"
#include "fensterrahmen/seitenskripte.hpp"
#include "huelle/operationen.hpp"
#include "leiste/zustand.hpp"
#include "sprache/tabelle.hpp"
#include "update/stand.hpp"

namespace quorva::fenster {

namespace {

// Decides whether a tab's state event can be skipped. A field left out of this comparison would
// not reach the page when it alone changes.
bool gleich(const fensterrahmen::Fensterzustand& a, const fensterrahmen::Fensterzustand& b) {
  return a.maximiert == b.maximiert && a.tableiste == b.tableiste && a.anderes == b.anderes &&
         a.angemeldetBleiben == b.angemeldetBleiben && a.update == b.update;
}

// An empty record differs from both true and false, so a webview's first layout yields an explicit
// show or hide. The record changes here, before the platform is called, so the returned command
// must be carried out.
Sichtwechsel sicht_pruefen(std::optional<bool>& angewandt, bool soll) {
  if (angewandt == soll) return Sichtwechsel::bleibt;
  angewandt = soll;
  return soll ? Sichtwechsel::zeigen : Sichtwechsel::verbergen;
}

// Hiding comes before the move and showing after it, so a webview that changes visibility gets its
// new bounds while out of sight.
void anwenden(plattform::Plattform& p, const Webviewbefehl& b) {
  if (b.sicht == Sichtwechsel::verbergen) p.webview_sichtbar(b.label, false);
  if (b.platz) p.webview_platz_setzen(b.label, plattform::Rechteck{b.platz->x, b.platz->y, b.platz->breite, b.platz->hoehe});
  if (b.sicht == Sichtwechsel::zeigen) p.webview_sichtbar(b.label, true);
}

void auswerten(plattform::Plattform& p, const std::string& webview, const std::string& skript) {
  p.skript_ausfuehren(webview, skript, [](plattform::PErgebnis<std::string>) {});
}

}  // namespace

// The guard makes the script do nothing in a page that has not defined the function. The JSON is
// inserted unquoted as a JavaScript expression, so the text null arrives as the value null.
std::string leistenskript(const std::string& zustand_json) {
  return "window.quorvaTabsZeigen&&window.quorvaTabsZeigen(" + zustand_json + ")";
}

std::optional<Anordnung> anordnung_berechnen(huelle::Hauptzustand& z, const std::string& fenster,
                                             const Fensterlage& lage, const Anordnungswerte& w, bool fokus) {
  const auto eintrag = z.fenster.find(fenster);
  if (eintrag == z.fenster.end()) return std::nullopt;
  auto& e = eintrag->second;
  Anordnung a;

  const bool leiste = e.leiste_label && e.tabliste.ids.size() >= 2 && e.leiste_bereit;
  const bool nutzbar = lage.innen && lage.innen->breite != 0 && lage.innen->hoehe != 0 && !lage.minimiert;
  const int breite = lage.innen ? lage.innen->breite : 0;
  const int hoehe = lage.innen ? lage.innen->hoehe : 0;
  int leistenhoehe = 0;
  // The clamp keeps the tab height from going negative: with a scaled bar of 60 and an inner
  // height of 40, the bar gets 40 and the tabs 0.
  if (nutzbar && leiste) leistenhoehe = std::clamp(skaliert(LEISTE, skalierung_oder_eins(lage.skalierung)), 0, hoehe);

  // Tabs: an inactive tab keeps stale bounds until it becomes active; nothing moves while the
  // area cannot be used (minimised, not yet sized).
  const huelle::Rahmen tabziel{0, leistenhoehe, breite, hoehe - leistenhoehe};
  for (const auto id : e.tabliste.ids) {
    const auto tab = z.tabs.find(id);
    if (tab == z.tabs.end()) continue;
    auto& t = tab->second;
    const bool aktiv = e.tabliste.aktiv == id;
    Webviewbefehl b{huelle::tab_label(id), std::nullopt, Sichtwechsel::bleibt};
    // A tab without bounds gets them even when inactive; after that only the active tab follows.
    // For an 800 by 600 area with a bar of 40, the target is 0, 40, 800, 560.
    if (nutzbar && (!t.rahmen || (aktiv && *t.rahmen != tabziel))) {
      t.rahmen = tabziel;
      b.platz = tabziel;
    }
    // Visibility is settled even when the area is unusable, so a tab switch in a minimised window
    // still takes effect.
    b.sicht = sicht_pruefen(t.sichtbar, aktiv);
    a.tabs.push_back(std::move(b));
  }
  // The tab to be shown goes before the one to be hidden: never an empty window between them.
  // (A webview shown for the first time since its page loaded has no frame yet; the platform
  // keeps the hidden one in sight until the shown one has drawn, plattform/linux/webviews.cpp.)
  std::stable_partition(a.tabs.begin(), a.tabs.end(),
                        [](const Webviewbefehl& b) { return b.sicht == Sichtwechsel::zeigen; });

  if (e.leiste_label) {
    Webviewbefehl b{*e.leiste_label, std::nullopt, Sichtwechsel::bleibt};
    const huelle::Rahmen leistenziel{0, 0, breite, leistenhoehe};
    // A bar that is being hidden keeps its last bounds, since its target height would be 0.
    if (nutzbar && leiste && e.leiste_rahmen != leistenziel) {
      e.leiste_rahmen = leistenziel;
      b.platz = leistenziel;
    }
    b.sicht = sicht_pruefen(e.leiste_sichtbar, leiste);
    a.leiste = std::move(b);
  }

  std::string titel = w.app_name;
  if (e.tabliste.aktiv)
    if (const auto tab = z.tabs.find(*e.tabliste.aktiv); tab != z.tabs.end()) {
      // A tab without a title of its own falls back to the application name, which the test
      // wording then wraps like a real title.
      const std::string basis = tab->second.titel.empty() ? w.app_name : tab->second.titel;
      titel = tab->second.test ? sprache::text_holen(w.sprache, "titel.test", {{"titel", basis}}) : basis;
    }
  if (e.fenstertitel != titel) {
    e.fenstertitel = titel;
    a.titel = std::move(titel);
  }

  // While minimised the pages keep the maximised state from before.
  const bool maximiert = lage.minimiert && e.letzter_zustand ? e.letzter_zustand->first : lage.maximiert;
  e.letzter_zustand = {maximiert, leiste};

  const auto& s = w.systeme;
  const bool beide = s.server && s.testserver && s.testAnbieten;
  for (const auto id : e.tabliste.ids) {
    const auto tab = z.tabs.find(id);
    if (tab == z.tabs.end()) continue;
    auto& t = tab->second;
    fensterrahmen::Fensterzustand zustand;
    zustand.maximiert = maximiert;
    zustand.tableiste = leiste;
    zustand.angemeldetBleiben = z.angemeldet_bleiben;
    // Names the system the tab is not on, and stays unset unless both servers exist and the test
    // system is offered.
    if (beide) zustand.anderes = t.test ? fensterrahmen::System::produktiv : fensterrahmen::System::test;
    zustand.update = w.update;
    // tab_skripte_erneuern replays this recorded state, so it must match the last script queued
    // for the tab.
    if (t.gesendeter_zustand && gleich(*t.gesendeter_zustand, zustand)) continue;
    a.zustaende.emplace_back(huelle::tab_label(id), fensterrahmen::zustand_skript(zustand));
    t.gesendeter_zustand = std::move(zustand);
  }

  if (e.leiste_label) {
    const auto zustand = leiste::leistenzustand(z, fenster, maximiert, w.sprache, w.update);
    auto skript = leistenskript(zustand ? zustand->dump() : "null");
    if (e.leiste_skript != skript) {
      e.leiste_skript = skript;
      a.leistenskript = std::move(skript);
    }
  }
  // Focus is not compared with a record: each layout that asks for it gets it.
  if (fokus && e.tabliste.aktiv) a.fokus = huelle::tab_label(*e.tabliste.aktiv);
  return a;
}

void fenster_anordnen(const Anwendung& app, const std::string& fenster, bool fokus) {
  auto& p = app.p();
  if (!p.fenster_existiert(fenster)) return;
  Fensterlage lage;
  lage.minimiert = p.fenster_minimiert(fenster);
  lage.maximiert = p.fenster_maximiert(fenster);
  lage.innen = p.fenster_innen(fenster);
  lage.skalierung = p.fenster_skalierung(fenster).value_or(1);
  auto& h = *app.huelle;
  Anordnungswerte werte;
  werte.sprache = h.sprache;
  werte.app_name = sprache::text_holen(h.sprache, "app.name");
  const auto [server, testserver, anbieten] = huelle::server_paar(h);
  werte.systeme = {server, testserver, anbieten};
  werte.update = update::update_hinweis(h);

  // Declared outside the block so that the result outlives the lock and the platform calls below
  // run without it.
  std::optional<Anordnung> a;
  {
    auto z = h.zustand_sperren();
    a = anordnung_berechnen(*z, fenster, lage, werte, fokus);
  }
  if (!a) return;
  for (const auto& b : a->tabs) anwenden(p, b);
  if (a->leiste) anwenden(p, *a->leiste);
  // Focus follows the visibility changes, so the active tab has already been shown when it
  // receives the keyboard.
  if (a->fokus) p.webview_fokussieren(*a->fokus);
  // The toolkit offers no resize-border child window: the platform layer draws the borders
  // itself and leaves them off while the window is maximised.
  if (a->titel) p.fenster_titel_setzen(fenster, *a->titel);
  for (const auto& [tab, skript] : a->zustaende) auswerten(p, tab, skript);
  if (a->leistenskript && a->leiste) auswerten(p, a->leiste->label, *a->leistenskript);
}

void anordnung_anfordern(const Anwendung& app, const std::string& fenster) {
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    if (it == z->fenster.end()) return;
    // A layout is already on its way and will see the newest state.
    if (std::exchange(it->second.auffrischen, true)) return;
  }
  // The flag is cleared before the layout reads the state. A change made during the layout can
  // then post another one; clearing it afterwards would swallow that request.
  im_hauptthread(app, [fenster](const Anwendung& a) {
    {
      auto z = a.huelle->zustand_sperren();
      if (const auto it = z->fenster.find(fenster); it != z->fenster.end()) it->second.auffrischen = false;
    }
    fenster_anordnen(a, fenster, false);
  });
}

void tab_skripte_erneuern(const Anwendung& app, const std::string& tab) {
  const auto besitzer = huelle::zuordnung_lesen(*app.huelle, tab);
  const auto* t = besitzer ? std::get_if<huelle::TabZuordnung>(&*besitzer) : nullptr;
  if (!t) return;
  std::optional<fensterrahmen::Fensterzustand> zustand;
  {
    auto z = app.huelle->zustand_sperren();
    // Copied under the lock, because the record may change once it is released.
    if (const auto it = z->tabs.find(t->id); it != z->tabs.end()) zustand = it->second.gesendeter_zustand;
  }
  auto& p = app.p();
  const bool da = p.webview_adresse(tab).has_value();
  if (!zustand) {
    leiste_aktualisieren(app, t->fenster);  // the layout sends it
  } else if (da) {
    // Sent directly, since a layout would find the state equal to the recorded one and skip it.
    auswerten(p, tab, fensterrahmen::zustand_skript(*zustand));
  }
  const auto [server, testserver, anbieten] = huelle::server_paar(*app.huelle);
  // Theme and addresses are looked up by the server of the tab's own system, so test and
  // production values stay apart.
  const auto& adresse = huelle::ist_testsystem(*app.huelle, tab) ? testserver : server;
  if (!adresse || !da) return;
  if (const auto thema = huelle::systemthema_lesen(*app.huelle, *adresse))
    auswerten(p, tab, fensterrahmen::thema_skript(*adresse, thema->thema, thema->skin, false));
  if (const auto emails = huelle::emails_lesen(*app.huelle, *adresse); !emails.empty())
    auswerten(p, tab, fensterrahmen::emails_skript(*adresse, emails));
}

}  // namespace quorva::fenster
