// The real program under Xvfb when its production server fails: a server that closes every
// connection, one that never answers and one whose certificate nobody trusts each give the
// shell's error page in the tab and a "ladefehler" line with the status name; once the server
// is back, the error page's retry loads the failed address.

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

// The shell's limit waits five minutes for a server that says nothing at all.
TEST_F(LadefehlerTest, SchweigenderServerLaeuftInDieZeit) {
  const std::string schweigend = "http://127.0.0.1:" + std::to_string(server->schweigen_port());
  einstellungen(R"({"server": ")" + schweigend + R"("})");
  starten();
  ASSERT_TRUE(warte_bis([&] { return geloggt(" ladefehler TIMEOUT " + schweigend + "/\n"); }, 330)) << protokoll();
  EXPECT_TRUE(warte_bis([&] { return !fenster_namens(FEHLERTITEL).empty(); }, 20));
  probe::pumpen(2);  // for the picture only: the page paints after its title is set
  bildschirm("ladefehler-zeit.png");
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

}  // namespace
