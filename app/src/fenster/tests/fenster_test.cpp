// The window and tab code against the platform double and a real shell state.
#include "fenster/fenster.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "sprache/tabelle.hpp"
#include "testhilfe.hpp"

namespace quorva::fenster {
namespace {

using plattform::PlattformDouble;

// Stored in the settings by mit_server. Tabs opened without a target are expected at this address
// plus "/".
constexpr const char* SERVER = "http://127.0.0.1:9";

einstellungen::Einstellungen mit_server() {
  einstellungen::Einstellungen e;
  e.server = SERVER;
  return e;
}

// Members are destroyed in reverse order, so app goes before the double it points to, and the
// folder goes last. The constructor's lambdas capture this, so an Aufbau has to stay where it was
// built.
struct Aufbau {
  huelle::Testordner ordner;
  PlattformDouble p;
  Anwendung app;
  int beendet = 0;
  std::vector<std::string> schliessen;

  explicit Aufbau(einstellungen::Einstellungen e = mit_server()) {
    app.plattform = &p;
    app.post = p.posthandle();
    app.huelle = huelle::test_huelle(ordner.pfad(), std::move(e));
    app.druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", std::nullopt);
    // Just two steps are filled in. A test that needs different behaviour puts its own Schritte
    // into app.schritte, as the held close request does.
    auto schritte = std::make_shared<Schritte>();
    schritte->beenden = [this] { ++beendet; };
    // Records the label and then destroys the window on the double, so a test can check both that
    // the step ran and what the destruction caused.
    schritte->fenster_schliessen = [this](const std::string& label) {
      schliessen.push_back(label);
      p.fenster_schliessen(label);
    };
    app.schritte = schritte;
    // Connects the double back to the window code: close requests and destroyed windows reach the
    // shell state through this handler.
    p.fensterereignisse_setzen([this](const plattform::Fensterereignis& ereignis) { fensterereignis(app, ereignis); });
  }

  // Pumps posted work (worker threads post it) until the condition holds; false after 5 s.
  template <class F>
  bool warten_bis(F bedingung) {
    // The steady clock keeps the limit independent of changes to the system time.
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is checked before any pumping, so one that already holds returns at once and
    // leaves posted work in the queue.
    while (!bedingung()) {
      if (std::chrono::steady_clock::now() > ende) return false;
      // Posted work runs here, on the test's own thread. The short sleep then gives worker threads
      // time to post more.
      p.abarbeiten();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Returns a copy made under the lock, so the caller can compare it without holding the lock. The
  // label must exist, because at() throws for an unknown one.
  huelle::Fenstereintrag eintrag(const std::string& label) {
    auto z = app.huelle->zustand_sperren();
    return z->fenster.at(label);
  }
  // The id the next tab would get. Tests use it to tell whether a failed or refused tab consumed
  // one.
  std::uint32_t naechster_tab() {
    auto z = app.huelle->zustand_sperren();
    return z->naechster_tab;
  }
  // The whole log as text. Comparing it with "" shows that a step logged nothing.
  std::string protokolldatei() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }
};

// The second argument false leaves the new window hidden, while its first tab is already created,
// active and registered under its label.
TEST(ErpFenster, MainMitErstemTabVersteckt) {
  Aufbau a;
  auto tab = erp_fenster_mit_tab(a.app, "main", false);
  ASSERT_TRUE(tab) << tab.fehler();
  EXPECT_EQ(tab.wert(), "tab-1");
  const auto f = a.p.fenster("main");
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->sichtbar);
  EXPECT_TRUE(f->optionen.schliessen_abfangen);
  EXPECT_EQ(f->optionen.min_breite, 800);
  EXPECT_EQ(f->optionen.min_hoehe, 600);
  EXPECT_EQ(f->optionen.hintergrund, (plattform::Farbe{255, 255, 255, 255}));
  // Centred on the double's one 1920 × 1080 monitor.
  EXPECT_EQ(f->optionen.platz, (plattform::Rechteck{320, 140, 1280, 800}));

