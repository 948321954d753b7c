#include "schliessen/register.hpp"

#include <gtest/gtest.h>

namespace quorva::schliessen {
namespace {

SchliessAktion ausfuehren(std::uint32_t tab, SchliessAnfrage a) {
  return {AKTION_AUSFUEHREN, tab, std::move(a)};
}
SchliessAktion zurueck(std::uint32_t tab, std::string adresse) {
  return {AKTION_ZURUECK, tab, std::move(adresse)};
}

TabSchliessen tab(std::uint32_t id, std::uint8_t zustand) {
  TabSchliessen t;
  t.fenster = "main";
  t.id = id;
  t.adresse = "https://erp.example/seite/" + std::to_string(id);
  t.serverseite = true;
  t.zustand = zustand;
  return t;
}

SchliessEintrag eintrag(SchliessAnfrage anfrage, std::vector<TabSchliessen> tabs) {
  SchliessEintrag e{std::move(anfrage), {}, false};
  for (auto& t : tabs) e.tabs.emplace(t.id, t);
  return e;
}

const SchliessAnfrage FENSTER_MAIN = FensterAnfrage{"main"};

TEST(Schliessanfrage, Passt) {
  const SchliessAnfrage alle = AlleAnfrage{};
  const SchliessAnfrage main = FensterAnfrage{"main"};
  const SchliessAnfrage main2 = FensterAnfrage{"main2"};
  const SchliessAnfrage gross = FensterAnfrage{"Main"};
  const SchliessAnfrage tab_main = TabAnfrage{"main", 3};
  const SchliessAnfrage tab_main2 = TabAnfrage{"main2", 3};
  const SchliessAnfrage tab4_main2 = TabAnfrage{"main2", 4};
  struct Fall {
    const SchliessAnfrage& a;
    const SchliessAnfrage& b;
    bool passt;
  };
  const Fall faelle[] = {
      {alle, alle, true},       {alle, main, true},        {alle, tab_main, true},
      {main, main, true},       {main, tab_main, true},    {main, tab_main2, false},
      {main, main2, false},     {main, gross, false},      {main, alle, false},
      {tab_main, tab_main2, true}, {tab_main2, tab_main, true}, {tab_main, tab4_main2, false},
      {tab_main, main, false},  {tab_main, alle, false},
  };
  for (std::size_t i = 0; i < std::size(faelle); ++i) {
    EXPECT_EQ(schliessanfrage_passt(faelle[i].a, faelle[i].b), faelle[i].passt) << "Fall " << i;
  }
}

TEST(SchliessRegister, WartetBisDerLetzteTabVerlassenHat) {
  SchliessRegister r;
  r.eintraege.push_back(eintrag(FENSTER_MAIN, {tab(1, ZUSTAND_VERLASSEN), tab(2, ZUSTAND_WARTET)}));
  Aktionen a;
  schliessen_aufraeumen(r, a);
  EXPECT_TRUE(a.empty());
  ASSERT_EQ(r.eintraege.size(), 1u);
  EXPECT_TRUE(schliessen_wartet(r.eintraege, 2));
  EXPECT_FALSE(schliessen_wartet(r.eintraege, 1));

  EXPECT_EQ(seite_verlassen(r, 2, true), Aktionen{ausfuehren(0, FENSTER_MAIN)});
  EXPECT_TRUE(r.leer());
}

TEST(SchliessRegister, AbgelehnterTabHoltDieVerlassenenZurueck) {
  SchliessRegister r;
  r.eintraege.push_back(eintrag(FENSTER_MAIN, {tab(1, ZUSTAND_VERLASSEN), tab(2, ZUSTAND_WARTET),
                                               tab(3, ZUSTAND_WARTET)}));
  EXPECT_EQ(seite_verlassen(r, 2, false), Aktionen{zurueck(1, "https://erp.example/seite/1")});
  ASSERT_EQ(r.eintraege.size(), 1u);
  EXPECT_TRUE(r.eintraege[0].aufgegeben);

  EXPECT_EQ(seite_verlassen(r, 3, true), Aktionen{zurueck(3, "https://erp.example/seite/3")});
  EXPECT_TRUE(r.leer());
}

TEST(SchliessRegister, TabInZweiEintraegen) {
  SchliessRegister r;
  const SchliessAnfrage tab_anfrage = TabAnfrage{"alt", 2};
  r.eintraege.push_back(eintrag(tab_anfrage, {tab(2, ZUSTAND_WARTET)}));
  r.eintraege.push_back(eintrag(FENSTER_MAIN, {tab(2, ZUSTAND_WARTET), tab(5, ZUSTAND_WARTET)}));

  EXPECT_EQ(seite_verlassen(r, 2, true), Aktionen{ausfuehren(2, tab_anfrage)});
  ASSERT_EQ(r.eintraege.size(), 1u);
  EXPECT_EQ(r.eintraege[0].tabs.at(2).zustand, ZUSTAND_VERLASSEN);

  // Refused in both at once: the tab request is dropped, the window request given up.
  SchliessRegister r2;
  r2.eintraege.push_back(eintrag(tab_anfrage, {tab(2, ZUSTAND_WARTET)}));
  r2.eintraege.push_back(eintrag(FENSTER_MAIN, {tab(2, ZUSTAND_WARTET), tab(5, ZUSTAND_WARTET)}));
  EXPECT_TRUE(seite_verlassen(r2, 2, false).empty());
  ASSERT_EQ(r2.eintraege.size(), 1u);
  EXPECT_TRUE(r2.eintraege[0].aufgegeben);
  EXPECT_EQ(seite_verlassen(r2, 5, true), Aktionen{zurueck(5, "https://erp.example/seite/5")});
}

TEST(SchliessRegister, ZuletztAufgegebeneTabs) {
  const SchliessAnfrage tab_anfrage = TabAnfrage{"main", 7};
  struct Fall {
    std::optional<SchliessAnfrage> anfrage;
    bool erfolgreich;
    Aktionen erwartet;
  };
  const Fall faelle[] = {
      {tab_anfrage, true, {ausfuehren(7, tab_anfrage)}},
      {std::nullopt, true, {zurueck(7, "https://erp.example/x")}},
      {tab_anfrage, false, {}},
      {std::nullopt, false, {}},
  };
  for (const Fall& f : faelle) {
    SchliessRegister r;
    r.zuletzt[7] = ZuletztEintrag{"https://erp.example/x", f.anfrage, 1000};
    EXPECT_EQ(seite_verlassen(r, 7, f.erfolgreich), f.erwartet);
    EXPECT_TRUE(r.leer());
  }

  // A tab that still waits in a pending entry is handled there; its recent entry stays.
  SchliessRegister r;
  r.zuletzt[7] = ZuletztEintrag{"https://erp.example/x", tab_anfrage, 1000};
  r.eintraege.push_back(eintrag(FENSTER_MAIN, {tab(7, ZUSTAND_WARTET)}));
  EXPECT_EQ(seite_verlassen(r, 7, true), Aktionen{ausfuehren(0, FENSTER_MAIN)});
  EXPECT_TRUE(r.eintraege.empty());
  EXPECT_TRUE(r.zuletzt.contains(7));
}

TEST(SchliessRegister, UnbekannterTabGibtNurAufraeumen) {
  SchliessRegister r;
  r.eintraege.push_back(eintrag(AlleAnfrage{}, {}));  // no tab at all: carried out at once
  r.eintraege.push_back(eintrag(FensterAnfrage{"b"}, {tab(3, ZUSTAND_WARTET)}));
  EXPECT_EQ(seite_verlassen(r, 99, true), Aktionen{ausfuehren(0, AlleAnfrage{})});
  EXPECT_EQ(r.eintraege.size(), 1u);
  EXPECT_TRUE(seite_verlassen(r, 99, false).empty());
}

TEST(SchliessRegister, VergessenUndUnmoeglich) {
  // The only waiting tab's webview is gone; the others have left: the request goes ahead.
  SchliessRegister r;
  r.eintraege.push_back(eintrag(FENSTER_MAIN, {tab(1, ZUSTAND_VERLASSEN), tab(2, ZUSTAND_WARTET)}));
  r.zuletzt[2] = ZuletztEintrag{"https://erp.example/x", std::nullopt, 0};
  EXPECT_EQ(schliessen_vergessen(r, 2), Aktionen{ausfuehren(0, FENSTER_MAIN)});
  EXPECT_TRUE(r.leer());

  // The tab still shows its page but could not be sent to about:blank: its page was never
  // asked, so the window must not close; the tab that had left gets its page back.
  SchliessRegister r2;
  r2.eintraege.push_back(eintrag(FENSTER_MAIN, {tab(1, ZUSTAND_VERLASSEN), tab(2, ZUSTAND_WARTET)}));
  EXPECT_EQ(verlassen_unmoeglich(r2, 2), Aktionen{zurueck(1, "https://erp.example/seite/1")});
  EXPECT_TRUE(r2.leer());
}

TEST(SchliessRegister, ZeitlichVerlassenNachAufgabeBekommtSeiteZurueck) {
  // Tab 1 was refused and the entry given up while tab 2 still waited; the guard then let
  // tab 2 count as left (its navigation took too long). It must get its page back, once.
  SchliessRegister r;
  r.eintraege.push_back(eintrag(FENSTER_MAIN, {tab(1, ZUSTAND_ABGELEHNT), tab(2, ZUSTAND_WARTET)}));
  Aktionen a;
  schliessen_aufraeumen(r, a);
  EXPECT_TRUE(a.empty());
  ASSERT_TRUE(r.eintraege[0].aufgegeben);

  r.eintraege[0].tabs.at(2).zustand = ZUSTAND_VERLASSEN;
  schliessen_aufraeumen(r, a);
  EXPECT_EQ(a, Aktionen{zurueck(2, "https://erp.example/seite/2")});
  EXPECT_TRUE(r.leer());

  // A tab left through seite_verlassen in a given-up entry is sent back at once, not twice.
  SchliessRegister r2;
  r2.eintraege.push_back(eintrag(FENSTER_MAIN, {tab(1, ZUSTAND_ABGELEHNT), tab(2, ZUSTAND_WARTET),
                                                tab(3, ZUSTAND_WARTET)}));
  r2.eintraege[0].aufgegeben = true;
  EXPECT_EQ(seite_verlassen(r2, 2, true), Aktionen{zurueck(2, "https://erp.example/seite/2")});
  EXPECT_EQ(seite_verlassen(r2, 3, true), Aktionen{zurueck(3, "https://erp.example/seite/3")});
  EXPECT_TRUE(r2.leer());
}

}  // namespace
}  // namespace quorva::schliessen
