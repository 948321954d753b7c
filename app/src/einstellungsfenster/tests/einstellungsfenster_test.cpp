// The settings window against the platform double and a real shell state.
#include "einstellungsfenster/einstellungsfenster.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "fenster/fenster.hpp"
#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "testhilfe.hpp"

namespace quorva::einstellungsfenster {
namespace {

using plattform::Monitor;
using plattform::PlattformDouble;
using plattform::Rechteck;

TEST(Einstellungsfenster, HoeheFolgtDerArbeitsflaeche) {
  const struct {
    std::optional<double> arbeit;
    int hoehe;
  } faelle[] = {{1032, 860}, {908, 860}, {900, 852}, {568, 520}, {500, 520},
                {std::nullopt, 860}, {0, 860}, {-5, 860}, {std::numeric_limits<double>::quiet_NaN(), 860},
                {std::numeric_limits<double>::infinity(), 860}};
  for (const auto& f : faelle) EXPECT_EQ(fensterhoehe(f.arbeit), f.hoehe) << f.arbeit.value_or(-1);
}

TEST(Einstellungsfenster, PositionMittigUndInDerArbeitsflaeche) {
  constexpr int MAX = std::numeric_limits<int>::max();
  constexpr int MIN = std::numeric_limits<int>::min();
  const Rechteck bildschirm{0, 0, 1920, 1032};
  const struct {
    Rechteck bezug;
    int breite, hoehe;
    std::optional<Rechteck> arbeit;
    plattform::Punkt ecke;
  } faelle[] = {
      {{100, 100, 1280, 800}, 560, 860, bildschirm, {460, 70}},
      {{100, 100, 1280, 800}, 560, 860, std::nullopt, {460, 70}},
      // Halves truncate toward zero: (801 - 560) / 2 = 120, (300 - 861) / 2 = -280.
      {{0, 400, 801, 300}, 560, 861, std::nullopt, {120, 120}},
      // Pushed back inside at the right and bottom edges, and at the left and top.
      {{1700, 900, 400, 300}, 560, 860, bildschirm, {1360, 172}},
      {{-300, -200, 400, 300}, 560, 860, bildschirm, {0, 0}},
      // Larger than the work area: the lower bound wins.
      {{0, 0, 800, 600}, 560, 1200, Rechteck{0, 0, 1920, 1000}, {120, 0}},
      // A second monitor's work area to the left of the first.
      {{-1500, 50, 1280, 800}, 560, 860, Rechteck{-1920, 0, 1920, 1080}, {-1140, 20}},
      // Sums saturate at the 32-bit limits.
      {{MAX - 10, MAX - 10, MAX, MAX}, 0, 0, std::nullopt, {MAX, MAX}},
      {{MIN, MIN, 0, 0}, 100, 100, std::nullopt, {MIN, MIN}},
  };
  for (const auto& f : faelle) {
    const auto ecke = fensterposition(f.bezug, f.breite, f.hoehe, f.arbeit);
    EXPECT_EQ(ecke, f.ecke) << f.bezug.x << "," << f.bezug.y << " -> " << ecke.x << "," << ecke.y;
  }
}

TEST(Einstellungsfenster, SeitenadresseMitBereich) {
  EXPECT_EQ(seitenadresse("fr", std::nullopt, true).href(), "quorva://lokal/einstellungen.html?lang=fr");
  EXPECT_EQ(seitenadresse("de", "drucker", true).href(), "quorva://lokal/einstellungen.html?lang=de&bereich=drucker");
  // Without the print helper there is no printer section to start in.
  EXPECT_EQ(seitenadresse("de", "drucker", false).href(), "quorva://lokal/einstellungen.html?lang=de");
  EXPECT_EQ(seitenadresse("de", "updates", false).href(), "quorva://lokal/einstellungen.html?lang=de&bereich=updates");
  EXPECT_EQ(seitenadresse("de", "systeme", true).href(), "quorva://lokal/einstellungen.html?lang=de");
}

struct Aufbau {
  huelle::Testordner ordner;
  PlattformDouble p;
  fenster::Anwendung app;
  int beendet = 0;
  std::vector<std::string> eingerichtet;

  explicit Aufbau(bool mit_helfer = true, std::optional<std::string> server = "http://127.0.0.1:9") {
    einstellungen::Einstellungen e;
    e.server = server;
    app.plattform = &p;
    app.post = p.posthandle();
    app.huelle = huelle::test_huelle(ordner.pfad(), std::move(e));
    std::optional<std::filesystem::path> helfer;
    if (mit_helfer) helfer = ordner.pfad() / "quorva-druck";
    app.druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", helfer);
    auto schritte = std::make_shared<fenster::Schritte>();
    schritte->beenden = [this] { ++beendet; };
    schritte->webview_einrichten = [this](const std::string& label, fenster::Webviewart art) {
      if (art == fenster::Webviewart::einstellungen) eingerichtet.push_back(label);
    };
    app.schritte = schritte;
    p.monitore_setzen({Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1032}, 1, true}});
    p.fensterereignisse_setzen([this](const plattform::Fensterereignis& ereignis) {
      fenster::fensterereignis(app, ereignis);
      einstellungen_ereignis(app, ereignis);
    });
  }