  const auto w = a.p.webview("tab-1");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->adresse, "about:blank");
  EXPECT_TRUE(w->optionen.fokussiert);
  EXPECT_TRUE(w->optionen.fenster_oeffnen);
  EXPECT_EQ(w->optionen.schalter, (std::vector<std::pair<std::string, bool>>{{"SafeBrowsing", false}}));
  EXPECT_EQ(w->optionen.user_agent, a.app.huelle->user_agent);
  ASSERT_EQ(w->optionen.init_skripte.size(), 1u);
  EXPECT_NE(w->optionen.init_skripte[0].find("\"neuerTab\""), std::string::npos);
  // The list holds the ids in order and then the active id, here one tab with id 1.
  EXPECT_EQ(a.eintrag("main").tabliste, (tabs::TabListe{{1}, 1}));
  EXPECT_EQ(huelle::zuordnung_lesen(*a.app.huelle, "tab-1"), (huelle::WebviewZuordnung{huelle::TabZuordnung{"main", 1}}));
}

// The tab is made after its window, so a failure there has to undo the window, its state entry and
// the label mapping.
TEST(ErpFenster, EinFehlschlagenderTabLaesstKeinFensterZurueck) {
  Aufbau a;
  a.p.fehlschlagen("webview_erstellen");
  auto tab = erp_fenster_mit_tab(a.app, "main", false);
  ASSERT_FALSE(tab);
  EXPECT_FALSE(a.p.fenster("main"));
  // The lock is held to the end of the test, so nothing that takes it may be called below.
  auto z = a.app.huelle->zustand_sperren();
  EXPECT_TRUE(z->fenster.empty());
  EXPECT_TRUE(z->labels.empty());
  EXPECT_EQ(z->naechster_tab, 2u) << "the id is consumed";
}

TEST(Tabs, HintergrundtabBehaeltDenAktivenUndDerEinundzwanzigsteWirdAbgelehnt) {
  Aufbau a;
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "main", false));
  // The fourth argument says whether the new tab becomes active, the fifth whether it belongs to
  // the test system. With false the list grows to {1, 2} and 1 stays active.
  tab_oeffnen(a.app, "main", std::nullopt, false, false);
  EXPECT_EQ(a.eintrag("main").tabliste, (tabs::TabListe{{1, 2}, 1}));
  const auto hinten = a.p.webview("tab-2");
  ASSERT_TRUE(hinten);
  // A background tab starts without an area of its own.
  EXPECT_EQ(hinten->optionen.platz, (plattform::Rechteck{0, 0, 0, 0}));
  EXPECT_FALSE(hinten->optionen.fokussiert);
  EXPECT_FALSE(hinten->sichtbar) << "the layout hides it";
  EXPECT_EQ(hinten->adresse, std::string(SERVER) + "/");

  // Adds 18 tabs to the two present, which fills the window to its limit of 20. Each is opened as
  // active, so the last one, 20, ends up active.
  for (int i = 3; i <= 20; ++i) tab_oeffnen(a.app, "main", std::nullopt, true, false);
  EXPECT_EQ(a.eintrag("main").tabliste.ids.size(), 20u);
  EXPECT_EQ(a.eintrag("main").tabliste.aktiv, 20u);
  EXPECT_EQ(a.naechster_tab(), 21u);
  tab_oeffnen(a.app, "main", std::nullopt, true, false);
  // The limit is checked before an id is taken: the list stays at 20 and the counter at 21.
  EXPECT_EQ(a.eintrag("main").tabliste.ids.size(), 20u);
  EXPECT_EQ(a.naechster_tab(), 21u) << "a refused tab takes no id";
  EXPECT_FALSE(a.p.webview("tab-21"));
  EXPECT_EQ(a.protokolldatei(), "") << "refused without a message";
}

