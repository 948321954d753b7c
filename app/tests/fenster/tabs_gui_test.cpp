// ERP windows and tabs on the real platform with the real shell state, against the fake ERP
// server: tabs opened and refused, a live tab moved into another window, close requests, and
// the quit when the last window is gone. Driven from outside with xdotool where a user would
// act.

#include "schalentest.hpp"

using namespace quorva;
using probe::ausfuehren;
using probe::warte_bis;
using probe::xdotool;

namespace {

using TabsTest = probe::Schalentest;

TEST_F(TabsTest, ZweiTabsUndDerEinundzwanzigsteWirdAbgelehnt) {
  erp_fenster("main", server->http("/"), {100, 100, 1280, 800});
  ASSERT_TRUE(warte_bis([&] { return eintrag("main").fenstertitel == "Start"; })) << "the window follows the title";
  // What the X server shows (GTK sends the title with its next flush of the loop).
  EXPECT_TRUE(warte_bis([&] { return !ausfuehren({"xdotool", "search", "--name", "^Start$"}).empty(); }, 30));

  fenster::tab_oeffnen(app, "main", url::parsen(server->http("/zaehler.html")), false, false);
  EXPECT_EQ(eintrag("main").tabliste, (tabs::TabListe{{1, 2}, 1})) << "the background tab keeps the active one";
  ASSERT_TRUE(warte_bis([&] { return zahl("tab-2", "window.zaehler") > 0; }));
  EXPECT_EQ(eintrag("main").fenstertitel, "Start");

  for (int i = 3; i <= 20; ++i) fenster::tab_oeffnen(app, "main", std::nullopt, i == 20, false);
  EXPECT_EQ(eintrag("main").tabliste.ids.size(), 20u);
  EXPECT_EQ(naechster_tab(), 21u);
  fenster::tab_oeffnen(app, "main", std::nullopt, true, false);
  EXPECT_EQ(eintrag("main").tabliste.ids.size(), 20u);
  EXPECT_EQ(naechster_tab(), 21u) << "the refused tab took no id";
  EXPECT_FALSE(p->webview_adresse("tab-21"));
}

TEST_F(TabsTest, VerlegterTabLebtWeiterMaltUndRuftAlsNeuesFenster) {
  erp_fenster("main", server->http("/zaehler.html"), {100, 100, 1280, 800});
  fenster::tab_oeffnen(app, "main", url::parsen(server->http("/")), false, false);
  ASSERT_TRUE(warte_bis([&] { return zahl("tab-1", "window.zaehler") > 0; }));
  // The user types into the field of tab-1.
  xdotool({{"mousemove", "320", "240"}, {"click", "1"}, {"type", "Hallo Welt"}});
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "document.getElementById('feld').value") == "\"Hallo Welt\""; }, 30));

  erp_fenster("erp-2", server->http("/"), {600, 200, 1280, 800});
  probe::pumpen(0.5);
  const int vorher = zahl("tab-1", "window.zaehler");
  ASSERT_TRUE(fenster::tab_verlegen(app, 1, "main", "erp-2"));
  EXPECT_EQ(eintrag("erp-2").tabliste, (tabs::TabListe{{3, 1}, 1}));
  EXPECT_EQ(eintrag("main").tabliste, (tabs::TabListe{{2}, 2}));
  EXPECT_EQ(p->fenster_der_webview("tab-1"), "erp-2");

  // Its page lives on: the counter went on, the typed text is there.
  ASSERT_TRUE(warte_bis([&] { return zahl("tab-1", "window.zaehler") > vorher + 5; }, 30));
  EXPECT_EQ(skript("tab-1", "document.getElementById('feld').value"), "\"Hallo Welt\"");
  EXPECT_EQ(skript("tab-1", "document.visibilityState"), "\"visible\"");

  // It paints in erp-2.
  std::filesystem::create_directories(ARTEFAKTE);
  const auto bild = std::filesystem::path(ARTEFAKTE) / "tab-verlegt.png";
  std::optional<plattform::PErgebnis<void>> fertig;
  p->schnappschuss("tab-1", bild, [&](plattform::PErgebnis<void> e) { fertig = std::move(e); });
  ASSERT_TRUE(warte_bis([&] { return fertig.has_value(); }));
  ASSERT_TRUE(fertig->ok()) << fertig->fehler().text;

  // It takes a click at its place in erp-2.
  xdotool({{"mousemove", "700", "440"}, {"click", "1"}});
  ASSERT_TRUE(warte_bis([&] { return zahl("tab-1", "window.klicks || 0") == 1; }, 30));

  // Its next bridge call names erp-2.
  skript("tab-1", "quorvaAufruf('quorva_info', {}).then(() => { window.r = 'ja'; }, f => { window.r = f; }); 0");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "window.r") == "\"ja\""; }, 30)) << skript("tab-1", "window.r");
  EXPECT_EQ(aufrufe, std::vector<std::string>{"quorva_info tab-1 erp-2"});
}

TEST_F(TabsTest, SchliessanfrageNurFuerErpFensterGehaltenUndDasLetzteBeendetEinmal) {
  erp_fenster("main", server->http("/"), {100, 100, 1280, 800});
  erp_fenster("erp-2", server->http("/"), {600, 200, 1280, 800});
  fenster::tab_oeffnen(app, "erp-2", std::nullopt, false, false);
  fenster::tab_oeffnen(app, "erp-2", std::nullopt, true, false);
  // Another window of the shell, not an ERP window: it closes when asked.
  plattform::Fensteroptionen andere;
  andere.label = "fenster-1";
  andere.titel = "Popup";
  andere.platz = plattform::Rechteck{50, 50, 400, 300};
  ASSERT_TRUE(p->fenster_erstellen(andere).ok());
  ASSERT_TRUE(p->fenster_zeigen("fenster-1").ok());

  schliessen_erlaubt = false;
  p->fenster_schliessen_anfragen("fenster-1");
  p->fenster_schliessen_anfragen("main");
  ASSERT_TRUE(warte_bis([&] { return !angefragt.empty() && !p->fenster_existiert("fenster-1"); }, 30));
  probe::pumpen(0.3);
  EXPECT_EQ(angefragt, std::vector<std::string>{"main"});
  EXPECT_TRUE(p->fenster_existiert("main")) << "held for the shell";

  // erp-2 goes with its three webviews; then main, the last one: the quit runs once.
  p->fenster_schliessen("erp-2");
  probe::pumpen(0.3);
  {
    auto z = app.huelle->zustand_sperren();
    EXPECT_EQ(z->fenster.size(), 1u);
    EXPECT_EQ(z->labels.size(), 1u);
  }
  EXPECT_EQ(beendet, 0);
  schliessen_erlaubt = true;
  p->fenster_schliessen_anfragen("main");
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_existiert("main"); }, 30));
  probe::pumpen(0.3);
  EXPECT_EQ(beendet, 1);
}

}  // namespace
