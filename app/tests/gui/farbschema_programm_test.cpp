// The real program under Xvfb on a desktop that prefers a dark scheme: through the settings
// portal (one of the test's own on the session bus) and through GNOME's setting (GSettings'
// keyfile backend in a configuration folder of the run's own), and switched while it runs. The
// error page that the program shows for a server that refuses connections is read from the
// screen.
#include <gdk/gdk.h>

#include <fstream>

#include "farbportal.hpp"
#include "programmtest.hpp"

using probe::bildschirm;
using probe::Farbportal;
using probe::ProgrammTest;
using probe::warte_bis;

namespace {

// The page background of the shell's pages, light and dark.
constexpr const char* HELL = "244,246,249";
constexpr const char* DUNKEL = "12,14,18";

class FarbschemaProgramm : public ProgrammTest {
 protected:
  void SetUp() override {
    ProgrammTest::SetUp();
    if (HasFatalFailure()) return;
    // A server that has just ended refuses connections: the program shows its error page.
    std::string tot;
    {
      auto beendet = quorva::testhilfe::ErpServer::starten();
      ASSERT_TRUE(beendet);
      tot = beendet->http();
    }
    einstellungen(R"({"server": ")" + tot + R"("})");
    umgebung.push_back("LANGUAGE=en");
    // GNOME's settings of this run only, never the machine's.
    umgebung.push_back("GSETTINGS_BACKEND=keyfile");
    umgebung.push_back("XDG_CONFIG_HOME=" + (basis / "konfig").string());
  }
  void gnome(const std::string& wert) {
    const auto einstellungsordner = basis / "konfig" / "glib-2.0" / "settings";
    std::filesystem::create_directories(einstellungsordner);
    // Written beside and renamed, as GSettings writes it: the program never reads half a file.
    std::ofstream(einstellungsordner / "keyfile.neu") << "[org/gnome/desktop/interface]\ncolor-scheme='" << wert << "'\n";
    std::filesystem::rename(einstellungsordner / "keyfile.neu", einstellungsordner / "keyfile");
  }
  // The colour near the lower left corner of the error page's window, as the screen shows it.
  std::string farbe() {
    auto id = probe::ausfuehren({"xdotool", "search", "--onlyvisible", "--name", "Connection error"});
    if (const auto ende = id.find('\n'); ende != std::string::npos) id.resize(ende);
    if (id.empty()) return "-";
    const auto g = geometrie(id);
    GdkPixbuf* bild = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), g.x + 12, g.y + g.hoehe - 12, 1, 1);
    if (!bild) return "-";
    const guchar* b = gdk_pixbuf_get_pixels(bild);
    const std::string text = std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]);
    g_object_unref(bild);
    return text;
  }
  bool wird(const std::string& erwartet, double sekunden = 20) {
    return warte_bis([&] { return farbe() == erwartet; }, sekunden);
  }
};

TEST_F(FarbschemaProgramm, DunkelDurchDasPortalUndImLaufUmgeschaltet) {
  Farbportal portal(1);
  ASSERT_TRUE(portal.da);
  starten();
  bildschirm("farbschema-start.png");  // also opens the display for the pixels
  EXPECT_TRUE(wird(DUNKEL, 60)) << farbe();
  probe::pumpen(1);
  bildschirm("farbschema-portal-dunkel.png");
  portal.wechseln(2);
  EXPECT_TRUE(wird(HELL)) << farbe();
  probe::pumpen(1);
  bildschirm("farbschema-portal-hell.png");
  portal.wechseln(1);
  EXPECT_TRUE(wird(DUNKEL)) << farbe();
  EXPECT_EQ(beenden(), 0);
}

TEST_F(FarbschemaProgramm, DunkelDurchGnomesEinstellungUndImLaufUmgeschaltet) {
  gnome("prefer-dark");
  starten();
  bildschirm("farbschema-start.png");
  EXPECT_TRUE(wird(DUNKEL, 60)) << farbe();
  probe::pumpen(1);
  bildschirm("farbschema-gnome-dunkel.png");
  gnome("default");
  EXPECT_TRUE(wird(HELL)) << farbe();
  probe::pumpen(1);
  bildschirm("farbschema-gnome-hell.png");
  gnome("prefer-dark");
  EXPECT_TRUE(wird(DUNKEL)) << farbe();
  EXPECT_EQ(beenden(), 0);
}

}  // namespace