TEST(Tabs, AbgelehnteZieleWerdenGesperrtProtokolliert) {
  Aufbau a;
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "main", false));
  tab_oeffnen(a.app, "main", url::parsen("https://fremd.example/seite?geheim=1"), true, false);
  EXPECT_EQ(a.eintrag("main").tabliste.ids.size(), 1u);
  // The newline directly after the path proves that the query "?geheim=1" is left out of the log.
  EXPECT_NE(a.protokolldatei().find("gesperrt https://fremd.example/seite\n"), std::string::npos) << a.protokolldatei();
  // The test system has no address: refused without a line.
  const auto vorher = a.protokolldatei();
  tab_oeffnen(a.app, "main", std::nullopt, true, true);
  EXPECT_EQ(a.protokolldatei(), vorher);
}

TEST(Tabs, DokumenttitelWirdTabtitelUndFuerDenAktivenTabFenstertitel) {
  Aufbau a;
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "main", false));
  // Opened in the background, so the title of tab-2 must not reach the window until that tab is
  // activated.
  tab_oeffnen(a.app, "main", std::nullopt, false, false);
  tab_titel_setzen(a.app, "tab-1", "Aufträge");
  tab_titel_setzen(a.app, "tab-2", "Lager");
  {
    auto z = a.app.huelle->zustand_sperren();
    EXPECT_EQ(z->tabs.at(1).titel, "Aufträge");
    EXPECT_EQ(z->tabs.at(2).titel, "Lager");
  }
  EXPECT_EQ(a.eintrag("main").fenstertitel, "Aufträge");
  // Switching tabs is enough to change the window title; the title stored for tab 2 is used
  // without being set again.
  tab_aktivieren(a.app, "main", 2);
  EXPECT_EQ(a.eintrag("main").fenstertitel, "Lager");
  // about:blank counts as no title: the window shows the application's name.
  tab_titel_setzen(a.app, "tab-2", "about:blank");
  EXPECT_EQ(a.eintrag("main").fenstertitel, sprache::text_holen(a.app.huelle->sprache, "app.name"));
  // Not a tab: nothing.
  tab_titel_setzen(a.app, "leiste-main", "x");
}

TEST(Tabs, VerlegenInEinAnderesFensterUndDieAbgelehntenFaelle) {
  Aufbau a;
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "main", false));
  // Tab ids are counted across windows: main has tab 1 and erp-2 has tab 2.
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "erp-2", false));
  // A window's only tab does not move.
  EXPECT_FALSE(tab_verlegen(a.app, 2, "erp-2", "main"));
  tab_oeffnen(a.app, "main", std::nullopt, true, false);  // tab-3
  EXPECT_FALSE(tab_verlegen(a.app, 3, "main", "main")) << "into its own window";
  EXPECT_FALSE(tab_verlegen(a.app, 3, "erp-2", "main")) << "not the source's tab";
  EXPECT_FALSE(tab_verlegen(a.app, 3, "main", "erp-9")) << "unknown target";

  ASSERT_TRUE(tab_verlegen(a.app, 3, "main", "erp-2"));
  // The source falls back to its remaining tab, while the target appends the moved tab and makes
  // it active.
  EXPECT_EQ(a.eintrag("main").tabliste, (tabs::TabListe{{1}, 1}));
  EXPECT_EQ(a.eintrag("erp-2").tabliste, (tabs::TabListe{{2, 3}, 3}));
  EXPECT_EQ(a.p.fenster_der_webview("tab-3"), "erp-2");
  // The label keeps its name and only its window changes, so later lookups by label lead to the
  // new window.
  EXPECT_EQ(huelle::zuordnung_lesen(*a.app.huelle, "tab-3"), (huelle::WebviewZuordnung{huelle::TabZuordnung{"erp-2", 3}}));

  // A full target refuses and everything stays.
  for (int i = 0; i < 18; ++i) tab_oeffnen(a.app, "erp-2", std::nullopt, true, false);
  // erp-2 now holds 2 + 18 = 20 tabs. main gets a second tab so that the refusal below comes from
  // the full target and not from the rule about a window's only tab.
  tab_oeffnen(a.app, "main", std::nullopt, true, false);
  const std::uint32_t letzter = a.eintrag("main").tabliste.ids.back();
  EXPECT_FALSE(tab_verlegen(a.app, letzter, "main", "erp-2"));
  EXPECT_EQ(a.p.fenster_der_webview(huelle::tab_label(letzter)), "main");

  // The platform cannot move it: logged, nothing changed.
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "erp-3", false));
  // main has two tabs and erp-3 has room, so the platform's failure is the one reason left for
  // refusing the move.
  a.p.fehlschlagen("webview_verlegen");
  EXPECT_FALSE(tab_verlegen(a.app, 1, "main", "erp-3"));
  EXPECT_EQ(a.eintrag("main").tabliste.ids.size(), 2u);
  EXPECT_NE(a.protokolldatei().find("fehler tab umhaengen"), std::string::npos);
  EXPECT_TRUE(a.p.verwaiste_aufrufe().empty());
}

