// The frame-script actions against the platform double and a real shell state: who may send
// them, the gesture and login-page rules, and what each one changes or opens.
#include "rahmen/aktionen.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "rahmen/verteilen.hpp"
#include "testhilfe.hpp"

namespace quorva::rahmen {
namespace {

using plattform::PlattformDouble;

constexpr const char* SERVER = "http://127.0.0.1:9";
constexpr const char* TESTSERVER = "http://127.0.0.2:9";

einstellungen::Einstellungen beide_systeme() {
  einstellungen::Einstellungen e;
  e.server = SERVER;
  e.testserver = TESTSERVER;
  e.testAnbieten = true;
  return e;
}

struct Aufbau {
  huelle::Testordner ordner;
  PlattformDouble p;
  fenster::Anwendung app;
  int leiste = 0;
  std::vector<std::string> bereit;
  std::vector<std::string> einstellungen;

  explicit Aufbau(einstellungen::Einstellungen e = beide_systeme(), bool druckhelfer = false) {
    app.plattform = &p;
    app.post = p.posthandle();
    app.huelle = huelle::test_huelle(ordner.pfad(), std::move(e));
    app.druck = std::make_shared<huelle::Druck>(
        ordner.pfad() / "druck",
        druckhelfer ? std::optional(ordner.pfad() / "quorva-druck") : std::nullopt);
    auto schritte = std::make_shared<fenster::Schritte>();
    schritte->leiste_aktualisieren = [this](const std::string&) { ++leiste; };
    schritte->vorladen_bereit = [this](const std::string& webview) { bereit.push_back(webview); };
    schritte->einstellungen_oeffnen = [this](const std::string& f, const std::optional<std::string>& bereich) {
      einstellungen.push_back(f + " " + bereich.value_or("-"));
    };
    app.schritte = schritte;
    auto tab = fenster::erp_fenster_mit_tab(app, "main", false);
    EXPECT_TRUE(tab) << tab.fehler();
    p.webview_laden("tab-1", std::string(SERVER) + "/app");
  }

  void senden(const std::string& adresse, bool geste = false, const std::string& webview = "tab-1") {
    fensternachricht_ausfuehren(app, webview, adresse, geste);
  }

