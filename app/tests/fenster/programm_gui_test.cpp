// The real program under Xvfb against the fake ERP server: the data folder, the main window at
// its placement with the server's page, the window title following the document title, the
// start line and the start record; a start without settings stays usable. Checked from outside
// as a user would see it: the X windows through xdotool and a picture of the screen.

#include "programmtest.hpp"

using probe::ausfuehren;
using probe::bildschirm;
using probe::Geometrie;
using probe::lesen;
using probe::modus;
using probe::ProgrammTest;
using probe::warte_bis;

namespace {

TEST_F(ProgrammTest, MainAmGespeichertenPlatzZeigtDieSeiteDesServers) {
  einstellungen(R"({"server": ")" + server->http() + R"(", "fenster": {"x": 200, "y": 150, "width": 1000, "height": 700}})");
  // Left readable for others by an older copy.
  ASSERT_EQ(::chmod(ordner.c_str(), 0755), 0);
  starten();
  std::string id;
  ASSERT_TRUE(warte_bis([&] { return !(id = fenster_namens("ERP Übersicht")).empty(); }, 30))
      << "the window title follows the document title";
  EXPECT_EQ(modus(ordner), 0700u);
  EXPECT_EQ(geometrie(id), (Geometrie{200, 150, 1000, 700}));
  bildschirm("programm-platz.png");

  const auto zeile = lesen(ordner / "protokoll.log");
  EXPECT_NE(zeile.find(" start Buero "), std::string::npos) << zeile;
  EXPECT_NE(zeile.find(" WebKitGTK 2."), std::string::npos) << zeile;
  EXPECT_NE(zeile.find(" " + server->http() + "\n"), std::string::npos) << zeile;
  ASSERT_TRUE(warte_bis([&] { return !lesen(ordner / "startup.log").empty(); }, 60));
  const auto start = lesen(ordner / "startup.log");
  EXPECT_NE(start.find("\"server\":\"" + server->http() + "\""), std::string::npos) << start;
  EXPECT_EQ(start.find("\"seite_ms\":null"), std::string::npos) << "the page was measured: " << start;
  EXPECT_NE(server->anfragen().find("\"pfad\": \"/\""), std::string::npos) << server->anfragen();
  EXPECT_EQ(beenden(), 0);
}

TEST_F(ProgrammTest, PlatzAusserhalbJedesMonitorsKommtAufDenPrimaeren) {
  einstellungen(R"({"server": ")" + server->http() + R"(", "fenster": {"x": 5000, "y": 4000, "width": 1000, "height": 700}})");
  starten();
  std::string id;
  ASSERT_TRUE(warte_bis([&] { return !(id = fenster_namens("ERP Übersicht")).empty(); }, 30));
  // Centred in the 1920 × 1080 screen of the display.
  EXPECT_EQ(geometrie(id), (Geometrie{460, 190, 1000, 700}));
  bildschirm("programm-ausserhalb.png");
  EXPECT_EQ(beenden(), 0);
}

TEST_F(ProgrammTest, OhneEinstellungenAufDerEingebautenAdresseUndBenutzbar) {
  starten();
  ASSERT_TRUE(warte_bis([&] { return lesen(ordner / "protokoll.log").find(" start ") != std::string::npos; }, 30));
  EXPECT_NE(lesen(ordner / "protokoll.log").find(std::string(" ") + QUORVA_SERVER_STANDARD + " test="), std::string::npos);
  EXPECT_EQ(modus(ordner), 0700u);
  probe::pumpen(3);
  int status = 0;
  ASSERT_EQ(::waitpid(kind, &status, WNOHANG), 0) << "still running";
  // It still answers: a second start hands over and ends at once.
  const auto zweiter = starten_prozess();
  ASSERT_GT(zweiter, 0);
  ASSERT_TRUE(warte_bis([&] { return ::waitpid(zweiter, &status, WNOHANG) == zweiter; }, 10));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  bildschirm("programm-ohne-einstellungen.png");
  EXPECT_EQ(beenden(), 0);
}

}  // namespace