TEST(ErpFenster, SchliessanfrageWirdGehaltenUndDerShellGemeldet) {
  Aufbau a;
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "main", false));
  // Replaces the step that destroys the window with one that just records the label, so the window
  // survives if the request itself does not close it.
  auto halten = std::make_shared<Schritte>();
  halten->fenster_schliessen = [&](const std::string& l) { a.schliessen.push_back(l); };
  a.app.schritte = halten;
  a.p.fenster_schliessen_anfragen("main");
  ASSERT_TRUE(a.warten_bis([&] { return !a.schliessen.empty(); }));
  EXPECT_EQ(a.schliessen, std::vector<std::string>{"main"});
  EXPECT_TRUE(a.p.fenster("main")) << "held: the shell decides";
}

TEST(ErpFenster, ZerstoertesFensterMitDreiWebviewsHinterlaesstNichtsUndDasLetzteBeendetEinmal) {
  Aufbau a;
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "main", false));
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "erp-2", false));
  tab_oeffnen(a.app, "erp-2", std::nullopt, false, false);
  tab_oeffnen(a.app, "erp-2", std::nullopt, true, false);
  // Makes the window that is about to go the active one, so the test can see that the reference to
  // it is cleared.
  huelle::aktives_fenster_setzen(*a.app.huelle, "erp-2");
  a.p.fenster_schliessen("erp-2");
  a.p.abarbeiten();
  // erp-2 held tabs 2, 3 and 4. The checks look for leftovers in the platform, the window list,
  // the labels and the tab data.
  EXPECT_FALSE(a.p.webview("tab-2"));
  {
    auto z = a.app.huelle->zustand_sperren();
    EXPECT_FALSE(z->fenster.contains("erp-2"));
    EXPECT_FALSE(z->labels.contains("tab-3"));
    EXPECT_FALSE(z->tabs.contains(4));
    EXPECT_EQ(z->letztes_fenster, std::nullopt);
  }
  EXPECT_EQ(a.beendet, 0);
  // With no last window remembered, the search still finds the one that remains.
  EXPECT_EQ(letztes_fenster_suchen(a.app), "main");
  a.p.fenster_schliessen("main");
  a.p.abarbeiten();
  EXPECT_EQ(a.beendet, 1);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(a.p.verwaiste_aufrufe().empty()) << a.p.verwaiste_aufrufe().front();
}

