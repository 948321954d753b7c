// The tab bar's webview and the window steps of its commands, against the platform double and
// a real shell state.
#include "leiste/leiste.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "testhilfe.hpp"

namespace quorva::leiste {
namespace {

constexpr const char* SERVER = "http://127.0.0.1:9";

struct Aufbau {
  huelle::Testordner ordner;
  plattform::PlattformDouble p;
  fenster::Anwendung app;
  std::shared_ptr<fenster::Schritte> schritte = std::make_shared<fenster::Schritte>();
  std::vector<std::string> geschlossen;

  explicit Aufbau(bool devtools = false) {
    einstellungen::Einstellungen e;
    e.server = SERVER;
    app.plattform = &p;
    app.post = p.posthandle();
    huelle::HuelleWerte w;
    w.datenordner = ordner.pfad();
    w.einstellungen = std::move(e);
    w.devtools = devtools;
    app.huelle = std::make_shared<huelle::Huelle>(std::move(w));
    app.druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", std::nullopt);
    schritte->leiste_anlegen = [this](const std::string& f) { leiste_anlegen(app, f); };
    app.schritte = schritte;
    EXPECT_TRUE(fenster::erp_fenster_mit_tab(app, "main", false));
  }
  // Pumps posted work until the condition holds; false after 20 s.
  template <class F>
  bool warten_bis(F bedingung) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!bedingung()) {
      if (std::chrono::steady_clock::now() > ende) return false;
      p.abarbeiten();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  huelle::Fenstereintrag eintrag(const std::string& f) {
    auto z = app.huelle->zustand_sperren();
    return z->fenster.at(f);
  }
  std::string log() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }
};

TEST(Leiste, DerZweiteTabLegtDieLeisteEinmalAnUndLaedtTabsHtml) {
  Aufbau a;
  EXPECT_FALSE(a.p.webview("leiste-main"));
  fenster::tab_oeffnen(a.app, "main", std::nullopt, true, false);
  const auto w = a.p.webview("leiste-main");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->optionen.fenster, "main");
  EXPECT_EQ(w->optionen.platz, (plattform::Rechteck{0, 0, 0, 0}));
  EXPECT_TRUE(w->optionen.init_skripte.empty());
  EXPECT_FALSE(w->optionen.user_agent);
  EXPECT_FALSE(w->optionen.fokussiert);
  EXPECT_FALSE(w->optionen.fenster_oeffnen);
  EXPECT_FALSE(w->optionen.kontextmenue);
  EXPECT_FALSE(w->optionen.devtools);
  EXPECT_EQ(w->optionen.hintergrund, LEISTE_HELL);
  EXPECT_EQ(a.eintrag("main").leiste_label, "leiste-main");
  EXPECT_EQ(huelle::zuordnung_lesen(*a.app.huelle, "leiste-main"),
            huelle::WebviewZuordnung(huelle::LeisteZuordnung{"main"}));
  // The page is allowed in this webview and loaded from a worker.
  EXPECT_TRUE(a.warten_bis([&] { return a.p.webview("leiste-main")->adresse == "quorva://lokal/tabs.html?lang=de"; }));
  {
    auto z = a.app.huelle->zustand_sperren();
    EXPECT_EQ(z->lokale_seiten.at("leiste-main").href(), "quorva://lokal/tabs.html?lang=de");
  }
  fenster::tab_oeffnen(a.app, "main", std::nullopt, false, false);
  const auto aufrufe = a.p.protokoll();
  EXPECT_EQ(std::count_if(aufrufe.begin(), aufrufe.end(),
                          [](const std::string& s) { return s.starts_with("webview_erstellen leiste-"); }),
            1);
}

TEST(Leiste, DunklesThemaUndEntwicklerwerkzeugeBestimmenHintergrundUndMenue) {
  Aufbau a(true);
  huelle::thema_setzen(*a.app.huelle, SERVER, anmeldung::Thema::dark, std::nullopt);
  const auto o = leiste_webview_bauen(a.app, "main");
  EXPECT_EQ(o.label, "leiste-main");
  EXPECT_EQ(o.hintergrund, LEISTE_DUNKEL);
  EXPECT_TRUE(o.devtools);
  EXPECT_TRUE(o.kontextmenue);
}