  void erp_fenster(const std::string& label, Rechteck platz) {
    ASSERT_TRUE(fenster::erp_fenster_mit_tab(app, label, false));
    p.fenster_platz_setzen(label, platz);
    ASSERT_TRUE(p.fenster_zeigen(label));
    huelle::aktives_fenster_setzen(*app.huelle, label);
  }

  std::size_t zaehlen(const std::string& eintrag) {
    const auto liste = p.protokoll();
    return static_cast<std::size_t>(std::count(liste.begin(), liste.end(), eintrag));
  }

  std::optional<huelle::WebviewZuordnung> besitzer() {
    return huelle::zuordnung_lesen(*app.huelle, std::string(LABEL));
  }
};

TEST(Einstellungsfenster, OeffnetBeimAufruferUndBringtEsDannNurNachVorn) {
  Aufbau a;
  a.erp_fenster("main", {100, 100, 1280, 800});
  a.erp_fenster("erp-2", {600, 150, 1280, 800});
  a.p.fenster_minimieren("main");

  einstellungen_oeffnen(a.app, "main", std::nullopt);
  const auto f = a.p.fenster("einstellungen");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->sichtbar);
  EXPECT_TRUE(f->optionen.dekoriert);
  EXPECT_TRUE(f->optionen.nur_schliessen);
  EXPECT_EQ(f->optionen.besitzer, "main");
  EXPECT_EQ(f->optionen.titel, "Quorva Suite – Einstellungen");
  EXPECT_EQ(f->optionen.min_breite, 440);
  EXPECT_EQ(f->optionen.min_hoehe, 520);
  EXPECT_EQ(f->optionen.hintergrund, HINTERGRUND_HELL);
  // 1032 logical pixels of work area leave 984: the height stays at its 860.
  EXPECT_EQ(f->platz, (Rechteck{460, 70, 560, 860}));
  EXPECT_FALSE(a.p.fenster("main")->minimiert);
  const auto w = a.p.webview("einstellungen");
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->optionen.init_skripte.empty());
  EXPECT_EQ(w->optionen.fenster, "einstellungen");
  EXPECT_TRUE(std::holds_alternative<huelle::EinstellungenZuordnung>(a.besitzer().value()));

  // The page is loaded from the event loop, as the shell put it there.
  a.p.abarbeiten();
  EXPECT_EQ(a.zaehlen("webview_laden einstellungen quorva://lokal/einstellungen.html?lang=de"), 1u);
  EXPECT_EQ(a.eingerichtet, std::vector<std::string>{"einstellungen"});
  {
    auto z = a.app.huelle->zustand_sperren();
    EXPECT_EQ(z->lokale_seiten.at("einstellungen").href(), "quorva://lokal/einstellungen.html?lang=de");
  }

  // Again, from the other window and for the printers: only brought forward, nothing reloaded.
  einstellungen_oeffnen(a.app, "erp-2", "drucker");
  einstellungen_oeffnen(a.app, "erp-2", "updates");
  a.p.abarbeiten();
  EXPECT_EQ(a.zaehlen("fenster_erstellen einstellungen"), 1u);
  EXPECT_EQ(a.zaehlen("fenster_nach_vorn einstellungen"), 3u);
  EXPECT_EQ(a.zaehlen("skript_ausfuehren einstellungen " + std::string(UPDATES_SKRIPT)), 1u);
  EXPECT_EQ(a.zaehlen("webview_laden einstellungen quorva://lokal/einstellungen.html?lang=de"), 1u);
  EXPECT_EQ(a.p.fenster("einstellungen")->platz, (Rechteck{460, 70, 560, 860}));

  // Closing it as the window manager does forgets it and leaves the shell running.
  einstellungen_schliessen(a.p);
  a.p.abarbeiten();
  EXPECT_FALSE(a.p.fenster("einstellungen"));
  EXPECT_FALSE(a.besitzer());
  {
    auto z = a.app.huelle->zustand_sperren();
    EXPECT_FALSE(z->lokale_seiten.contains("einstellungen"));
  }
  EXPECT_TRUE(a.p.fenster("main"));
  EXPECT_EQ(a.beendet, 0);
  EXPECT_TRUE(a.p.verwaiste_aufrufe().empty());

  // Opened again afterwards at the updates section: a new window, the section in its address.
  einstellungen_oeffnen(a.app, "erp-2", "updates");
  a.p.abarbeiten();
  EXPECT_EQ(a.zaehlen("fenster_erstellen einstellungen"), 2u);
  EXPECT_EQ(a.p.fenster("einstellungen")->optionen.besitzer, "erp-2");
  EXPECT_EQ(a.zaehlen("webview_laden einstellungen quorva://lokal/einstellungen.html?lang=de&bereich=updates"), 1u);
}

