// The real program under Xvfb against fake ERP servers: its first page, the layout of its window
// and the preload of a chosen system, seen from outside as a user sees them: X window names and
// geometry, the servers' request logs and the screen's pixels.

#include "programmtest.hpp"

namespace {

using probe::ausfuehren;
using probe::warte_bis;

constexpr std::string_view AUSWAHL = "Quorva Suite – System wählen";
constexpr std::string_view PLATZ = R"("fenster": {"x": 100, "y": 100, "width": 1000, "height": 700})";

struct Pixel {
  int r = 0, g = 0, b = 0;
  bool operator==(const Pixel&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Pixel& p) { return o << p.r << "," << p.g << "," << p.b; }

Pixel pixel(int x, int y) {
  GdkPixbuf* bild = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!bild) return {-1, -1, -1};
  const guchar* p = gdk_pixbuf_get_pixels(bild);
  const Pixel f{p[0], p[1], p[2]};
  g_object_unref(bild);
  return f;
}

constexpr Pixel SEITENFARBE{0xe3, 0xf2, 0xfd};  // the fake ERP page's background

class StartProgrammTest : public probe::ProgrammTest {
 protected:
  void SetUp() override {
    ProgrammTest::SetUp();
    if (HasFatalFailure()) return;
    ::setenv("LANGUAGE", "de", 1);  // the program's texts, as the titles here are written
    gdk_init(nullptr, nullptr);
    test = quorva::testhilfe::ErpServer::starten();
    ASSERT_TRUE(test);
    test->datei_schreiben("index.html", R"(<!doctype html><meta charset="utf-8"><title>Testsystem</title>)"
                                        R"(<body style="margin:0;background:#fff3e0"><h1>Test</h1></body>)");
  }
  void mit_auswahl() {
    einstellungen(R"({"server": ")" + server->http() + R"(", "testserver": ")" + test->http() +
                  R"(", "testAnbieten": true, )" + std::string(PLATZ) + "}");
    std::ofstream(ordner / "anmeldung.json") << R"({"emails": {}, "themen": {")" << server->http() << R"(": "dark"}})";
  }
  // The program's window once its title is the text; "" after 30 s.
  std::string fenster_mit_titel(std::string_view titel) {
    std::string id;
    warte_bis([&] { return !(id = fenster_namens(std::string(titel))).empty(); }, 30);
    return id;
  }

  std::unique_ptr<quorva::testhilfe::ErpServer> test;
};

TEST_F(StartProgrammTest, ChoiceWithThemePreloadsHiddenAndSwapsInAfterTheTimeLimit) {
  // The login page never completes (a picture that stalls), so it never reports that it is ready:
  // only the time limit swaps it in.
  server->datei_schreiben("index.html", R"(<!doctype html><meta charset="utf-8"><title>ERP Anmeldung</title>)"
                                        R"(<body style="margin:0;background:#e3f2fd"><h1>Fake ERP</h1>)"
                                        R"(<img src="/stockend?n=10&pause=40000"></body>)");
  mit_auswahl();
  starten();
  const auto id = fenster_mit_titel(AUSWAHL);
  ASSERT_FALSE(id.empty());
  const auto vorher = geometrie(id);
  EXPECT_EQ(vorher, (probe::Geometrie{100, 100, 1000, 700}));
  // The choice page in the remembered dark theme.
  EXPECT_TRUE(warte_bis([&] {
    const auto farbe = pixel(150, 600);
    return farbe.r + farbe.g + farbe.b < 3 * 90;
  }, 20)) << pixel(150, 600);
  probe::bildschirm("start-auswahl.png");

  // Production is focused: Return chooses it. Its login page loads in the hidden preload while
  // the window still shows the choice page at its size.
  ausfuehren({"xdotool", "windowfocus", "--sync", id});
  ausfuehren({"xdotool", "key", "--clearmodifiers", "Return"});
  ASSERT_TRUE(warte_bis([&] { return server->anfragen().find("/stockend") != std::string::npos; }, 20));
  EXPECT_EQ(fenster_namens(std::string(AUSWAHL)), id);
  EXPECT_EQ(geometrie(id), vorher);
  probe::bildschirm("start-vorladen.png");

  // The time limit swaps it in as the active tab of the same window, at the same size.
  EXPECT_EQ(fenster_mit_titel("ERP Anmeldung"), id);
  EXPECT_EQ(geometrie(id), vorher);
  // The choice page stays in sight until the login page has drawn its first frame there.
  EXPECT_TRUE(warte_bis([&] { return pixel(400, 400) == SEITENFARBE; }, 10)) << pixel(400, 400);
  probe::bildschirm("start-getauscht.png");
  EXPECT_TRUE(warte_bis([&] { return probe::lesen(ordner / "startup.log").find(server->http()) != std::string::npos; }, 10))
      << probe::lesen(ordner / "startup.log");
  EXPECT_EQ(beenden(), 0);
}