TEST(Leiste, EineLeisteDieNichtEntstehtWirdProtokolliertUndBeimNaechstenTabErneutVersucht) {
  Aufbau a;
  a.p.fehlschlagen("webview_erstellen");
  leiste_anlegen(a.app, "main");
  EXPECT_NE(a.log().find("fehler tab-leiste "), std::string::npos);
  EXPECT_FALSE(a.eintrag("main").leiste_label);
  EXPECT_FALSE(huelle::zuordnung_lesen(*a.app.huelle, "leiste-main"));
}

TEST(Leistenschritte, NeuerTabNurAusseralbDerStartseiteUndSchliessenUeberDieKoordination) {
  Aufbau a;
  Leistenschritte l(a.app);
  // The first tab shows the system choice page: no new tab from there.
  a.p.webview_laden("tab-1", "quorva://lokal/auswahl.html?lang=de");
  l.tab_neu("main");
  EXPECT_EQ(a.eintrag("main").tabliste.ids.size(), 1u);
  a.p.webview_laden("tab-1", std::string(SERVER) + "/");
  l.tab_neu("main");
  EXPECT_EQ(a.eintrag("main").tabliste, (tabs::TabListe{{1, 2}, 2}));

  // Without the close coordination the tab goes at once and the window is laid out.
  l.tab_schliessen("main", 2);
  EXPECT_EQ(a.eintrag("main").tabliste, (tabs::TabListe{{1}, 1}));
  EXPECT_FALSE(a.p.webview("tab-2"));
  EXPECT_FALSE(huelle::zuordnung_lesen(*a.app.huelle, "tab-2"));
  l.tab_schliessen("main", 7);  // not a tab of main
  EXPECT_EQ(a.eintrag("main").tabliste.ids.size(), 1u);

  std::vector<std::string> angefragt;
  a.schritte->tab_schliessen = [&](const std::string& f, std::uint32_t id) {
    angefragt.push_back(f + " " + std::to_string(id));
  };
  l.tab_schliessen("main", 1);
  EXPECT_EQ(angefragt, std::vector<std::string>{"main 1"});
  EXPECT_TRUE(a.p.webview("tab-1"));
  EXPECT_TRUE(a.p.verwaiste_aufrufe().empty());
}

TEST(Leistenschritte, FensterknoepfeGebenDenFokusDemAktivenTabZurueck) {
  // The bar had the focus from the click; the window action follows the focus on the page.
  struct Fall {
    befehle::Leistenaktion aktion;
    const char* anfrage;  // the window request it ends in
  };
  for (const auto& f : {Fall{befehle::Leistenaktion::minimieren, "fenster_minimieren main"},
                        Fall{befehle::Leistenaktion::maximieren, "fenster_maximieren main ja"},
                        Fall{befehle::Leistenaktion::schliessen, "fenster_schliessen_anfragen main"}}) {
    SCOPED_TRACE(f.anfrage);
    Aufbau a;
    fenster::tab_oeffnen(a.app, "main", std::nullopt, false, false);
    fenster::tab_oeffnen(a.app, "main", std::nullopt, false, false);
    fenster::tab_aktivieren(a.app, "main", 2);
    a.p.webview_fokussieren("leiste-main");
    Leistenschritte l(a.app);
    l.fensteraktion("main", f.aktion);
    const auto stelle = [&](const std::string& aufruf) {
      const auto aufrufe = a.p.protokoll();
      const auto it = std::find(aufrufe.rbegin(), aufrufe.rend(), aufruf);
      return it == aufrufe.rend() ? -1 : static_cast<int>(aufrufe.rend() - it);
    };
    ASSERT_TRUE(a.warten_bis([&] { return stelle(f.anfrage) >= 0; }));
    EXPECT_GT(stelle("webview_fokussieren tab-2"), stelle("webview_fokussieren leiste-main"));
    EXPECT_LT(stelle("webview_fokussieren tab-2"), stelle(f.anfrage));
  }
}

}  // namespace
}  // namespace quorva::leiste
