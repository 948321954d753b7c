// The real program under Xvfb when its production server fails: a server that closes every
// connection and one whose certificate nobody trusts each give the shell's error page in the tab
// and a "ladefehler" line with the status name; once the server is back, the error page's retry
// loads the failed address. A port the engine refuses and a redirect loop give the error page
// too. (A server that never answers runs into the platform's load limit of five minutes: the
// limit itself is tested on the platform with a short one, and the shell's TIMEOUT line and page
// by the shell's own tests of load events.)

#include <map>
#include <sstream>

#include "programmtest.hpp"

using probe::bildschirm;
using probe::lesen;
using probe::ProgrammTest;
using probe::seitenprozesse;
using probe::warte_bis;

namespace {

// The error page's title in German.
constexpr const char* FEHLERTITEL = "Quorva Suite – Verbindungsfehler";

// The ERP page of the killed-process test holds 256 MB, so that its page process is the one of
// the program's with the most memory.
constexpr std::string_view SPEICHERSEITE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>ERP Anmeldung</title></head>
<body style="margin:0;background:#e3f2fd;font:32px sans-serif"><h1 style="margin:40px">Fake ERP</h1>
<script>
const speicher = new Uint8Array(256 * 1024 * 1024);
for (let i = 0; i < speicher.length; i += 4096) speicher[i] = 1;
setTimeout(() => { document.title = 'ERP Übersicht'; }, 800);
</script></body></html>
)";

class LadefehlerTest : public ProgrammTest {
 protected:
  // The program speaks German, in which the error page's title is written. In another language
  // the page's script puts its own title in place of that one soon after the page is shown, and
  // a wait that caught the German one only now and then failed under a parallel run.
  void SetUp() override {
    ProgrammTest::SetUp();
    umgebung.push_back("LANGUAGE=de");
  }
  std::string protokoll() { return lesen(ordner / "protokoll.log"); }
  bool geloggt(const std::string& text) { return protokoll().find(text) != std::string::npos; }
};

TEST_F(LadefehlerTest, AbgewiesenerServerZeigtDieFehlerseiteUndErneutLaedtDieAdresseWennErZurueckIst) {
  server->datei_schreiben("aus", "");
  einstellungen(R"({"server": ")" + server->http() + R"("})");
  starten();
  std::string id;
  ASSERT_TRUE(warte_bis([&] { return !(id = fenster_namens(FEHLERTITEL)).empty(); }, 40)) << protokoll();
  const auto log = protokoll();
  EXPECT_NE(log.find(" ladefehler "), std::string::npos) << log;
  EXPECT_NE(log.find(" " + server->http("/") + "\n"), std::string::npos) << log;
  probe::pumpen(2);  // for the picture only: the page paints after its title is set
  bildschirm("ladefehler-netz.png");
  // The server is back: the focused retry button loads the failed address again.
  server->datei_loeschen("aus");
  probe::ausfuehren({"xdotool", "key", "--window", id, "Return"});
  EXPECT_TRUE(warte_bis([&] { return !fenster_namens("ERP Übersicht").empty(); }, 40)) << protokoll();
  bildschirm("ladefehler-erneut.png");
  EXPECT_EQ(beenden(), 0);
}

TEST_F(LadefehlerTest, UnbekanntesZertifikatIstTls) {
  einstellungen(R"({"server": ")" + server->https() + R"("})");
  starten();
  ASSERT_TRUE(warte_bis([&] { return geloggt(" ladefehler CERTIFICATE_IS_INVALID " + server->https("/") + "\n"); }, 40))
      << protokoll();
  EXPECT_TRUE(warte_bis([&] { return !fenster_namens(FEHLERTITEL).empty(); }, 20));
  probe::pumpen(2);  // for the picture only: the page paints after its title is set
  bildschirm("ladefehler-tls.png");
  EXPECT_EQ(beenden(), 0);
}

// Failures the engine reports in no usual way, or of another class than network and tls, on the
// tab's own system: a port the engine refuses (it commits about:blank and reports nothing) and
// a redirect loop. Each is logged and the tab shows the error page with the engine's code.
TEST_F(LadefehlerTest, GesperrterPortUndUmleitungsschleifeZeigenDieFehlerseite) {
  // "/" is index.html, which redirects to itself.
  server->datei_schreiben("index.html.umleitung", "/index.html");
  struct Fall {
    std::string name;
    std::string server;
  };
  const std::vector<Fall> faelle{{"port", "http://127.0.0.1:9"}, {"schleife", server->http()}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    std::filesystem::remove(ordner / "protokoll.log");
    einstellungen(R"({"server": ")" + f.server + R"("})");
    starten();
    ASSERT_TRUE(warte_bis([&] { return geloggt(" ladefehler UNEXPECTED_ERROR " + f.server + "/"); }, 60)) << protokoll();
    EXPECT_TRUE(warte_bis([&] { return !fenster_namens(FEHLERTITEL).empty(); }, 20)) << protokoll();
    probe::pumpen(2);  // for the picture only: the page paints after its title is set
    bildschirm("ladefehler-" + f.name + ".png");
    EXPECT_EQ(beenden(), 0);
  }
}