TEST(Einstellungsfenster, DunklerBesitzerUndKleinerMonitor) {
  Aufbau a(false);
  a.p.monitore_setzen({Monitor{{0, 0, 1280, 900}, {0, 0, 1280, 900}, 1, true}});
  a.p.dunkel_setzen(true);
  a.erp_fenster("main", {0, 0, 1280, 900});
  einstellungen_oeffnen(a.app, "", "drucker");
  const auto f = a.p.fenster("einstellungen");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->optionen.hintergrund, HINTERGRUND_DUNKEL);
  EXPECT_EQ(a.p.webview("einstellungen")->optionen.hintergrund, HINTERGRUND_DUNKEL);
  EXPECT_EQ(f->platz, (Rechteck{360, 24, 560, 852}));
  a.p.abarbeiten();
  // No print helper: the printers section cannot be the first one.
  EXPECT_EQ(a.zaehlen("webview_laden einstellungen quorva://lokal/einstellungen.html?lang=de"), 1u);

  // With a window manager's frame the outer rectangle is centred and kept inside: the frame's
  // corner 11 px below the top, the client area 20 px further down.
  einstellungen_schliessen(a.p);
  a.p.abarbeiten();
  a.p.rahmen_setzen(plattform::Rahmen{1, 1, 20, 5});
  einstellungen_oeffnen(a.app, "main", std::nullopt);
  ASSERT_TRUE(a.p.fenster("einstellungen"));
  EXPECT_EQ(a.p.fenster("einstellungen")->platz, (Rechteck{359, 11, 560, 852}));
}

TEST(Einstellungsfenster, OhneErpFensterHellUnbesessenOhneVerschiebung) {
  Aufbau a;
  einstellungen_oeffnen(a.app, "", std::nullopt);
  const auto f = a.p.fenster("einstellungen");
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->optionen.besitzer);
  EXPECT_EQ(f->optionen.hintergrund, HINTERGRUND_HELL);
  EXPECT_EQ(f->platz, (Rechteck{0, 0, 560, 860}));
  EXPECT_EQ(a.zaehlen("fenster_platz_setzen einstellungen 0,0 560x860"), 0u);
}

TEST(Einstellungsfenster, MitDemBesitzerZerstoertUndVergessen) {
  Aufbau a;
  a.erp_fenster("main", {100, 100, 1280, 800});
  a.erp_fenster("erp-2", {600, 150, 1280, 800});
  einstellungen_oeffnen(a.app, "erp-2", std::nullopt);
  a.p.fenster_schliessen("erp-2");
  a.p.abarbeiten();
  EXPECT_FALSE(a.p.fenster("einstellungen"));
  EXPECT_FALSE(a.besitzer());
  EXPECT_EQ(a.beendet, 0);
}

TEST(Einstellungsfenster, FehlschlaegeWerdenProtokolliert) {
  for (const std::string operation : {"webview_erstellen", "fenster_erstellen", "fenster_zeigen"}) {
    Aufbau a;
    a.erp_fenster("main", {100, 100, 1280, 800});
    a.p.fehlschlagen(operation);
    einstellungen_oeffnen(a.app, "main", std::nullopt);
    a.p.abarbeiten();
    const auto log = huelle::lesen(a.ordner.pfad() / "protokoll.log");
    EXPECT_NE(log.find("fehler einstellungen " + operation + " fehlgeschlagen"), std::string::npos) << log;
    // Nothing is loaded, and a window without its webview does not stay behind.
    EXPECT_EQ(a.zaehlen("webview_laden einstellungen quorva://lokal/einstellungen.html?lang=de"), 0u) << operation;
    if (operation == "webview_erstellen") {
      EXPECT_FALSE(a.p.fenster("einstellungen"));
    }
  }
}

TEST(Einstellungsfenster, OhneProduktivadresseDieErststartseiteImAktivenTab) {
  Aufbau a(true, std::nullopt);
  // The built-in addresses stand in for missing settings; take them out to reach the branch.
  {
    auto z = a.app.huelle->zustand_sperren();
    z->server.reset();
    z->testserver.reset();
  }
  a.erp_fenster("main", {100, 100, 1280, 800});
  einstellungen_oeffnen(a.app, "main", std::nullopt);
  a.p.abarbeiten();
  const std::string erst = "webview_laden tab-1 quorva://lokal/einstellungen.html?lang=de&modus=erst";
  EXPECT_EQ(a.zaehlen(erst), 1u);
  EXPECT_FALSE(a.p.fenster("einstellungen"));
  // Asked again while the first-start page is there: not loaded a second time.
  einstellungen_oeffnen(a.app, "main", std::nullopt);
  a.p.abarbeiten();
  EXPECT_EQ(a.zaehlen(erst), 1u);
}

}  // namespace
}  // namespace quorva::einstellungsfenster
