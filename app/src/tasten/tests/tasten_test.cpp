// The accelerator keys: which key means what, which tab they select, and what they do to the
// windows of a real shell state on the platform double.
#include "tasten/tasten.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "testhilfe.hpp"

namespace quorva::tasten {
namespace {

using plattform::PlattformDouble;
using plattform::Tastendruck;

Tastendruck strg(char32_t zeichen, int ziffer = 0) {
  Tastendruck d;
  d.webview = "tab-1";
  d.zeichen = zeichen;
  d.ziffer = ziffer;
  d.strg = true;
  return d;
}

TEST(Tasten, ErkennenNachPlatzUndErsterGruppe) {
  auto mit = [](Tastendruck d, auto f) {
    f(d);
    return d;
  };
  const auto umschalt = [](Tastendruck& d) { d.umschalt = true; };
  const auto alt = [](Tastendruck& d) { d.alt = true; };
  const auto altgr = [](Tastendruck& d) { d.altgr = true; };
  const auto ohne_strg = [](Tastendruck& d) { d.strg = false; };
  struct Fall {
    const char* name;
    Tastendruck druck;
    std::optional<Tastenaktion> erwartet;
  };
  const Fall faelle[] = {
      {"Strg+1", strg(U'1', 1), Tastenaktion{Art::tab_n, 1}},
      {"Strg+8", strg(U'8', 8), Tastenaktion{Art::tab_n, 8}},
      {"Strg+9", strg(U'9', 9), Tastenaktion{Art::letzter}},
      // The Czech layout gives "+" on the place of 1, the keypad its own key: the place counts.
      {"Strg+Platz-1 tschechisch", strg(U'+', 1), Tastenaktion{Art::tab_n, 1}},
      {"Strg+Ziffernblock 3", strg(0, 3), Tastenaktion{Art::tab_n, 3}},
      {"Strg+Tab", strg(U'\t'), Tastenaktion{Art::naechster}},
      {"Strg+Umschalt+Tab", mit(strg(U'\t'), umschalt), Tastenaktion{Art::voriger}},
      {"Strg+T", strg(U't'), Tastenaktion{Art::neuer_tab}},
      {"Strg+N", strg(U'n'), Tastenaktion{Art::neues_fenster}},
      {"Strg+W", strg(U'w'), Tastenaktion{Art::schliessen}},
      {"Strg+Umschalt+1", mit(strg(U'1', 1), umschalt), std::nullopt},
      {"Strg+Umschalt+T", mit(strg(U't'), umschalt), std::nullopt},
      {"Strg+Umschalt+W", mit(strg(U'w'), umschalt), std::nullopt},
      {"Strg+Alt+1", mit(strg(U'1', 1), alt), std::nullopt},
      {"Strg+Alt+Tab", mit(strg(U'\t'), alt), std::nullopt},
      {"AltGr mit Strg+W", mit(strg(U'w'), altgr), std::nullopt},
      {"W ohne Strg", mit(strg(U'w'), ohne_strg), std::nullopt},
      {"Tab ohne Strg", mit(strg(U'\t'), ohne_strg), std::nullopt},
      {"Strg+0", strg(U'0'), std::nullopt},
      {"Strg+C", strg(U'c'), std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(taste_erkennen(f.druck), f.erwartet) << f.name;
}

TEST(Tasten, DialogtastenDesEinstellungsfenstersUndDerPopups) {
  const auto escape = [](bool zurueck) {
    Tastendruck d;
    d.zeichen = U'\x1b';
    d.zurueck = zurueck;
    d.wiederholt = zurueck;
    return d;
  };
  const auto mit = [](Tastendruck d, auto f) {
    f(d);
    return d;
  };
  struct Fall {
    const char* name;
    Tastendruck druck;
    Dialogwahl einstellungen, popup;
  };
  const Fall faelle[] = {
      {"Strg+W", strg(U'w'), Dialogwahl::schliessen, Dialogwahl::schliessen},
      {"Strg+W gehalten", mit(strg(U'w'), [](Tastendruck& d) { d.wiederholt = true; }), Dialogwahl::schlucken,
       Dialogwahl::schlucken},
      {"Strg+Umschalt+W", mit(strg(U'w'), [](Tastendruck& d) { d.umschalt = true; }), Dialogwahl::weiter,
       Dialogwahl::weiter},
      {"AltGr mit Strg+W", mit(strg(U'w'), [](Tastendruck& d) { d.altgr = true; }), Dialogwahl::weiter,
       Dialogwahl::weiter},
      // Escape first goes to the page; the press it leaves closes the settings window only.
      {"Escape", escape(false), Dialogwahl::weiter, Dialogwahl::weiter},
      {"Escape von der Seite gelassen", escape(true), Dialogwahl::schliessen, Dialogwahl::weiter},
      {"Strg+Escape", mit(escape(true), [](Tastendruck& d) { d.strg = true; }), Dialogwahl::weiter,
       Dialogwahl::weiter},
      {"Strg+T", strg(U't'), Dialogwahl::weiter, Dialogwahl::weiter},
      {"Strg+1", strg(U'1', 1), Dialogwahl::weiter, Dialogwahl::weiter},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(dialogtaste(f.druck, true), f.einstellungen) << f.name;
    EXPECT_EQ(dialogtaste(f.druck, false), f.popup) << f.name;
  }
}

TEST(Tasten, Zielposition) {
  struct Fall {
    Tastenaktion aktion;
    std::size_t anzahl, aktiv;
    std::optional<std::size_t> erwartet;
  };
  const Fall faelle[] = {
      {{Art::tab_n, 5}, 3, 0, std::nullopt},  // Strg+5 with three tabs
      {{Art::tab_n, 3}, 3, 0, 2},
      {{Art::letzter}, 3, 0, 2},
      {{Art::naechster}, 3, 2, 0},  // wraps from the last to the first
      {{Art::naechster}, 3, 0, 1},
      {{Art::voriger}, 3, 0, 2},  // wraps from the first to the last
      {{Art::voriger}, 3, 2, 1},
      {{Art::naechster}, 0, 0, std::nullopt},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(zielposition(f.aktion, f.anzahl, f.aktiv), f.erwartet)
        << int(f.aktion.art) << " " << f.anzahl << " " << f.aktiv;
}

plattform::Webviewoptionen webview_in(const std::string& label, const std::string& fenster) {
  plattform::Webviewoptionen o;
  o.label = label;
  o.fenster = fenster;
  return o;
}

constexpr const char* SERVER = "http://127.0.0.1:9";
constexpr const char* TESTSERVER = "http://127.0.0.2:9";

struct Aufbau {
  huelle::Testordner ordner;
  PlattformDouble p;
  fenster::Anwendung app;
  std::vector<std::pair<std::string, std::uint32_t>> tab_schliessen;
  std::vector<std::string> fenster_schliessen;

  Aufbau() {
    einstellungen::Einstellungen e;
    e.server = SERVER;
    e.testserver = TESTSERVER;
    e.testAnbieten = true;
    app.plattform = &p;
    app.post = p.posthandle();
    app.huelle = huelle::test_huelle(ordner.pfad(), std::move(e));
    app.druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", std::nullopt);
    auto schritte = std::make_shared<fenster::Schritte>();
    schritte->tab_schliessen = [this](const std::string& f, std::uint32_t id) { tab_schliessen.emplace_back(f, id); };
    schritte->fenster_schliessen = [this](const std::string& f) { fenster_schliessen.push_back(f); };
    schritte->webview_einrichten = [this](const std::string& w, fenster::Webviewart art) {
      webview_einrichten(app, w, art);
    };
    app.schritte = schritte;
    tasten_setzen(app);
  }

  // An ERP window with n tabs of the system, the first active.
  void fenster_mit(const std::string& label, int n, bool test = false) {
    ASSERT_TRUE(fenster::erp_fenster_mit_tab(app, label, test));
    for (int i = 1; i < n; ++i) fenster::tab_oeffnen(app, label, std::nullopt, false, test);
    p.abarbeiten();
  }
  tabs::TabListe liste(const std::string& fenster) {
    auto z = app.huelle->zustand_sperren();
    return z->fenster.at(fenster).tabliste;
  }
  std::optional<bool> druecken(Tastendruck d, const std::string& webview) {
    d.webview = webview;
    return p.taste(d);
  }
  // Pumps the posted work of worker threads until the condition holds; false after 5 s.
  template <class F>
  bool warten_bis(F bedingung) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!bedingung()) {
      if (std::chrono::steady_clock::now() > ende) return false;
      p.abarbeiten();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Lets every worker thread started so far post and runs what they posted.
  void nachlaufen() {
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      p.abarbeiten();
    }
  }
};

TEST(Tastenaktion, WaehlenWechselnUndWiederholen) {
  Aufbau a;
  a.fenster_mit("main", 3);
  const auto ids = a.liste("main").ids;
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(a.druecken(strg(U'3', 3), "tab-1"), true);
  EXPECT_TRUE(a.warten_bis([&] { return a.liste("main").aktiv == ids[2]; }));
  // Strg+5 with three tabs is handled and selects nothing.
  EXPECT_EQ(a.druecken(strg(U'5', 5), huelle::tab_label(ids[2])), true);
  a.nachlaufen();
  EXPECT_EQ(a.liste("main").aktiv, ids[2]);
  // Held Ctrl+Tab goes on cycling: from the last over the first to the second.
  auto gehalten = strg(U'\t');
  EXPECT_EQ(a.druecken(gehalten, huelle::tab_label(ids[2])), true);
  EXPECT_TRUE(a.warten_bis([&] { return a.liste("main").aktiv == ids[0]; }));
  gehalten.wiederholt = true;
  EXPECT_EQ(a.druecken(gehalten, huelle::tab_label(ids[0])), true);
  EXPECT_TRUE(a.warten_bis([&] { return a.liste("main").aktiv == ids[1]; }));
  // A key the shell leaves alone reaches the page.
  EXPECT_EQ(a.druecken(strg(U'c'), "tab-1"), false);
  EXPECT_TRUE(a.p.verwaiste_aufrufe().empty());
}

TEST(Tastenaktion, StrgWSchliesstEinenTabAuchGehalten) {
  Aufbau a;
  a.fenster_mit("main", 2);
  const auto aktiv = *a.liste("main").aktiv;
  auto w = strg(U'w');
  EXPECT_EQ(a.druecken(w, "tab-1"), true);
  w.wiederholt = true;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.druecken(w, "tab-1"), true);
  EXPECT_TRUE(a.warten_bis([&] { return !a.tab_schliessen.empty(); }));
  a.nachlaufen();
  ASSERT_EQ(a.tab_schliessen.size(), 1u);
  EXPECT_EQ(a.tab_schliessen[0], (std::pair<std::string, std::uint32_t>{"main", aktiv}));
}

TEST(Tastenaktion, StrgWImLetztenTab) {
  Aufbau a;
  a.fenster_mit("main", 1);
  a.fenster_mit("erp-9", 1);
  const auto tab_von = [&](const std::string& f) { return huelle::tab_label(*a.liste(f).aktiv); };
  EXPECT_EQ(a.druecken(strg(U'w'), tab_von("main")), true);
  EXPECT_EQ(a.druecken(strg(U'w'), tab_von("erp-9")), true);
  EXPECT_TRUE(a.warten_bis([&] { return !a.fenster_schliessen.empty(); }));
  a.nachlaufen();
  // main keeps its last tab; another ERP window closes through the close coordination.
  EXPECT_EQ(a.fenster_schliessen, std::vector<std::string>{"erp-9"});
  EXPECT_TRUE(a.tab_schliessen.empty());
}

TEST(Tastenaktion, NeuerTabUndFenster) {
  Aufbau a;
  a.fenster_mit("main", 1);
  a.fenster_mit("erp-9", 2, true);
  // On the login page Ctrl+T and Ctrl+N are handled and open nothing; Ctrl+W still works.
  const auto anmelde_id = *a.liste("main").aktiv;
  huelle::eintrag_setzen(*a.app.huelle, anmelde_id, true);
  EXPECT_EQ(a.druecken(strg(U't'), huelle::tab_label(anmelde_id)), true);
  EXPECT_EQ(a.druecken(strg(U'n'), huelle::tab_label(anmelde_id)), true);
  a.nachlaufen();
  EXPECT_EQ(a.liste("main").ids.size(), 1u);
  EXPECT_FALSE(a.p.fenster("erp-2"));
  // Ctrl+T in the tab bar opens a tab of the system of the window's active tab: the test system.
  {
    auto z = a.app.huelle->zustand_sperren();
    z->labels["leiste-erp-9"] = huelle::LeisteZuordnung{"erp-9"};
  }
  ASSERT_TRUE(a.p.webview_erstellen(webview_in("leiste-erp-9", "erp-9")));
  a.p.tasten_abfangen("leiste-erp-9");
  EXPECT_EQ(a.druecken(strg(U't'), "leiste-erp-9"), true);
  ASSERT_TRUE(a.warten_bis([&] { return a.liste("erp-9").ids.size() == 3; }));
  const auto neu = huelle::tab_label(a.liste("erp-9").ids.back());
  EXPECT_TRUE(huelle::ist_testsystem(*a.app.huelle, neu));
  EXPECT_EQ(a.liste("erp-9").aktiv, a.liste("erp-9").ids.back());
  EXPECT_EQ(a.p.webview(neu)->adresse, std::string(TESTSERVER) + "/");
  // Ctrl+N in a tab of the production system opens a window of it.
  huelle::eintrag_setzen(*a.app.huelle, anmelde_id, false);
  a.p.webview_laden(huelle::tab_label(anmelde_id), std::string(SERVER) + "/start");
  EXPECT_EQ(a.druecken(strg(U'n'), huelle::tab_label(anmelde_id)), true);
  ASSERT_TRUE(a.warten_bis([&] { return a.p.fenster("erp-2").has_value(); }));
  EXPECT_FALSE(huelle::ist_testsystem(*a.app.huelle, huelle::tab_label(*a.liste("erp-2").aktiv)));
}

TEST(Tastenaktion, TabsLeistenPopupsUndEinstellungenFangenTasten) {
  Aufbau a;
  a.fenster_mit("main", 1);
  EXPECT_EQ(a.druecken(strg(U'w'), "tab-1"), true);
  // A popup and the settings window, each a window of its own, close on Ctrl+W as their close
  // button does; the tab keys go on to their pages.
  plattform::Fensteroptionen popup;
  popup.label = "fenster-1";
  ASSERT_TRUE(a.p.fenster_erstellen(popup));
  ASSERT_TRUE(a.p.webview_erstellen(webview_in("fenster-1", "fenster-1")));
  webview_einrichten(a.app, "fenster-1", fenster::Webviewart::popup);
  plattform::Fensteroptionen einstellungen;
  einstellungen.label = "einstellungen";
  ASSERT_TRUE(a.p.fenster_erstellen(einstellungen));
  ASSERT_TRUE(a.p.webview_erstellen(webview_in("einstellungen", "einstellungen")));
  {
    auto z = a.app.huelle->zustand_sperren();
    z->labels["einstellungen"] = huelle::EinstellungenZuordnung{};
  }
  webview_einrichten(a.app, "einstellungen", fenster::Webviewart::einstellungen);
  const auto anfragen = [&] {
    std::vector<std::string> aus;
    for (const auto& zeile : a.p.protokoll())
      if (zeile.rfind("fenster_schliessen_anfragen ", 0) == 0) aus.push_back(zeile);
    return aus;
  };
  Tastendruck escape;
  escape.zeichen = U'\x1b';
  escape.zurueck = escape.wiederholt = true;
  EXPECT_EQ(a.druecken(escape, "fenster-1"), false);
  EXPECT_EQ(a.druecken(strg(U't'), "fenster-1"), false);
  EXPECT_EQ(a.druecken(strg(U'w'), "fenster-1"), true);
  EXPECT_TRUE(a.warten_bis([&] { return anfragen().size() == 1; }));
  escape.zurueck = escape.wiederholt = false;
  EXPECT_EQ(a.druecken(escape, "einstellungen"), false);  // the page's first
  escape.zurueck = escape.wiederholt = true;
  EXPECT_EQ(a.druecken(escape, "einstellungen"), true);
  EXPECT_TRUE(a.warten_bis([&] { return anfragen().size() == 2; }));
  a.nachlaufen();
  EXPECT_EQ(anfragen(), (std::vector<std::string>{"fenster_schliessen_anfragen fenster-1",
                                                 "fenster_schliessen_anfragen einstellungen"}));
  // The engine's own keys: the tab only, not the tab bar (the shell's page), a popup or the
  // settings window.
  ASSERT_TRUE(a.p.webview_erstellen(webview_in("leiste-main", "main")));
  webview_einrichten(a.app, "leiste-main", fenster::Webviewart::leiste);
  std::vector<std::string> engine;
  for (const auto& zeile : a.p.protokoll())
    if (zeile.rfind("enginetasten_geben ", 0) == 0) engine.push_back(zeile);
  EXPECT_EQ(engine, std::vector<std::string>{"enginetasten_geben tab-1"});
  // A tab-bar or tab label whose owner is gone: still handled, nothing happens.
  huelle::label_vergessen(*a.app.huelle, "tab-1");
  EXPECT_EQ(a.druecken(strg(U'1', 1), "tab-1"), true);
  a.nachlaufen();
  EXPECT_TRUE(a.tab_schliessen.empty());
}

}  // namespace
}  // namespace quorva::tasten
