#include "fenster/tabumzug.hpp"

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "fenster/anordnung.hpp"
#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "testhilfe.hpp"

namespace quorva::fenster {
namespace {

using namespace schliessen;

TabSchliessen tab(std::uint32_t id, const std::string& fenster, std::uint8_t zustand, std::string adresse) {
  TabSchliessen t;
  t.id = id;
  t.fenster = fenster;
  t.zustand = zustand;
  t.adresse = std::move(adresse);
  t.serverseite = true;
  return t;
}

// A request closing window erp-2 holds tab 7 in the given state beside tab 8, which keeps the
// request pending.
SchliessRegister register_mit(std::uint8_t zustand) {
  SchliessRegister r;
  SchliessEintrag fenster{FensterAnfrage{"erp-2"}, {}, false};
  fenster.tabs[7] = tab(7, "erp-2", zustand, "https://erp.example/a");
  fenster.tabs[8] = tab(8, "erp-2", ZUSTAND_WARTET, "https://erp.example/b");
  r.eintraege.push_back(fenster);
  return r;
}

TEST(TabUmziehen, DerAbschiedEinesAnderenFenstersGibtDenTabFrei) {
  // Still leaving its page: kept as recently given up, so the page comes back when it is left.
  auto wartet = register_mit(ZUSTAND_WARTET);
  EXPECT_TRUE(tab_umziehen(wartet, 7, "main", 500).empty());
  EXPECT_FALSE(wartet.eintraege[0].tabs.contains(7));
  ASSERT_TRUE(wartet.zuletzt.contains(7));
  EXPECT_EQ(wartet.zuletzt[7], (ZuletztEintrag{"https://erp.example/a", std::nullopt, 500}));

  // Already left: sent back to its address at once.
  auto verlassen = register_mit(ZUSTAND_VERLASSEN);
  const auto aktionen = tab_umziehen(verlassen, 7, "main", 500);
  ASSERT_EQ(aktionen.size(), 1u);
  EXPECT_EQ(aktionen[0], (SchliessAktion{AKTION_ZURUECK, 7, std::string("https://erp.example/a")}));
  EXPECT_FALSE(verlassen.zuletzt.contains(7));

  // Taking no part: just dropped.
  auto ruht = register_mit(ZUSTAND_RUHT);
  EXPECT_TRUE(tab_umziehen(ruht, 7, "main", 500).empty());
  EXPECT_FALSE(ruht.eintraege[0].tabs.contains(7));
  EXPECT_TRUE(ruht.zuletzt.empty());
}

TEST(TabUmziehen, AnfragenDesZielfenstersUndDesTabsFolgenIhm) {
  SchliessRegister r;
  SchliessEintrag ziel{FensterAnfrage{"main"}, {}, false};
  ziel.tabs[7] = tab(7, "erp-2", ZUSTAND_WARTET, "https://erp.example/a");
  SchliessEintrag einzeln{TabAnfrage{"erp-2", 7}, {}, false};
  einzeln.tabs[7] = tab(7, "erp-2", ZUSTAND_WARTET, "https://erp.example/a");
  r.eintraege = {ziel, einzeln};
  EXPECT_TRUE(tab_umziehen(r, 7, "main", 500).empty());
  ASSERT_EQ(r.eintraege.size(), 2u);
  EXPECT_EQ(r.eintraege[0].tabs.at(7).fenster, "main");
  EXPECT_EQ(r.eintraege[1].anfrage, (SchliessAnfrage{TabAnfrage{"main", 7}}));
  EXPECT_EQ(r.eintraege[1].tabs.at(7).fenster, "main");
}

TEST(TabUmziehen, EinFensterOhneWartendeTabsWirdDanachAusgefuehrt) {
  // Tab 7 was the only tab erp-2's request waited for: with it gone the request is carried out.
  SchliessRegister r;
  SchliessEintrag fenster{FensterAnfrage{"erp-2"}, {}, false};
  fenster.tabs[7] = tab(7, "erp-2", ZUSTAND_WARTET, "https://erp.example/a");
  r.eintraege.push_back(fenster);
  const auto aktionen = tab_umziehen(r, 7, "main", 500);
  ASSERT_EQ(aktionen.size(), 1u);
  EXPECT_EQ(aktionen[0].art, AKTION_AUSFUEHREN);
  EXPECT_EQ(aktionen[0].nutzlast, (std::variant<std::monostate, SchliessAnfrage, std::string>{
                                      SchliessAnfrage{FensterAnfrage{"erp-2"}}}));
  EXPECT_TRUE(r.eintraege.empty());
}

TEST(Ablageband, ObereSechzigPixelDerInnenflaecheMitSkalierung) {
  const plattform::Rechteck innen{100, 200, 800, 600};
  struct Fall {
    plattform::Punkt zeiger;
    double skalierung;
    bool drin;
  };
  const Fall faelle[] = {
      {{100, 200}, 1, true},    {{899, 259}, 1, true},  {{900, 230}, 1, false}, {{99, 230}, 1, false},
      {{500, 199}, 1, false},   {{500, 260}, 1, false}, {{500, 319}, 2, true},  {{500, 320}, 2, false},
      {{500, 289}, 1.5, true},  {{500, 290}, 1.5, false},
      // An unusable scale counts as 1.
      {{500, 259}, 0, true},    {{500, 260}, -1, false}, {{500, 260}, std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(im_ablageband(f.zeiger, innen, f.skalierung), f.drin) << f.zeiger.x << "," << f.zeiger.y << " " << f.skalierung;
  // A window lower than the band takes drops over its whole height only.
  EXPECT_TRUE(im_ablageband({0, 39}, {0, 0, 10, 40}, 1));
  EXPECT_FALSE(im_ablageband({0, 40}, {0, 0, 10, 40}, 1));
}

// Two ERP windows: main with tabs 1 and 2 at (0, 0) 1000 × 700, erp-2 with tab 3 at
// (1000, 100) 800 × 600; both visible, both bars marked as pushed.
struct Aufbau {
  huelle::Testordner ordner;
  plattform::PlattformDouble p;
  Anwendung app;

  Aufbau() {
    einstellungen::Einstellungen e;
    e.server = "http://127.0.0.1:9";
    app.plattform = &p;
    app.post = p.posthandle();
    app.huelle = huelle::test_huelle(ordner.pfad(), std::move(e));
    app.druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", std::nullopt);
    p.monitore_setzen({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1, true}});
    fenster_mit_tabs("main", {0, 0, 1000, 700}, 2);
    const auto zweites = huelle::erp_fenster_label(*app.huelle);
    EXPECT_EQ(zweites, "erp-2");
    fenster_mit_tabs(zweites, {1000, 100, 800, 600}, 1);
  }
  void fenster_mit_tabs(const std::string& label, const plattform::Rechteck& platz, int anzahl) {
    EXPECT_TRUE(erp_fenster_mit_tab(app, label, false));
    for (int i = 1; i < anzahl; ++i) tab_oeffnen(app, label, std::nullopt, false, false);
    p.fenster_platz_setzen(label, platz);
    EXPECT_TRUE(p.fenster_zeigen(label));
    auto z = app.huelle->zustand_sperren();
    z->fenster.at(label).leiste_skript = "alt";
  }
  std::vector<std::uint32_t> ids(const std::string& fenster) {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    return it == z->fenster.end() ? std::vector<std::uint32_t>{} : it->second.tabliste.ids;
  }
  bool neu_gesendet(const std::string& fenster) {
    auto z = app.huelle->zustand_sperren();
    return !z->fenster.at(fenster).leiste_skript;
  }
  std::optional<std::string> letztes() {
    auto z = app.huelle->zustand_sperren();
    return z->letztes_fenster;
  }
  std::string log() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }
};

TEST(TabLoesen, AblageImBandEinesAnderenFenstersVerlegtDenTab) {
  Aufbau a;
  a.p.zeiger_setzen(plattform::Punkt{1400, 159});
  tab_loesen_ausfuehren(a.app, "main", 2);
  EXPECT_EQ(a.ids("main"), std::vector<std::uint32_t>{1});
  EXPECT_EQ(a.ids("erp-2"), (std::vector<std::uint32_t>{3, 2}));
  EXPECT_EQ(a.p.webview("tab-2")->optionen.fenster, "erp-2");
  EXPECT_EQ(huelle::zuordnung_lesen(*a.app.huelle, "tab-2"),
            huelle::WebviewZuordnung(huelle::TabZuordnung{"erp-2", 2}));
  EXPECT_EQ(a.letztes(), "erp-2");
  EXPECT_TRUE(a.neu_gesendet("main"));
  EXPECT_FALSE(a.p.fenster("erp-3"));
  const auto aufrufe = a.p.protokoll();
  EXPECT_NE(std::find(aufrufe.begin(), aufrufe.end(), "fenster_fokussieren erp-2"), aufrufe.end());
  EXPECT_TRUE(a.p.verwaiste_aufrufe().empty());
}

TEST(TabLoesen, DerVerlegteTabLiegtUnterDerLeisteDesZielfensters) {
  // Both windows of the same inner size, both with their bar: the moved tab keeps nothing of the
  // place it had in its old window and sits below the target's bar.
  Aufbau a;
  auto schritte = std::make_shared<Schritte>();
  schritte->anordnen = [&a](const std::string& f, bool fokus) { fenster_anordnen(a.app, f, fokus); };
  a.app.schritte = schritte;
  tab_oeffnen(a.app, "erp-2", std::nullopt, false, false);
  a.p.fenster_platz_setzen("erp-2", {1000, 100, 1000, 700});
  for (const std::string fenster : {"main", "erp-2"}) {
    {
      auto z = a.app.huelle->zustand_sperren();
      auto& e = z->fenster.at(fenster);
      e.leiste_label = "leiste-" + fenster;
      e.leiste_bereit = true;
    }
    fenster_anordnen(a.app, fenster, false);
  }
  const plattform::Rechteck unter_leiste{0, 36, 1000, 664};
  ASSERT_EQ(a.p.webview("tab-2")->optionen.platz, unter_leiste);
  a.p.zeiger_setzen(plattform::Punkt{1400, 120});
  tab_loesen_ausfuehren(a.app, "main", 2);
  ASSERT_EQ(a.ids("erp-2"), (std::vector<std::uint32_t>{3, 4, 2}));
  EXPECT_EQ(a.p.webview("tab-2")->optionen.fenster, "erp-2");
  EXPECT_EQ(a.p.webview("tab-2")->optionen.platz, unter_leiste);
  EXPECT_TRUE(a.p.webview("tab-2")->sichtbar);
}

TEST(TabLoesen, AndernfallsKommtDerTabInEinNeuesFensterAmZeiger) {
  struct Fall {
    const char* was;
    plattform::Punkt zeiger;
    int tabs_im_ziel;
  };
  const Fall faelle[] = {
      {"below the band of erp-2", {1400, 160}, 1},
      {"own window", {500, 20}, 1},
      {"no window", {1900, 1000}, 1},
      {"full window", {1400, 120}, 20},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    Aufbau a;
    for (int i = 1; i < f.tabs_im_ziel; ++i) tab_oeffnen(a.app, "erp-2", std::nullopt, false, false);
    const auto ziel_vorher = a.ids("erp-2");
    a.p.zeiger_setzen(f.zeiger);
    tab_loesen_ausfuehren(a.app, "main", 2);
    EXPECT_EQ(a.ids("main"), std::vector<std::uint32_t>{1});
    EXPECT_EQ(a.ids("erp-2"), ziel_vorher);
    EXPECT_EQ(a.ids("erp-3"), std::vector<std::uint32_t>{2});
    const auto neu = a.p.fenster("erp-3");
    ASSERT_TRUE(neu);
    EXPECT_TRUE(neu->sichtbar);
    // The source's size, the pointer 100 by 18 pixels inside, kept in the work area.
    const int x = std::clamp(f.zeiger.x - 100, 0, 1920 - 1000);
    const int y = std::clamp(f.zeiger.y - 18, 0, 1040 - 700);
    EXPECT_EQ(neu->platz, (plattform::Rechteck{x, y, 1000, 700}));
    EXPECT_EQ(a.p.webview("tab-2")->optionen.fenster, "erp-3");
    EXPECT_EQ(a.letztes(), "erp-3");
    EXPECT_TRUE(a.neu_gesendet("main"));
  }
}

TEST(TabLoesen, DerEinzigeTabBleibtUndDieLeisteWirdDochNeuGesendet) {
  Aufbau a;
  a.p.zeiger_setzen(plattform::Punkt{500, 500});
  tab_loesen_ausfuehren(a.app, "erp-2", 3);
  tab_loesen_ausfuehren(a.app, "main", 3);  // not main's tab
  EXPECT_EQ(a.ids("erp-2"), std::vector<std::uint32_t>{3});
  EXPECT_EQ(a.ids("main"), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_FALSE(a.p.fenster("erp-3"));
  EXPECT_TRUE(a.neu_gesendet("erp-2"));
  EXPECT_TRUE(a.neu_gesendet("main"));
}

TEST(TabLoesen, FehlerLassenDenTabWoErWar) {
  Aufbau a;
  // No pointer: logged, nothing moves.
  a.p.zeiger_setzen(std::nullopt);
  tab_loesen_ausfuehren(a.app, "main", 2);
  EXPECT_NE(a.log().find("fehler loesen zeiger"), std::string::npos);
  EXPECT_EQ(a.ids("main"), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(a.neu_gesendet("main"));

  // The new window cannot take the webview: it goes again.
  a.p.zeiger_setzen(plattform::Punkt{500, 500});
  a.p.fehlschlagen("webview_verlegen");
  tab_loesen_ausfuehren(a.app, "main", 2);
  EXPECT_EQ(a.ids("main"), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_FALSE(a.p.fenster("erp-3"));
  EXPECT_EQ(a.ids("erp-3"), std::vector<std::uint32_t>{});
  EXPECT_NE(a.log().find("fehler tab umhaengen"), std::string::npos);

  // No new window can be made.
  a.p.fehlschlagen("fenster_erstellen");
  tab_loesen_ausfuehren(a.app, "main", 2);
  EXPECT_NE(a.log().find("fehler fenster "), std::string::npos);
  EXPECT_EQ(a.ids("main"), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(a.p.verwaiste_aufrufe().empty());
}

}  // namespace
}  // namespace quorva::fenster
