// The real program under Xvfb when its production server fails: a server that closes every
// connection, one that never answers and one whose certificate nobody trusts each give the
// shell's error page in the tab and a "ladefehler" line with the status name; once the server
// is back, the error page's retry loads the failed address. A port the engine refuses and a
// redirect loop give the error page too.

#include "programmtest.hpp"

using probe::bildschirm;
using probe::lesen;
using probe::ProgrammTest;
using probe::warte_bis;

namespace {

// The error page's title in German.
constexpr const char* FEHLERTITEL = "Quorva Suite – Verbindungsfehler";

class LadefehlerTest : public ProgrammTest {
 protected:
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

TEST_F(LadefehlerTest, SchweigenderServerLaeuftInDieZeitUndUnbekanntesZertifikatIstTls) {
  const std::string schweigend = "http://127.0.0.1:" + std::to_string(server->schweigen_port());
  einstellungen(R"({"server": ")" + schweigend + R"("})");
  starten();
  ASSERT_TRUE(warte_bis([&] { return geloggt(" ladefehler TIMEOUT " + schweigend + "/\n"); }, 60)) << protokoll();
  EXPECT_TRUE(warte_bis([&] { return !fenster_namens(FEHLERTITEL).empty(); }, 20));
  probe::pumpen(2);  // for the picture only: the page paints after its title is set
  bildschirm("ladefehler-zeit.png");
  EXPECT_EQ(beenden(), 0);

  std::filesystem::remove(ordner / "protokoll.log");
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

}  // namespace