TEST_F(StartProgrammTest, PreloadOfASlowServerKeepsTheChoicePageUntilItsOwnPageOrTheTimeLimit) {
  // The production server answers its login page 15 s after the request.
  server->datei_schreiben("index.html.umleitung", "/kopflos?pause=15000");
  mit_auswahl();
  starten();
  const auto id = fenster_mit_titel(AUSWAHL);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(warte_bis([&] {
    const auto farbe = pixel(150, 600);
    return farbe.r + farbe.g + farbe.b < 3 * 90;
  }, 20)) << pixel(150, 600);
  ausfuehren({"xdotool", "windowfocus", "--sync", id});
  ausfuehren({"xdotool", "key", "--clearmodifiers", "Return"});
  ASSERT_TRUE(warte_bis([&] { return server->anfragen().find("/kopflos") != std::string::npos; }, 20))
      << server->anfragen();
  // The hidden preload's first document, about:blank, is no page of the system, whatever it
  // reports: the choice page stays while the server keeps its answer.
  probe::pumpen(4.0);
  EXPECT_EQ(fenster_namens(std::string(AUSWAHL)), id);
  probe::bildschirm("start-vorladen-langsam.png");
  // The time limit swaps the preload in all the same.
  EXPECT_TRUE(warte_bis([&] { return fenster_namens(std::string(AUSWAHL)).empty(); }, 20));
  EXPECT_EQ(beenden(), 0);
}

TEST_F(StartProgrammTest, ChosenTestSystemIsMarkedInTheWindowTitle) {
  mit_auswahl();
  starten();
  const auto id = fenster_mit_titel(AUSWAHL);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(warte_bis([&] { return pixel(150, 600) != Pixel{255, 255, 255}; }, 20));
  probe::pumpen(0.5);
  ausfuehren({"xdotool", "windowfocus", "--sync", id});
  ausfuehren({"xdotool", "key", "--clearmodifiers", "Tab"});
  ausfuehren({"xdotool", "key", "--clearmodifiers", "Return"});
  // (xdotool searches by regular expression)
  EXPECT_EQ(fenster_mit_titel("Testsystem \\(Test\\)"), id) << ausfuehren({"xdotool", "getwindowname", id});
  EXPECT_EQ(geometrie(id), (probe::Geometrie{100, 100, 1000, 700}));
  probe::bildschirm("start-test.png");
  EXPECT_EQ(beenden(), 0);
}

TEST_F(StartProgrammTest, ProductionFillsTheWindowAndASecondTabBringsTheBar) {
  einstellungen(R"({"server": ")" + server->http() + R"(", )" + std::string(PLATZ) + "}");
  starten();
  // The window title follows the document's title as it changes.
  const auto id = fenster_mit_titel("ERP Übersicht");
  ASSERT_FALSE(id.empty());
  probe::pumpen(0.5);
  // No bar: the page reaches the window's top.
  EXPECT_EQ(pixel(400, 118), SEITENFARBE);
  EXPECT_EQ(pixel(400, 790), SEITENFARBE);
  probe::bildschirm("start-ein-tab.png");

  // A second tab: the bar takes the top 36 pixels, the new tab lies below it.
  ausfuehren({"xdotool", "windowfocus", "--sync", id});
  ausfuehren({"xdotool", "key", "--clearmodifiers", "ctrl+t"});
  EXPECT_TRUE(warte_bis([&] { return pixel(400, 118) != SEITENFARBE; }, 30)) << pixel(400, 118);
  EXPECT_TRUE(warte_bis([&] { return fenster_namens("ERP Übersicht") == id && pixel(400, 160) == SEITENFARBE; }, 30))
      << pixel(400, 160);
  EXPECT_EQ(pixel(400, 790), SEITENFARBE);
  EXPECT_EQ(geometrie(id), (probe::Geometrie{100, 100, 1000, 700}));
  probe::bildschirm("start-zwei-tabs.png");
  EXPECT_EQ(beenden(), 0);
}

TEST_F(StartProgrammTest, ServerAnsweringOnlyOnTheThirdTryIsShownAfterTwoRetries) {
  einstellungen(R"({"server": ")" + server->http() + R"(", )" + std::string(PLATZ) + "}");
  server->datei_schreiben("aus", "");  // every connection closed without an answer
  starten();
  constexpr std::string_view FEHLER = "Quorva Suite – Verbindungsfehler";
  auto id = fenster_mit_titel(FEHLER);
  ASSERT_FALSE(id.empty());
  // The retry button has the focus; the first retry fails again and shows the error page anew.
  const auto fehlversuche = [&] {
    const auto log = probe::lesen(ordner / "protokoll.log");
    std::size_t n = 0;
    for (auto i = log.find(" ladefehler "); i != std::string::npos; i = log.find(" ladefehler ", i + 1)) ++n;
    return n;
  };
  ASSERT_TRUE(warte_bis([&] { return fehlversuche() == 1; }, 20)) << probe::lesen(ordner / "protokoll.log");
  probe::pumpen(1.0);
  ausfuehren({"xdotool", "windowfocus", "--sync", id});
  ausfuehren({"xdotool", "key", "--clearmodifiers", "Return"});
  EXPECT_TRUE(warte_bis([&] { return fehlversuche() == 2; }, 20)) << probe::lesen(ordner / "protokoll.log");
  EXPECT_TRUE(warte_bis([&] { return fenster_namens(std::string(FEHLER)) == id; }, 20));
  probe::pumpen(1.0);
  probe::bildschirm("start-fehler.png");
  // The server is back: the second retry shows its page.
  server->datei_loeschen("aus");
  ausfuehren({"xdotool", "windowfocus", "--sync", id});
  ausfuehren({"xdotool", "key", "--clearmodifiers", "Return"});
  EXPECT_EQ(fenster_mit_titel("ERP Übersicht"), id);
  EXPECT_EQ(fehlversuche(), 2u);
  EXPECT_EQ(pixel(400, 400), SEITENFARBE);
  EXPECT_EQ(beenden(), 0);
}

}  // namespace
