// The close coordination: requests, the leave-page navigations, the probes and timers driven
// by the sweeper, and the executor's closes.
#include "aufbau.hpp"

namespace quorva::schliessen {
namespace {

const std::string SEITE = std::string(SERVER) + "/seite";

TEST(Koordination, OhneServerseitenSchliesstDasFensterSofort) {
  Aufbau a;
  a.fenster("main", {"quorva://lokal/auswahl.html"});
  a.fenster("erp-2", {"quorva://lokal/fehler.html", "about:blank"});
  schliessen_koordinieren(a.app, FensterAnfrage{"erp-2"});
  EXPECT_FALSE(a.p.fenster("erp-2"));
  EXPECT_TRUE(a.p.fenster("main"));
  EXPECT_EQ(a.zaehlen("webview_laden tab-2 about:blank"), 0u);
  EXPECT_TRUE(a.warten_bis([&] { return a.register_leer() && !waechter_laeuft; }));
}

TEST(Koordination, ServerseiteVerlaesstIhreSeiteBevorDerTabSchliesst) {
  Aufbau a;
  a.fenster("main", {SEITE, SEITE + "2"});
  schliessen_anfordern(a.app, "main", 2);
  EXPECT_EQ(a.zaehlen("webview_laden tab-2 about:blank"), 1u);
  // A second request for the same tab while the first is pending does nothing.
  schliessen_anfordern(a.app, "main", 2);
  EXPECT_EQ(a.zaehlen("webview_laden tab-2 about:blank"), 1u);
  EXPECT_TRUE(a.p.webview("tab-2"));
  a.verlassen(2, true);
  EXPECT_FALSE(a.p.webview("tab-2"));
  EXPECT_EQ(a.tabs("main"), (std::vector<std::uint32_t>{1}));
  EXPECT_FALSE(huelle::zuordnung_lesen(*a.app.huelle, "tab-2"));
  EXPECT_TRUE(a.p.fenster("main"));
  EXPECT_TRUE(a.verwaist().empty());
}

TEST(Koordination, EineSeiteDieBleibtSagtDieAnfrageAbUndDieAnderenBekommenIhreSeiteZurueck) {
  Aufbau a;
  a.fenster("main", {SEITE});
  a.fenster("erp-2", {SEITE + "a", SEITE + "b"});
  schliessen_koordinieren(a.app, FensterAnfrage{"erp-2"});
  EXPECT_EQ(a.zaehlen("webview_laden tab-2 about:blank"), 1u);
  EXPECT_EQ(a.zaehlen("webview_laden tab-3 about:blank"), 1u);
  a.verlassen(2, true);
  // tab-3's page answers the probe and never starts leaving: it stayed.
  ASSERT_TRUE(a.warten_bis([&] { return a.zaehlen("skript_ausfuehren tab-3 0") == 1; }));
  ASSERT_TRUE(a.warten_bis([&] { return a.zaehlen("webview_laden tab-2 " + SEITE + "a") == 1; }));
  EXPECT_TRUE(a.p.fenster("erp-2"));
  EXPECT_EQ(a.tabs("erp-2"), (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(a.zaehlen("webview_laden tab-3 " + SEITE + "b"), 1u) << "the page that stayed is not loaded again";
}

TEST(Koordination, EinSpaeterGeoeffneterTabWirdGefragtStattMitgeschlossen) {
  Aufbau a;
  a.fenster("main", {SEITE});
  a.fenster("erp-2", {SEITE + "a"});
  schliessen_koordinieren(a.app, FensterAnfrage{"erp-2"});
  fenster::tab_oeffnen(a.app, "erp-2", std::nullopt, false, false);
  a.p.webview_laden("tab-3", SEITE + "neu");
  a.verlassen(2, true);
  // The window stays and the new tab is asked to leave its page too.
  EXPECT_TRUE(a.p.fenster("erp-2"));
  EXPECT_EQ(a.zaehlen("webview_laden tab-3 about:blank"), 1u);
  a.verlassen(3, true);
  EXPECT_FALSE(a.p.fenster("erp-2"));
  EXPECT_TRUE(a.p.fenster("main"));
}

TEST(Koordination, DasSchliessenAllerFensterNimmtDieFensteranfrageMitUndBeendetEinmal) {
  Aufbau a;
  a.fenster("main", {SEITE});
  a.fenster("erp-2", {SEITE + "a"});
  schliessen_koordinieren(a.app, FensterAnfrage{"erp-2"});
  schliessen_koordinieren(a.app, AlleAnfrage{});
  // The window's waiting tab moved into the quit: it is not sent away a second time.
  EXPECT_EQ(a.zaehlen("webview_laden tab-2 about:blank"), 1u);
  EXPECT_EQ(a.zaehlen("webview_laden tab-1 about:blank"), 1u);
  a.verlassen(1, true);
  EXPECT_FALSE(beenden::begonnen);
  a.verlassen(2, true);
  EXPECT_TRUE(beenden::begonnen);
  // The quit hides every window and ends the loop after the logout of the configured server.
  EXPECT_FALSE(a.p.fenster("main")->sichtbar);
  EXPECT_FALSE(a.p.fenster("erp-2")->sichtbar);
  ASSERT_TRUE(a.warten_bis([&] { return a.zaehlen("beenden") == 1; }));
  beenden::beenden_ablauf(a.app);
  a.p.abarbeiten();
  EXPECT_EQ(a.zaehlen("beenden"), 1u);
  EXPECT_EQ(a.zaehlen("cookies_lesen " + std::string(SERVER) + "/"), 1u);
}

TEST(Koordination, EinTabOhneWebviewHaeltNichtsAuf) {
  Aufbau a;
  a.fenster("main", {SEITE});
  a.fenster("erp-2", {SEITE + "a", SEITE + "b"});
  schliessen_koordinieren(a.app, FensterAnfrage{"erp-2"});
  a.verlassen(2, true);
  a.p.webview_schliessen("tab-3");
  // The probe finds no webview: the tab is forgotten and the window closes.
  ASSERT_TRUE(a.warten_bis([&] { return !a.p.fenster("erp-2"); }));
  EXPECT_TRUE(a.p.fenster("main"));
}

// What a tab shows is its committed document. After "stay" the engine goes on naming the
// about:blank it was not let to reach; however long after (no record of the stay is left), the
// next close finds the page and asks it again, and a tab that only names a server address it
// has not reached (its page is still about:blank) has nothing to ask.
TEST(Koordination, WasEinTabZeigtIstSeinDokumentNichtDasGenannteZiel) {
  Aufbau a;
  a.fenster("main", {SEITE});
  a.fenster("erp-2", {"about:blank"});
  a.p.ziel_nennen("tab-1", "about:blank");
  a.p.ziel_nennen("tab-2", SEITE);
  {
    auto r = a.app.huelle->schliessen_sperren();
    ASSERT_TRUE(r->leer());
  }
  schliessen_koordinieren(a.app, FensterAnfrage{"main"});
  EXPECT_EQ(a.zaehlen("webview_laden tab-1 about:blank"), 1u);
  EXPECT_TRUE(a.p.fenster("main")) << "closed without asking its page";
  const auto geladen = a.zaehlen("webview_laden tab-2 about:blank");
  schliessen_koordinieren(a.app, FensterAnfrage{"erp-2"});
  EXPECT_FALSE(a.p.fenster("erp-2"));
  EXPECT_EQ(a.zaehlen("webview_laden tab-2 about:blank"), geladen);
}

}  // namespace
}  // namespace quorva::schliessen