TEST(ErpFenster, FensteraktionenAusDemArbeitsthread) {
  Aufbau a;
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "main", false));
  fensteraktion_ausfuehren(a.app, "main", fensterrahmen::nachricht::Maximieren{});
  ASSERT_TRUE(a.warten_bis([&] { return a.p.fenster("main")->maximiert; }));
  // The same message toggles: sent to a maximised window, it restores it.
  fensteraktion_ausfuehren(a.app, "main", fensterrahmen::nachricht::Maximieren{});
  ASSERT_TRUE(a.warten_bis([&] { return !a.p.fenster("main")->maximiert; }));
  fensteraktion_ausfuehren(a.app, "main", fensterrahmen::nachricht::Minimieren{});
  ASSERT_TRUE(a.warten_bis([&] { return a.p.fenster("main")->minimiert; }));
  fensteraktion_ausfuehren(a.app, "main", fensterrahmen::nachricht::Schliessen{});
  ASSERT_TRUE(a.warten_bis([&] { return !a.schliessen.empty(); }));
  // Closing runs through the step set up in Aufbau, which destroys main. As no other window is
  // left, the shell is told to quit.
  EXPECT_EQ(a.beendet, 1) << "the close step destroyed the last window";
  // An unknown window: nothing, no call on a missing record.
  fensteraktion_ausfuehren(a.app, "erp-7", fensterrahmen::nachricht::Minimieren{});
  // There is no visible effect to wait for, so a fixed pause lets the worker post before the queue
  // is run once more.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  a.p.abarbeiten();
  EXPECT_TRUE(a.p.verwaiste_aufrufe().empty());
}

TEST(ErpFenster, PlatzierungGelesenAuchMinimiertUndGespeichert) {
  Aufbau a;
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "main", false));
  fensterplatz_setzen(a.app, "main", {100, 50, 1000, 700, true});
  EXPECT_FALSE(a.p.fenster("main")->maximiert) << "maximising is the caller's step";
  EXPECT_FALSE(a.p.fenster("main")->sichtbar);
  a.p.fensterzustand("main", false, true);
  // Both flags are now set. The placement read next must still give the normal bounds and the
  // maximised flag, not the minimised state.
  a.p.fensterzustand("main", true, true);
  EXPECT_EQ(fensterplatz_lesen(a.app, "main"), (einstellungen::Fensterplatz{100, 50, 1000, 700, true}));
  fensterplatz_speichern(a.app, "main");
  // Loaded from the folder again, so the check covers what was written to disk and not the state
  // in memory.
  const auto gespeichert = einstellungen::einstellungen_laden(a.ordner.pfad());
  EXPECT_EQ(gespeichert.fenster, (einstellungen::Fensterplatz{100, 50, 1000, 700, true}));
}

TEST(ErpFenster, WeiteresFensterKaskadiertUndNachVornKommtDasAktive) {
  Aufbau a;
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "main", false));
  // Close enough to the lower right that the cascade offset of 30 would push the new window off
  // the monitor.
  a.p.fenster_platz_setzen("main", {1000, 600, 1280, 800});
  system_fenster_oeffnen(a.app, "main", std::nullopt, false);
  const auto neu = a.p.fenster("erp-2");
  ASSERT_TRUE(neu);
  EXPECT_TRUE(neu->sichtbar);
  // 1030 + 1280 > 1920: kept inside the work area.
  EXPECT_EQ(a.p.fenster_platz("erp-2"), (plattform::Rechteck{640, 280, 1280, 800}));
  EXPECT_EQ(a.p.webview("tab-2")->adresse, std::string(SERVER) + "/");
  // Opening a window makes it the active one, which is why the call below brings erp-2 forward and
  // not main.
  EXPECT_EQ(huelle::aktives_fenster(*a.app.huelle), "erp-2");

  a.p.fenster_minimieren("erp-2");
  fenster_nach_vorn(a.app, "token");
  // Bringing a window forward also restores it from the minimised state, and the token is handed
  // on to the platform call.
  EXPECT_FALSE(a.p.fenster("erp-2")->minimiert);
  const auto aufrufe = a.p.protokoll();
  EXPECT_NE(std::find(aufrufe.begin(), aufrufe.end(), "fenster_nach_vorn erp-2 token"), aufrufe.end());
  // A system without an address opens nothing and logs nothing.
  system_fenster_oeffnen(a.app, "main", std::nullopt, true);
  EXPECT_FALSE(a.p.fenster("erp-3"));
  EXPECT_EQ(a.protokolldatei(), "");
}

}  // namespace
}  // namespace quorva::fenster
