#include "schliessen/ablauf.hpp"

#include <gtest/gtest.h>

namespace quorva::schliessen {
namespace {

SchliessAktion aktion(std::uint32_t art, std::uint32_t tab) { return {art, tab, {}}; }

Tabangabe server(std::uint32_t id, bool sichtbar = false, std::string fenster = "main") {
  return {std::move(fenster), "https://erp.example/" + std::to_string(id), id, true, sichtbar};
}
Tabangabe lokal(std::uint32_t id) { return {"main", "quorva://lokal/start.html", id, false, false}; }

const SchliessAnfrage MAIN = FensterAnfrage{"main"};

TEST(SchliessenEintragen, OhneServerseitenSofort) {
  SchliessRegister r;
  EXPECT_EQ(schliessen_eintragen(r, MAIN, {lokal(1), lokal(2)}, 0),
            (Aktionen{{AKTION_AUSFUEHREN, 0, MAIN}}));
  EXPECT_TRUE(r.leer());
  // A window that no longer exists contributes no tabs and closes at once as well.
  EXPECT_EQ(schliessen_eintragen(r, FensterAnfrage{"weg"}, {}, 0),
            (Aktionen{{AKTION_AUSFUEHREN, 0, FensterAnfrage{"weg"}}}));
}

TEST(SchliessenEintragen, ServerseitenVerlassenErst) {
  SchliessRegister r;
  r.zuletzt[1] = ZuletztEintrag{"https://erp.example/alt", std::nullopt, 0};
  EXPECT_EQ(schliessen_eintragen(r, MAIN, {server(1), lokal(2), server(3), server(3)}, 50),
            (Aktionen{aktion(AKTION_VERLASSEN, 1), aktion(AKTION_VERLASSEN, 3)}));
  ASSERT_EQ(r.eintraege.size(), 1u);
  EXPECT_TRUE(r.zuletzt.empty());
  const auto& tabs = r.eintraege[0].tabs;
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs.at(1).zustand, ZUSTAND_WARTET);
  EXPECT_EQ(tabs.at(1).anfragezeit, 50u);
  EXPECT_EQ(tabs.at(2).zustand, ZUSTAND_RUHT);
  EXPECT_TRUE(schliessen_wartet(r.eintraege, 3));