// A slow ERP answer is waited for, whether the server is silent until it answers or sends its
// headers at once and the body much later: the page is shown and nothing is logged as failed.
TEST_F(LadefehlerTest, LangsameAntwortWirdAbgewartet) {
  const struct {
    const char* name;
    const char* verzoegerung;  // ms of silence, then ms between headers and body
  } faelle[] = {{"answer after 25 s", "25000 0"}, {"headers at once, body after 30 s", "0 30000"}};
  einstellungen(R"({"server": ")" + server->http() + R"("})");
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    server->datei_schreiben("index.html.verzoegerung", f.verzoegerung);
    std::filesystem::remove(ordner / "protokoll.log");
    starten();
    EXPECT_TRUE(warte_bis([&] { return !fenster_namens("ERP Übersicht").empty(); }, 90)) << protokoll();
    EXPECT_FALSE(geloggt(" ladefehler ")) << protokoll();
    probe::pumpen(1);
    bildschirm(std::string("ladefehler-langsam-") + (f.verzoegerung[0] == '0' ? "koerper" : "kopf") + ".png");
    EXPECT_EQ(beenden(), 0);
  }
}

// Going back from the error page (the context menu's first entry, "Zurück") brings the ERP page
// back from the engine's history; from there the page reaches none of the shell's local pages,
// and the error page never shows with a text the page made up. Each attempt is logged.
TEST_F(LadefehlerTest, ZurueckVonDerFehlerseiteFuehrtZuKeinerLokalenSeite) {
  server->datei_schreiben("index.html", R"(<!doctype html><html><head><meta charset="utf-8"><title>ERP Zurueck</title></head>
<body style="margin:0;height:100vh"><script>
const ziele = ['quorva://lokal/fehler.html?lang=de&kind=network&code=ERFUNDEN&server=x',
               'quorva://lokal/auswahl.html?lang=de', 'quorva://lokal/einstellungen.html?modus=erst&lang=de'];
function schritt() {
  const i = Number(sessionStorage.getItem('schritt') || '0');
  sessionStorage.setItem('schritt', String(i + 1));
  if (i === 0) location.href = '/kaputt';
  else if (i <= ziele.length) { location.href = ziele[i - 1]; setTimeout(schritt, 1500); }
  else document.title = 'ERP Zurueck fertig';
}
addEventListener('pageshow', () => setTimeout(schritt, sessionStorage.getItem('schritt') ? 1500 : 4000));
</script></body></html>)");
  einstellungen(R"({"server": ")" + server->http() + R"("})");
  starten();
  // The server goes down for the page's next navigation, which shows the error page.
  ASSERT_TRUE(warte_bis([&] { return !fenster_namens("ERP Zurueck").empty(); }, 60)) << protokoll();
  server->datei_schreiben("aus", "");
  std::string id;
  ASSERT_TRUE(warte_bis([&] { return !(id = fenster_namens(FEHLERTITEL)).empty(); }, 60)) << protokoll();
  server->datei_loeschen("aus");
  probe::pumpen(2);
  std::filesystem::remove(ordner / "protokoll.log");
  // The context menu of the error page; its first entry goes back.
  probe::xdotool({{"mousemove", "--window", id, "640", "600"}, {"click", "3"}});
  probe::pumpen(1);
  probe::xdotool({{"key", "Down"}, {"key", "Return"}});
  ASSERT_TRUE(warte_bis([&] { return !fenster_namens("ERP Zurueck fertig").empty(); }, 60)) << protokoll();
  bildschirm("ladefehler-zurueck.png");
  const auto log = protokoll();
  std::size_t gesperrt = 0;
  for (auto i = log.find(" gesperrt quorva:\n"); i != std::string::npos; i = log.find(" gesperrt quorva:\n", i + 1))
    ++gesperrt;
  EXPECT_EQ(gesperrt, 3u) << log;
  EXPECT_TRUE(fenster_namens(FEHLERTITEL).empty());
  EXPECT_EQ(beenden(), 0);
}