  // Lets the posted work run (worker threads post it) for a moment.
  void abwarten() {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < ende) {
      p.abarbeiten();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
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

  std::string protokoll() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }
  std::string anmeldung() { return huelle::lesen(ordner.pfad() / "anmeldung.json"); }
  std::vector<std::string> skripte_in(const std::string& webview) {
    std::vector<std::string> liste;
    const std::string anfang = "skript_ausfuehren " + webview + " ";
    for (const auto& z : p.protokoll())
      if (z.rfind(anfang, 0) == 0) liste.push_back(z.substr(anfang.size()));
    return liste;
  }
  huelle::Tabeintrag tab(std::uint32_t id) {
    auto z = app.huelle->zustand_sperren();
    return z->tabs.at(id);
  }
  std::size_t tabs_in(const std::string& fenster) {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    return it == z->fenster.end() ? 0 : it->second.tabliste.ids.size();
  }
  // A further background tab of a system in the window (also of a system without an address).
  std::string weiterer_tab(const std::string& fenster, bool test) {
    std::uint32_t id = 0;
    {
      auto z = app.huelle->zustand_sperren();
      id = z->naechster_tab++;
    }
    auto label = fenster::tab_anlegen(app, fenster, id, false, test);
    EXPECT_TRUE(label) << label.fehler();
    return label.wert();
  }
};

TEST(Rahmenaktionen, GestenmaskeUndAnmeldeseite) {
  const auto lesen = [](const std::string& a) {
    return *fensterrahmen::fensternachricht_lesen(*url::parsen("quorva-fenster:" + a));
  };
  struct Fall {
    const char* aktion;
    bool geste;
    bool anmeldung;
  };
  const std::vector<Fall> faelle{
      {"minimieren", false, false}, {"maximieren", false, false}, {"schliessen", false, false},
      {"neu?wahl=tab", true, true}, {"tab?ziel=http%3A%2F%2Fa.example%2F", true, true},
      {"fenster?ziel=http%3A%2F%2Fa.example%2F", true, true}, {"kopf", false, false}, {"farben", false, false},
      {"drucker", true, false}, {"anmeldung?an=1", false, false}, {"thema?t=dark&s=", false, false},
      {"email?wert=a%40b.example", true, false}, {"bereit", false, false}, {"update", true, false},
  };
  ASSERT_EQ(faelle.size(), fensterrahmen::AKTIONEN.size());
  for (const auto& f : faelle) {
    const auto n = lesen(f.aktion);
    EXPECT_EQ(braucht_geste(n), f.geste) << f.aktion;
    EXPECT_EQ(auf_anmeldeseite_gesperrt(n), f.anmeldung) << f.aktion;
  }
}

TEST(Rahmenaktionen, GleicherUrsprungVergleichtDieAdresseDesGewaehltenSystems) {
  const systeme::Systeme s{SERVER, TESTSERVER, true};
  const auto u = [](const char* t) { return url::parsen(t); };
  EXPECT_TRUE(gleicher_ursprung(u("http://127.0.0.1:9/x?y#z"), s, false));
  EXPECT_FALSE(gleicher_ursprung(u("http://127.0.0.1:9/x"), s, true));
  EXPECT_TRUE(gleicher_ursprung(u("http://127.0.0.2:9/"), s, true));
  EXPECT_FALSE(gleicher_ursprung(u("https://127.0.0.1:9/"), s, false));
  EXPECT_FALSE(gleicher_ursprung(std::nullopt, s, false));
  EXPECT_FALSE(gleicher_ursprung(u("http://127.0.0.2:9/"), systeme::Systeme{SERVER, std::nullopt, false}, true));
}

TEST(Rahmenaktionen, AbgelehntesAendertNichtsUndWirdProtokolliert) {
  struct Fall {
    const char* webview;
    const char* adresse;
    bool geste;
    const char* zeile;  // the log line's message after "gesperrt "
  };
  const std::vector<Fall> faelle{
      {"leiste-main", "quorva-fenster:minimieren", true, "quorva-fenster:"},
      {"fenster-3", "quorva-fenster:neu?wahl=tab", true, "quorva-fenster:"},
      {"einstellungen", "quorva-fenster:kopf", false, "quorva-fenster:"},
      {"tab-1", "quorva-fenster:unbekannt", true, "quorva-fenster:"},
      {"tab-1", "quorva-fenster:kopf?h=%23ZZZZZZ&s=%23ffffff", false, "quorva-fenster:"},
      {"tab-1", "quorva-fenster:update", false, "quorva-fenster: ohne-benutzeraktion"},
      {"tab-1", "quorva-fenster:neu?wahl=tab", false, "quorva-fenster: ohne-benutzeraktion"},
      {"tab-1", "quorva-fenster:email?wert=a%40b.example", false, "quorva-fenster: ohne-benutzeraktion"},
      {"tab-1", "quorva-fenster:tab?ziel=https%3A%2F%2Fandere.example%2Fx%3Fgeheim", true,
       "https://andere.example/x"},
      {"tab-1", "quorva-fenster:fenster?ziel=http%3A%2F%2F127.0.0.2%3A9%2F", true, "http://127.0.0.2:9/"},
      {"tab-1", "quorva-fenster:drucker", true, "quorva-fenster:"},  // no print helper
  };
  for (const auto& f : faelle) {
    Aufbau a;
    {
      auto z = a.app.huelle->zustand_sperren();
      z->labels["leiste-main"] = huelle::LeisteZuordnung{"main"};
      z->labels["einstellungen"] = huelle::EinstellungenZuordnung{};
    }
    const auto vorher = a.p.protokoll().size();
    a.senden(f.adresse, f.geste, f.webview);
    a.abwarten();
    EXPECT_NE(a.protokoll().find(std::string("gesperrt ") + f.zeile + "\n"), std::string::npos)
        << f.webview << " " << f.adresse << "\n" << a.protokoll();
    EXPECT_EQ(a.p.protokoll().size(), vorher) << f.adresse;
    EXPECT_EQ(a.leiste, 0) << f.adresse;
    EXPECT_TRUE(a.einstellungen.empty()) << f.adresse;
  }
  // An address of another scheme is none of this handler's business.
  Aufbau a;
  a.senden("https://127.0.0.1:9/neu", true);
  EXPECT_EQ(a.protokoll(), "");
}

TEST(Rahmenaktionen, AufDerAnmeldeseiteNurDieFormularmeldungen) {
  Aufbau a;
  a.senden("quorva-fenster:anmeldung?an=1");
  EXPECT_TRUE(a.tab(1).anmeldung);
  for (const char* aktion : {"neu?wahl=tab", "tab?ziel=http%3A%2F%2F127.0.0.1%3A9%2Fb", "fenster?ziel=http%3A%2F%2F127.0.0.1%3A9%2Fb"})
    a.senden(std::string("quorva-fenster:") + aktion, true);
  a.abwarten();
  EXPECT_EQ(a.tabs_in("main"), 1u);
  EXPECT_FALSE(a.p.fenster("erp-2"));
  std::size_t n = 0;
  for (auto pos = a.protokoll().find("gesperrt quorva-fenster: anmeldung\n"); pos != std::string::npos;
       pos = a.protokoll().find("gesperrt quorva-fenster: anmeldung\n", pos + 1))
    ++n;
  EXPECT_EQ(n, 3u) << a.protokoll();
  // The login form's address and the theme are taken.
  a.senden("quorva-fenster:email?wert=Jemand%40Firma.example", true);
  a.senden("quorva-fenster:thema?t=dark&s=&laden=1");
  EXPECT_NE(a.anmeldung().find("Jemand@Firma.example"), std::string::npos) << a.anmeldung();
  EXPECT_NE(a.anmeldung().find("\"dark\""), std::string::npos) << a.anmeldung();
  // A new document of the tab clears the flag again.
  fenster::navigation_gestartet(a.app, "tab-1");
  EXPECT_FALSE(a.tab(1).anmeldung);
}

TEST(Rahmenaktionen, LinksOeffnenHintergrundtabUndFenster) {
  Aufbau a;
  a.senden("quorva-fenster:tab?ziel=http%3A%2F%2F127.0.0.1%3A9%2Fbeleg%3Fnr%3D7", true);
  ASSERT_TRUE(a.warten_bis([&] { return a.tabs_in("main") == 2; }));
  {
    auto z = a.app.huelle->zustand_sperren();
    EXPECT_EQ(z->fenster.at("main").tabliste.aktiv, 1u);  // the current tab stays active
  }
  EXPECT_EQ(a.p.webview("tab-2")->adresse, "http://127.0.0.1:9/beleg?nr=7");
  EXPECT_FALSE(a.tab(2).test);

  a.senden("quorva-fenster:fenster?ziel=http%3A%2F%2F127.0.0.1%3A9%2Fliste", true);
  ASSERT_TRUE(a.warten_bis([&] { return a.tabs_in("erp-2") == 1; }));
  EXPECT_EQ(a.p.webview("tab-3")->adresse, "http://127.0.0.1:9/liste");
  EXPECT_TRUE(a.p.fenster("erp-2")->sichtbar);
}

TEST(Rahmenaktionen, NeuAusDemMenue) {
  Aufbau a;
  a.senden("quorva-fenster:neu?wahl=tab", true);
  ASSERT_TRUE(a.warten_bis([&] { return a.tabs_in("main") == 2; }));
  {
    auto z = a.app.huelle->zustand_sperren();
    EXPECT_EQ(z->fenster.at("main").tabliste.aktiv, 2u);
  }
  EXPECT_EQ(a.p.webview("tab-2")->adresse, std::string(SERVER) + "/");

  // The other system from a tab of the test system: a new window of production.
  const auto testtab = a.weiterer_tab("main", true);
  a.senden("quorva-fenster:neu?wahl=anderes", true, testtab);
  ASSERT_TRUE(a.warten_bis([&] { return a.tabs_in("erp-2") == 1; }));
  EXPECT_EQ(a.p.webview("tab-4")->adresse, std::string(SERVER) + "/");
  EXPECT_FALSE(a.tab(4).test);

  // Without a test system on offer the other system is refused.
  auto e = beide_systeme();
  e.testAnbieten = false;
  Aufbau ohne(e);
  ohne.senden("quorva-fenster:neu?wahl=anderes", true);
  ohne.abwarten();
  EXPECT_FALSE(ohne.p.fenster("erp-2"));
  EXPECT_NE(ohne.protokoll().find("gesperrt quorva-fenster: neu anderes\n"), std::string::npos);
}

TEST(Rahmenaktionen, FensterknoepfeWirkenAufDasFensterDesTabs) {
  Aufbau a;
  a.senden("quorva-fenster:minimieren");
  ASSERT_TRUE(a.warten_bis([&] { return a.p.fenster("main")->minimiert; }));
  a.senden("quorva-fenster:maximieren");
  ASSERT_TRUE(a.warten_bis([&] { return a.p.fenster("main")->maximiert; }));
  a.senden("quorva-fenster:schliessen");
  ASSERT_TRUE(a.warten_bis([&] {
    for (const auto& z : a.p.protokoll())
      if (z == "fenster_schliessen_anfragen main") return true;
    return false;
  }));
}

TEST(Rahmenaktionen, ErsteFarbmeldungFrischtDieLeisteAufGleicheNicht) {
  Aufbau a;
  a.senden("quorva-fenster:kopf");
  EXPECT_EQ(a.leiste, 1);
  EXPECT_TRUE(a.tab(1).farben_gemeldet);
  a.senden("quorva-fenster:kopf");
  a.senden("quorva-fenster:farben");
  EXPECT_EQ(a.leiste, 1);
  a.senden("quorva-fenster:kopf?h=%23123456&s=%23fafafa");
  EXPECT_EQ(a.leiste, 2);
  EXPECT_EQ(a.tab(1).kopf, (tabs::Kopffarben{"#123456", "#fafafa"}));
  a.senden("quorva-fenster:kopf?h=%23123456&s=%23fafafa");
  EXPECT_EQ(a.leiste, 2);
  a.senden("quorva-fenster:farben?d=1&bg=%23101010&accent=%232a78d6");
  EXPECT_EQ(a.leiste, 3);
  const auto erp = a.tab(1).erp;
  ASSERT_TRUE(erp);
  EXPECT_TRUE(erp->dunkel);
  EXPECT_EQ(erp->farben, (std::map<std::string, std::string>{{"accent", "#2a78d6"}, {"bg", "#101010"}}));
  a.senden("quorva-fenster:farben?d=1&accent=%232a78d6&bg=%23101010");
  EXPECT_EQ(a.leiste, 3);
  a.senden("quorva-fenster:farben?d=0&accent=%232a78d6&bg=%23101010");
  EXPECT_EQ(a.leiste, 4);
  a.senden("quorva-fenster:farben");
  EXPECT_EQ(a.leiste, 5);
  EXPECT_FALSE(a.tab(1).erp);
}

TEST(Rahmenaktionen, ThemaGehtAnDieAnderenTabsDesSystems) {
  Aufbau a;
  const auto zweiter = a.weiterer_tab("main", false);
  const auto test = a.weiterer_tab("main", true);
  // The theme at load is only remembered.
  a.senden("quorva-fenster:thema?t=dark&s=&laden=1");
  EXPECT_NE(a.anmeldung().find("\"dark\""), std::string::npos) << a.anmeldung();
  a.abwarten();
  EXPECT_TRUE(a.skripte_in(zweiter).empty());

  a.senden("quorva-fenster:thema?t=dark&s=ocean");
  ASSERT_TRUE(a.warten_bis([&] { return a.protokoll().find(" thema ") != std::string::npos; }));
  EXPECT_NE(a.protokoll().find(std::string(" thema ") + SERVER + " dark 1\n"), std::string::npos) << a.protokoll();
  ASSERT_EQ(a.skripte_in(zweiter).size(), 1u);
  EXPECT_NE(a.skripte_in(zweiter)[0].find("ocean"), std::string::npos);
  EXPECT_TRUE(a.skripte_in("tab-1").empty());
  EXPECT_TRUE(a.skripte_in(test).empty());

  // Unchanged: nothing pushed, nothing logged.
  a.senden("quorva-fenster:thema?t=dark&s=ocean");
  a.abwarten();
  EXPECT_EQ(a.skripte_in(zweiter).size(), 1u);

  // A system without an address keeps nothing.
  auto e = beide_systeme();
  e.testserver.reset();
  e.testAnbieten = false;
  Aufbau ohne(e);
  const auto tab = ohne.weiterer_tab("main", true);
  ohne.senden("quorva-fenster:thema?t=light&s=", false, tab);
  ohne.senden("quorva-fenster:email?wert=a%40b.example", true, tab);
  EXPECT_EQ(ohne.anmeldung().find("a@b.example"), std::string::npos);
  EXPECT_NE(ohne.protokoll().find("gesperrt quorva-fenster:\n"), std::string::npos);
}

TEST(Rahmenaktionen, NeueEmailGehtAnAlleTabsDesSystems) {
  Aufbau a;
  const auto zweiter = a.weiterer_tab("main", false);
  const auto test = a.weiterer_tab("main", true);
  a.senden("quorva-fenster:email?wert=neu%40firma.example", true);
  ASSERT_TRUE(a.warten_bis([&] { return a.skripte_in(zweiter).size() == 1; }));
  ASSERT_TRUE(a.warten_bis([&] { return a.skripte_in("tab-1").size() == 1; }));
  EXPECT_NE(a.skripte_in("tab-1")[0].find("neu@firma.example"), std::string::npos);
  EXPECT_NE(a.anmeldung().find("neu@firma.example"), std::string::npos);
  EXPECT_TRUE(a.skripte_in(test).empty());
  // Already the newest: nothing changes, nothing is pushed.
  a.senden("quorva-fenster:email?wert=neu%40firma.example", true);
  a.abwarten();
  EXPECT_EQ(a.skripte_in("tab-1").size(), 1u);
}

TEST(Rahmenaktionen, ThemaWeitergebenNimmtDieTabsDerFensterlisten) {
  huelle::Hauptzustand z;
  z.server = SERVER;
  z.testserver = TESTSERVER;
  z.fenster["main"].tabliste.ids = {10, 2};
  z.fenster["erp-2"].tabliste.ids = {3};
  z.tabs[10] = {};
  z.tabs[2] = {};
  z.tabs[3].test = true;
  z.tabs[4] = {};  // not in a window's list (preloaded)
  EXPECT_EQ(thema_weitergeben(z, SERVER), (std::vector<std::string>{"tab-10", "tab-2"}));
  EXPECT_EQ(thema_weitergeben(z, TESTSERVER), (std::vector<std::string>{"tab-3"}));
  EXPECT_TRUE(thema_weitergeben(z, std::string(SERVER) + "/").empty());
}

TEST(Rahmenaktionen, BereitUndEinstellungswuensche) {
  Aufbau a(beide_systeme(), true);
  // Only a preloaded tab that shows its own system's page swaps in: not one that is not
  // preloaded, nor one still at its first document or at a page of another origin.
  a.senden("quorva-fenster:bereit");
  {
    auto z = a.app.huelle->zustand_sperren();
    z->vorgeladen["tab-1"] = huelle::Vorladung{"main", "tab-9"};
  }
  a.senden("quorva-fenster:bereit");
  a.abwarten();
  EXPECT_TRUE(a.bereit.empty());
  huelle::vorgeladen_seite(*a.app.huelle, "tab-1", true);
  a.senden("quorva-fenster:bereit");
  ASSERT_TRUE(a.warten_bis([&] { return !a.bereit.empty(); }));
  EXPECT_EQ(a.bereit, (std::vector<std::string>{"tab-1"}));

  a.senden("quorva-fenster:drucker", true);
  a.senden("quorva-fenster:update", true);
  ASSERT_TRUE(a.warten_bis([&] { return a.einstellungen.size() == 2; }));
  std::sort(a.einstellungen.begin(), a.einstellungen.end());
  EXPECT_EQ(a.einstellungen, (std::vector<std::string>{"main drucker", "main updates"}));
  // The page the view shows asks, not the target the engine names: after "stay" in a leave
  // prompt it still names about:blank, and a pending navigation names its target early.
  a.p.ziel_nennen("tab-1", "about:blank");
  a.senden("quorva-fenster:drucker", true);
  ASSERT_TRUE(a.warten_bis([&] { return a.einstellungen.size() == 3; })) << a.protokoll();
  a.p.dokument_zeigen("tab-1", "https://fremd.test/");
  a.p.ziel_nennen("tab-1", std::string(SERVER) + "/app");
  a.senden("quorva-fenster:drucker", true);
  a.abwarten();
  EXPECT_EQ(a.einstellungen.size(), 3u);
  EXPECT_NE(a.protokoll().find("gesperrt quorva-fenster:\n"), std::string::npos);
  // From a page of another origin the printer settings stay closed.
  a.p.webview_laden("tab-1", "quorva://lokal/auswahl.html");
  a.senden("quorva-fenster:drucker", true);
  a.abwarten();
  EXPECT_EQ(a.einstellungen.size(), 3u);
  EXPECT_NE(a.protokoll().find("gesperrt quorva-fenster:\n"), std::string::npos);
}

}  // namespace
}  // namespace quorva::rahmen