  // A second request for the same window, or for one of its tabs, does nothing.
  const SchliessRegister vorher = r;
  EXPECT_TRUE(schliessen_eintragen(r, MAIN, {server(1)}, 60).empty());
  EXPECT_TRUE(schliessen_eintragen(r, TabAnfrage{"main", 1}, {server(1)}, 60).empty());
  EXPECT_EQ(r, vorher);
}

TEST(SchliessenEintragen, AufgenommeneAnfrageBehaeltZeitenUndRueckweg) {
  SchliessRegister r;
  (void)schliessen_eintragen(r, MAIN, {server(1), server(2)}, 0);
  (void)schliessen_eintragen(r, FensterAnfrage{"b"}, {server(5, false, "b")}, 0);
  (void)schliessen_eintragen(r, FensterAnfrage{"c"}, {server(6, false, "c")}, 0);
  EXPECT_TRUE(seite_verlassen(r, 1, true).empty());  // tab 1 shows about:blank now

  // Quit absorbs the pending window requests; tab 1 no longer shows a server page.
  const Tabangabe leer{"main", "about:blank", 1, false, false};
  EXPECT_EQ(schliessen_eintragen(r, AlleAnfrage{},
                                 {leer, server(2), server(5, false, "b"), server(6, false, "c"), server(9)},
                                 300),
            (Aktionen{aktion(AKTION_VERLASSEN, 9)}));
  ASSERT_EQ(r.eintraege.size(), 1u);
  const auto& tabs = r.eintraege[0].tabs;
  EXPECT_EQ(tabs.at(1).zustand, ZUSTAND_VERLASSEN);
  EXPECT_EQ(tabs.at(1).adresse, "https://erp.example/1");
  EXPECT_EQ(tabs.at(2).anfragezeit, 0u);  // its times keep running
  EXPECT_EQ(tabs.at(9).anfragezeit, 300u);

  // Tab 2 stays: the quit is called off, and tab 1 gets its page back instead of staying blank.
  EXPECT_EQ(seite_verlassen(r, 2, false),
            (Aktionen{{AKTION_ZURUECK, 1, std::string("https://erp.example/1")}}));
  EXPECT_EQ(seite_verlassen(r, 5, true),
            (Aktionen{{AKTION_ZURUECK, 5, std::string("https://erp.example/5")}}));
  EXPECT_EQ(schliessen_vergessen(r, 6), Aktionen{});
  EXPECT_EQ(seite_verlassen(r, 9, true),
            (Aktionen{{AKTION_ZURUECK, 9, std::string("https://erp.example/9")}}));
  EXPECT_TRUE(r.leer());
}

TEST(SchliessenEintragen, AufgegebeneAnfrageWirdMitAufgenommen) {
  // A window request already called off, still waiting for tab 2; tab 1 was sent back.
  SchliessRegister r;
  (void)schliessen_eintragen(r, MAIN, {server(1), server(2), server(3)}, 0);
  (void)seite_verlassen(r, 1, true);
  EXPECT_EQ(seite_verlassen(r, 3, false),
            (Aktionen{{AKTION_ZURUECK, 1, std::string("https://erp.example/1")}}));
  // The quit asks tabs 1 and 3 again (they show their pages), and takes tab 2 along.
  EXPECT_EQ(schliessen_eintragen(r, AlleAnfrage{}, {server(1), server(2), server(3)}, 700),
            (Aktionen{aktion(AKTION_VERLASSEN, 1), aktion(AKTION_VERLASSEN, 3)}));
  ASSERT_EQ(r.eintraege.size(), 1u);
  EXPECT_FALSE(r.eintraege[0].aufgegeben);
  EXPECT_EQ(r.eintraege[0].tabs.at(2).anfragezeit, 0u);
  EXPECT_EQ(r.eintraege[0].tabs.at(1).anfragezeit, 700u);
  (void)seite_verlassen(r, 1, true);
  (void)seite_verlassen(r, 2, true);
  EXPECT_EQ(seite_verlassen(r, 3, true), (Aktionen{{AKTION_AUSFUEHREN, 0, AlleAnfrage{}}}));
}

TEST(SchliessenZeitschritt, ProbenUndAktivierung) {
  SchliessRegister r;
  const SchliessAnfrage alle = AlleAnfrage{};
  (void)schliessen_eintragen(r, alle, {server(1, true), server(2), server(3), server(4, false, "b")}, 1000);
  EXPECT_TRUE(schliessen_zeitschritt(r, 1399).empty());
  EXPECT_EQ(schliessen_zeitschritt(r, 1400), (Aktionen{aktion(AKTION_PROBE, 1), aktion(AKTION_PROBE, 2),
                                                       aktion(AKTION_PROBE, 3), aktion(AKTION_PROBE, 4)}));
  EXPECT_TRUE(schliessen_zeitschritt(r, 2199).empty());
  // Tab 1 is shown and blocked by its prompt: no background tab is brought forward.
  EXPECT_TRUE(schliessen_zeitschritt(r, 2200).empty());

  // The user leaves tab 1; the first blocked background tab comes forward, one per pass.
  schliessen_beantwortet(r, 1, 2300);
  navigation_vermerken(r, 1, 2310);
  EXPECT_EQ(schliessen_zeitschritt(r, 2400), Aktionen{aktion(AKTION_AKTIVIEREN, 2)});
  EXPECT_TRUE(r.eintraege[0].tabs.at(2).sichtbar);
  EXPECT_FALSE(r.eintraege[0].tabs.at(1).sichtbar);
  EXPECT_TRUE(schliessen_zeitschritt(r, 2500).empty());  // tab 2 now blocks the others
  (void)seite_verlassen(r, 1, true);
  (void)seite_verlassen(r, 2, true);
  EXPECT_EQ(schliessen_zeitschritt(r, 2600), Aktionen{aktion(AKTION_AKTIVIEREN, 3)});
  (void)seite_verlassen(r, 3, true);
  EXPECT_EQ(schliessen_zeitschritt(r, 2700), Aktionen{aktion(AKTION_AKTIVIEREN, 4)});
  EXPECT_TRUE(r.eintraege[0].tabs.at(3).sichtbar);  // another window: untouched
  EXPECT_EQ(seite_verlassen(r, 4, true), (Aktionen{{AKTION_AUSFUEHREN, 0, alle}}));
}

TEST(SchliessenZeitschritt, Zeitgrenzen) {
  SchliessRegister r;
  (void)schliessen_eintragen(r, MAIN, {server(1, true), server(2), server(3)}, 0);
  (void)schliessen_zeitschritt(r, 400);
  navigation_vermerken(r, 1, 420);  // not recorded before an answer
  EXPECT_FALSE(r.eintraege[0].tabs.at(1).navigation);
  schliessen_beantwortet(r, 1, 450);
  schliessen_beantwortet(r, 1, 455);  // no probe pending any more: the first answer counts
  navigation_vermerken(r, 1, 460);    // tab 1 leaves, its navigation never completes
  navigation_vermerken(r, 1, 470);
  schliessen_beantwortet(r, 2, 500);  // tab 2 answers and stays silently
  schliessen_beantwortet(r, 3, 600);
  navigation_vermerken(r, 3, 700);
  EXPECT_TRUE(seite_verlassen(r, 3, true).empty());
  EXPECT_EQ(r.eintraege[0].tabs.at(1).antwort, 450u);
  EXPECT_EQ(r.eintraege[0].tabs.at(1).navigation, 460u);

  EXPECT_TRUE(schliessen_zeitschritt(r, 999).empty());
  EXPECT_EQ(schliessen_zeitschritt(r, 1000),
            (Aktionen{{AKTION_ZURUECK, 3, std::string("https://erp.example/3")}}));
  ASSERT_TRUE(r.zuletzt.contains(2));
  EXPECT_EQ(r.zuletzt.at(2), (ZuletztEintrag{"https://erp.example/2", std::nullopt, 1000}));

  EXPECT_TRUE(schliessen_zeitschritt(r, 5459).empty());
  // Tab 1 counts as left only now, after its request was called off: it gets its page back.
  EXPECT_EQ(schliessen_zeitschritt(r, 5460),
            (Aktionen{{AKTION_ZURUECK, 1, std::string("https://erp.example/1")}}));
  EXPECT_TRUE(r.eintraege.empty());

  (void)schliessen_zeitschritt(r, 60999);
  EXPECT_TRUE(r.zuletzt.contains(2));
  (void)schliessen_zeitschritt(r, 61000);
  EXPECT_TRUE(r.leer());
}

// A given-up tab is kept for the register's time: a minute unless it is set otherwise.
TEST(SchliessenZeitschritt, AufgegebeneTabsBleibenDieZeitDesRegisters) {
  for (const std::uint64_t dauer : {ZULETZT_MS, std::uint64_t{5000}}) {
    SchliessRegister r;
    if (dauer != ZULETZT_MS) r.zuletzt_ms = dauer;
    r.zuletzt[4] = ZuletztEintrag{"https://erp.example/4", std::nullopt, 1000};
    schliessen_zeitschritt(r, 1000 + dauer - 1);
    EXPECT_TRUE(r.zuletzt.contains(4)) << dauer;
    schliessen_zeitschritt(r, 1000 + dauer);
    EXPECT_TRUE(r.leer()) << dauer;
  }
  EXPECT_EQ(ZULETZT_MS, 60000u);
}

TEST(SchliessenZeitschritt, AufgegebeneTabanfrageSchliesstSpaeterDoch) {
  SchliessRegister r;
  const SchliessAnfrage anfrage = TabAnfrage{"main", 5};
  (void)schliessen_eintragen(r, anfrage, {server(5, true)}, 0);
  (void)schliessen_zeitschritt(r, 400);
  schliessen_beantwortet(r, 5, 410);
  EXPECT_TRUE(schliessen_zeitschritt(r, 910).empty());
  EXPECT_TRUE(r.eintraege.empty());
  ASSERT_TRUE(r.zuletzt.contains(5));
  EXPECT_EQ(r.zuletzt.at(5).anfrage, anfrage);
  EXPECT_FALSE(schliessen_wartet(r.eintraege, 5));
  EXPECT_EQ(seite_verlassen(r, 5, true), (Aktionen{{AKTION_AUSFUEHREN, 5, anfrage}}));
  EXPECT_TRUE(r.leer());
}

}  // namespace
}  // namespace quorva::schliessen
