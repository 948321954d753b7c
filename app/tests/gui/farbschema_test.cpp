// The desktop's colour scheme in WebKitGTK: a portal of the test's own on the session bus
// (dbus-run-session), GNOME's setting through GSettings' memory backend, and a change of either
// while the platform runs. The shell's error page goes dark and light with it, and the window
// theme query follows.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "farbportal.hpp"
#include "hilfen.hpp"

using namespace quorva;
using probe::Farbportal;
using probe::warte_bis;

namespace {

class Farbschema : public probe::Plattformtest {
 protected:
  void SetUp() override {
    // GNOME's settings of this process only, never the machine's.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    gnome_ = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_string(gnome_, "color-scheme", "default");
  }
  void TearDown() override {
    if (p) Plattformtest::TearDown();
    g_object_unref(gnome_);
  }
  void starten() {
    Plattformtest::SetUp();
    if (HasFatalFailure()) return;
    fenster_mit_seite("main", "seite", "quorva://lokal/fehler.html?lang=de", {0, 0, 640, 480});
  }
  // The error page's background colour as the page computes it.
  std::string hintergrund() {
    return skript("seite", "getComputedStyle(document.body).backgroundColor");
  }
  bool wird(const std::string& farbe, bool dunkel) {
    return warte_bis([&] { return hintergrund() == farbe && p->fenster_dunkel("main") == dunkel; }, 20);
  }
  void gnome(const char* wert) { g_settings_set_string(gnome_, "color-scheme", wert); }

  GSettings* gnome_ = nullptr;
};

// The colour tokens of the pages' style sheet.
const std::string HELL = "\"rgb(244, 246, 249)\"";
const std::string DUNKEL = "\"rgb(12, 14, 18)\"";

TEST_F(Farbschema, DasPortalEntscheidetAuchWennEsImLaufWechselt) {
  Farbportal portal(1);
  ASSERT_TRUE(portal.da);
  gnome("prefer-light");  // the portal comes first
  starten();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wird(DUNKEL, true)) << hintergrund();
  EXPECT_GE(portal.fragen, 1);
  portal.wechseln(2);
  EXPECT_TRUE(wird(HELL, false)) << hintergrund();
  portal.wechseln(1);
  EXPECT_TRUE(wird(DUNKEL, true)) << hintergrund();
  // No preference: the GTK theme (Adwaita, light), not GNOME's setting.
  gnome("prefer-dark");
  portal.wechseln(0);
  EXPECT_TRUE(wird(HELL, false)) << hintergrund();
}

// A theme without a dark variant keeps its dark text under the toolkit's prefer-dark setting
// (checked here with a theme of the test's own), but the pages follow the setting all the same,
// and so does the window theme query.
TEST_F(Farbschema, AuchUnterEinemThemaOhneDunkleVariante) {
  const auto daten = probe::neuer_ordner("farbschema-thema");
  const auto thema = daten / "share" / "themes" / "Hell" / "gtk-3.0";
  std::filesystem::create_directories(thema);
  std::ofstream(thema / "gtk.css") << "* { color: #101010; background-color: #fafafa; }\n";
  // Read when the toolkit starts, which it does in this test's process with the platform (the
  // user's data folder, where themes are looked for first, GLib has read already).
  ::setenv("GTK_DATA_PREFIX", daten.c_str(), 1);
  ::setenv("GTK_THEME", "Hell", 1);
  Farbportal portal(1);
  ASSERT_TRUE(portal.da);
  starten();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wird(DUNKEL, true)) << hintergrund();
  // The theme is in force and keeps its dark text under prefer-dark.
  GtkWidget* fenster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkStyleContext* stil = gtk_widget_get_style_context(fenster);
  GdkRGBA text{};
  gtk_style_context_get_color(stil, gtk_style_context_get_state(stil), &text);
  gtk_widget_destroy(fenster);
  EXPECT_NEAR(text.red, 0x10 / 255.0, 0.01);
  portal.wechseln(2);
  EXPECT_TRUE(wird(HELL, false)) << hintergrund();
}

// A portal before version 2 is asked with Read, whose answer holds the value one variant deeper.
TEST_F(Farbschema, EinAltesPortalOhneReadOne) {
  Farbportal portal(1, true);
  ASSERT_TRUE(portal.da);
  starten();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wird(DUNKEL, true)) << hintergrund();
  EXPECT_EQ(portal.fragen, 1);
  portal.wechseln(2);
  EXPECT_TRUE(wird(HELL, false)) << hintergrund();
}

TEST_F(Farbschema, OhnePortalGnomesEinstellungUndZuletztDasGtkThema) {
  gnome("prefer-dark");
  starten();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wird(DUNKEL, true)) << hintergrund();
  gnome("default");
  EXPECT_TRUE(wird(HELL, false)) << hintergrund();
  gnome("prefer-dark");
  EXPECT_TRUE(wird(DUNKEL, true)) << hintergrund();
  gnome("prefer-light");
  EXPECT_TRUE(wird(HELL, false)) << hintergrund();
}

}  // namespace
