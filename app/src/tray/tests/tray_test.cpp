// The notification item, its menu and the about box on the platform double with a real shell
// state.
#include "tray/tray.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fenster/fenster.hpp"
#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "sprache/tabelle.hpp"
#include "testhilfe.hpp"

namespace quorva::tray {
namespace {

using plattform::PlattformDouble;

std::vector<std::string> zeilen(const std::string& text) {
  std::vector<std::string> z;
  std::size_t anfang = 0;
  for (std::size_t i; (i = text.find('\n', anfang)) != std::string::npos; anfang = i + 1) z.push_back(text.substr(anfang, i - anfang));
  z.push_back(text.substr(anfang));
  return z;
}

Ueberwerte voll() {
  Ueberwerte w;
  w.variante = "Buero";
  w.version = "1.2.3";
  w.kennung = "abc";
  w.engine = "WebKitGTK 2.50.6";
  w.server = "https://erp.example";
  w.testserver = "https://test.example";
  w.fenster_ms = 120;
  w.seite_ms = 900;
  w.update = {update::Ueberzeile::Art::aktuell, "2026-12-16 10:05"};
  w.datenordner = "/home/u/.local/share/de.quorva.buero";
  w.helfer = "/opt/quorva/druck/quorva-druck";
  return w;
}

TEST(Ueberbox, AlleZeilen) {
  EXPECT_EQ(zeilen(ueber_text("en", voll())),
            (std::vector<std::string>{
                "Variant: Buero",
                "Version: 1.2.3",
                "Installation: abc",
                "Engine: WebKitGTK 2.50.6",
                "Production system: https://erp.example",
                "Test system: https://test.example",
                "Last start: window after 120 ms, page loaded after 900 ms",
                "Up to date (last checked 2026-12-16 10:05).",
                "Measurements: /home/u/.local/share/de.quorva.buero/startup.log",
                sprache::text_holen("en", "ueber.druck_lizenzen", {{"pfad", "/opt/quorva/druck/lizenzen"}}),
            }));
}

TEST(Ueberbox, FehlendeWerteUndUpdatezeilen) {
  using Art = update::Ueberzeile::Art;
  struct Fall {
    const char* name;
    void (*aendern)(Ueberwerte&);
    std::size_t anzahl;
    std::size_t zeile;
    std::string erwartet;
  };
  const Fall faelle[] = {
      {"ohne Druckhelfer neun Zeilen", [](Ueberwerte& w) { w.helfer.reset(); }, 9, 8,
       "Measurements: /home/u/.local/share/de.quorva.buero/startup.log"},
      {"Seite noch nicht geladen", [](Ueberwerte& w) { w.seite_ms.reset(); }, 10, 6, "Last start: page not loaded yet"},
      {"kein Produktivsystem", [](Ueberwerte& w) { w.server.reset(); }, 10, 4, "Server: not set up yet"},
      {"kein Testsystem", [](Ueberwerte& w) { w.testserver.reset(); }, 9, 5,
       "Last start: window after 120 ms, page loaded after 900 ms"},
      {"aus", [](Ueberwerte& w) { w.update = {Art::aus, ""}; }, 10, 7,
       "Automatic updates are only available in the installed app."},
      {"nie", [](Ueberwerte& w) { w.update = {Art::nie, ""}; }, 10, 7, "Not checked for updates yet."},
      {"bereit", [](Ueberwerte& w) { w.update = {Art::bereit, "1.3.0"}; }, 10, 7,
       "Update 1.3.0 has been downloaded and will be installed when you exit."},
      {"installiert", [](Ueberwerte& w) { w.update = {Art::installiert, "1.3.0"}; }, 10, 7,
       sprache::text_holen("en", "ueber.update.installiert", {{"version", "1.3.0"}})},
  };
  for (const auto& f : faelle) {
    auto w = voll();
    f.aendern(w);
    const auto z = zeilen(ueber_text("en", w));
    ASSERT_EQ(z.size(), f.anzahl) << f.name;
    EXPECT_EQ(z[f.zeile], f.erwartet) << f.name;
  }
}

TEST(Traymenue, EintraegeTitelUndBild) {
  const auto o = tray_optionen("en");
  EXPECT_EQ(o.id, "quorva");
  EXPECT_EQ(o.titel, "Quorva Suite (Buero)");
  EXPECT_EQ(o.mittelklick, "anzeigen");
  std::vector<std::string> ids, texte;
  for (const auto& e : o.menue) {
    ids.push_back(e.id);
    texte.push_back(e.text);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"anzeigen", "neu_laden", "einstellungen", "updates", "ueber", "", "beenden"}));
  EXPECT_EQ(texte, (std::vector<std::string>{"Show window", "Reload", "Settings …", "Check for updates …",
                                             "About Quorva Suite Desktop …", "", "Quit"}));
  ASSERT_GT(o.bild.size(), 8u);
  EXPECT_EQ(o.bild.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

struct Aufbau {
  huelle::Testordner ordner;
  PlattformDouble p;
  fenster::Anwendung app;
  std::vector<std::pair<std::string, std::optional<std::string>>> einstellungen;
  int alle_schliessen = 0;

  explicit Aufbau(bool mit_schritten = true) {
    einstellungen::Einstellungen e;
    e.server = "http://127.0.0.1:9";
    app.plattform = &p;
    app.post = p.posthandle();
    app.huelle = huelle::test_huelle(ordner.pfad(), std::move(e));
    app.druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", std::nullopt);
    auto schritte = std::make_shared<fenster::Schritte>();
    if (mit_schritten) {
      schritte->einstellungen_oeffnen = [this](const std::string& f, const std::optional<std::string>& b) {
        einstellungen.emplace_back(f, b);
      };
      schritte->alle_schliessen = [this] { ++alle_schliessen; };
    }
    app.schritte = schritte;
    EXPECT_TRUE(tray_einrichten(app));
  }
  bool im_protokoll(const std::string& eintrag) {
    for (const auto& e : p.protokoll())
      if (e == eintrag) return true;
    return false;
  }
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
};

TEST(Traymenue, UeberEinmalUndBesitzer) {
  Aufbau a;
  ASSERT_TRUE(fenster::erp_fenster_mit_tab(a.app, "main", false));
  ASSERT_TRUE(a.p.fenster_zeigen("main"));
  huelle::aktives_fenster_setzen(*a.app.huelle, "main");
  a.p.tray_waehlen("ueber");
  a.p.tray_waehlen("ueber");
  ASSERT_EQ(a.p.hinweise().size(), 1u);
  EXPECT_EQ(a.p.hinweise()[0].first, sprache::text_holen(a.app.huelle->sprache, "ueber.titel"));
  EXPECT_TRUE(a.im_protokoll("hinweis_zeigen main " + a.p.hinweise()[0].first));
  // Closed, the next choice opens a new one; with main hidden it owns no window.
  a.p.hinweis_schliessen(0);
  a.p.fenster_verbergen("main");
  a.p.tray_waehlen("ueber");
  ASSERT_EQ(a.p.hinweise().size(), 1u);
  EXPECT_TRUE(a.im_protokoll("hinweis_zeigen - " + a.p.hinweise()[0].first));
  a.p.hinweis_schliessen(0);
}

TEST(Traymenue, AnzeigenNeuLadenEinstellungenUpdatesBeenden) {
  Aufbau a;
  // Without an ERP window the show and reload entries do nothing.
  a.p.tray_waehlen("neu_laden");
  a.p.tray_waehlen("anzeigen");
  for (const auto& e : a.p.protokoll()) {
    EXPECT_EQ(e.find("webview_neu_laden"), std::string::npos) << e;
    EXPECT_EQ(e.find("fenster_nach_vorn"), std::string::npos) << e;
  }
  ASSERT_TRUE(fenster::erp_fenster_mit_tab(a.app, "main", false));
  huelle::aktives_fenster_setzen(*a.app.huelle, "main");
  a.p.tray_waehlen("neu_laden");
  EXPECT_TRUE(a.im_protokoll("fenster_nach_vorn main"));
  EXPECT_TRUE(a.im_protokoll("webview_neu_laden tab-1"));
  a.p.tray_waehlen("einstellungen");
  ASSERT_TRUE(a.warten_bis([&] { return a.einstellungen.size() == 1; }));
  EXPECT_EQ(a.einstellungen[0], (std::pair<std::string, std::optional<std::string>>{"main", std::nullopt}));
  a.p.tray_waehlen("updates");
  ASSERT_TRUE(a.warten_bis([&] { return a.einstellungen.size() == 2; }));
  EXPECT_EQ(a.einstellungen[1], (std::pair<std::string, std::optional<std::string>>{"main", "updates"}));
  a.p.tray_waehlen("beenden");
  ASSERT_TRUE(a.warten_bis([&] { return a.alle_schliessen == 1; }));
  a.p.tray_waehlen("unbekannt");
  EXPECT_TRUE(a.p.verwaiste_aufrufe().empty());
}

TEST(Traymenue, BeendenOhneSchliessschrittBeendetDieSchleife) {
  Aufbau a(false);
  a.p.tray_waehlen("beenden");
  EXPECT_TRUE(a.warten_bis([&] { return a.im_protokoll("beenden"); }));
}

TEST(Traymenue, FehlschlagIstEinFehlertext) {
  huelle::Testordner ordner;
  PlattformDouble p;
  p.fehlschlagen("tray_erstellen");
  fenster::Anwendung app;
  app.plattform = &p;
  app.post = p.posthandle();
  app.huelle = huelle::test_huelle(ordner.pfad());
  const auto gebaut = tray_einrichten(app);
  ASSERT_FALSE(gebaut);
  EXPECT_EQ(gebaut.fehler(), "kein StatusNotifierWatcher");
  EXPECT_FALSE(p.tray());
}

}  // namespace
}  // namespace quorva::tray