// A tab whose page process is killed: a "fehler" line in the log, the tab shows the engine's
// page that says so, its focused button loads the page again; killed once more, the dead tab
// closes with Ctrl+W (beside a second tab: main keeps its last one), and in a second run, as the
// window's only tab, with the window's close button on the page.
TEST_F(LadefehlerTest, BeendeterSeitenprozessZeigtSichUndDerTabLaesstSichNeuLadenUndSchliessen) {
  server->datei_schreiben("index.html", SPEICHERSEITE);
  einstellungen(R"({"server": ")" + server->http() + R"(", "fenster": {"x": 100, "y": 100, "width": 1000, "height": 700}})");
  const std::string absturztitel = "Diese Seite hat ein Problem";
  const auto seitenabrufe = [&] {
    const auto log = server->anfragen();
    std::size_t n = 0;
    for (auto i = log.find("\"pfad\": \"/\""); i != std::string::npos; i = log.find("\"pfad\": \"/\"", i + 1)) ++n;
    return n;
  };
  const auto toeten = [&](std::size_t mal) {
    const auto prozesse = seitenprozesse(kind);
    EXPECT_FALSE(prozesse.empty());
    if (prozesse.empty()) return false;
    ::kill(prozesse.front(), SIGKILL);
    return warte_bis([&] {
      const auto log = protokoll();
      std::size_t n = 0;
      for (auto i = log.find(" fehler Seitenprozess beendet "); i != std::string::npos;
           i = log.find(" fehler Seitenprozess beendet ", i + 1))
        ++n;
      return n == mal;
    }, 20);
  };
  for (const std::string schliessen : {"ctrl+w", "knopf"}) {
    SCOPED_TRACE(schliessen);
    std::filesystem::remove(ordner / "protokoll.log");
    starten();
    std::string id;
    ASSERT_TRUE(warte_bis([&] { return !(id = fenster_namens("ERP Übersicht")).empty(); }, 60)) << protokoll();
    ASSERT_TRUE(toeten(1)) << protokoll();
    EXPECT_NE(protokoll().find(" fehler Seitenprozess beendet WEBKIT_WEB_PROCESS_CRASHED tab-1 " + server->http("/") + "\n"),
              std::string::npos)
        << protokoll();
    ASSERT_TRUE(warte_bis([&] { return !fenster_namens(absturztitel).empty(); }, 20)) << protokoll();
    probe::pumpen(1);  // for the picture only
    bildschirm("seitenprozess-beendet-" + std::string(schliessen == "knopf" ? "knopf" : "taste") + ".png");

    // Its button has the focus: Return loads the page again.
    const auto abrufe = seitenabrufe();
    probe::ausfuehren({"xdotool", "key", "--window", id, "Return"});
    ASSERT_TRUE(warte_bis([&] { return !fenster_namens("ERP Übersicht").empty(); }, 40)) << protokoll();
    EXPECT_GT(seitenabrufe(), abrufe);
    EXPECT_EQ(protokoll().find(" gesperrt "), std::string::npos) << protokoll();

    ASSERT_TRUE(toeten(2)) << protokoll();
    ASSERT_TRUE(warte_bis([&] { return !fenster_namens(absturztitel).empty(); }, 20)) << protokoll();
    if (schliessen == "knopf") {
      // The window's close button that the frame script draws at the page's upper right (a
      // window with one tab shows no tab bar): the window closes and the program ends.
      probe::ausfuehren({"xdotool", "mousemove", "--sync", "1076", "129", "click", "1"});
      int status = 0;
      const bool geendet = warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, 20);
      EXPECT_TRUE(geendet) << protokoll();
      if (!geendet) {
        ::kill(kind, SIGKILL);
        ::waitpid(kind, nullptr, 0);
      }
      kind = -1;
      EXPECT_TRUE(geendet && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      continue;
    }
    // Main keeps its last tab: a second one, then back to the dead one, which Ctrl+W closes.
    const auto tasten = [&](const std::string& taste) {
      probe::ausfuehren({"xdotool", "windowfocus", "--sync", id, "mousemove", "--sync", "600", "500", "click", "1",
                         "key", "--clearmodifiers", taste});
    };
    tasten("ctrl+t");
    ASSERT_TRUE(warte_bis([&] { return !fenster_namens("ERP Übersicht").empty(); }, 40)) << protokoll();
    tasten("ctrl+1");
    ASSERT_TRUE(warte_bis([&] { return !fenster_namens(absturztitel).empty(); }, 20)) << protokoll();
    bildschirm("seitenprozess-beendet-zwei-tabs.png");
    tasten("ctrl+w");
    EXPECT_TRUE(warte_bis([&] { return !fenster_namens("ERP Übersicht").empty(); }, 20)) << protokoll();
    EXPECT_TRUE(fenster_namens(absturztitel).empty());
    EXPECT_EQ(beenden(), 0);
  }
}

}  // namespace
