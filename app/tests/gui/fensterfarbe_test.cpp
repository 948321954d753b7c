// A window's background colour as the window shows it, read from the screen: on a display of
// its own, since another test's window over the same place would give its colour instead.
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "hilfen.hpp"

using namespace quorva;
using namespace quorva::plattform;
using probe::warte_bis;

namespace {

class Fensterfarbe : public probe::Plattformtest {};

// The window colour under the locales with a decimal comma: gtk_init takes the user's locale
// from the environment, so the test sets it as the program would have it. A colour GTK refused
// would leave the theme's background and a "Theme parsing error" warning.
TEST_F(Fensterfarbe, UnterDezimalkomma) {
  // GTK writes its warnings to standard error (structured logging): kept in a file meanwhile;
  // the locale and standard error are back when the block ends, also on a failed assertion.
  const auto fehlerdatei = datenordner / "stderr.txt";
  struct Zurueck {
    std::string gebiet = std::setlocale(LC_ALL, nullptr);
    int fehler = ::dup(2);
    ~Zurueck() {
      std::setlocale(LC_ALL, gebiet.c_str());
      std::fflush(stderr);
      ::dup2(fehler, 2);
      ::close(fehler);
    }
  };
  {
    std::fflush(stderr);
    Zurueck zurueck;
    const int datei = ::open(fehlerdatei.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(datei, 0);
    ::dup2(datei, 2);
    ::close(datei);
    int nummer = 0;
    for (const char* gebiet : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
      ASSERT_NE(std::setlocale(LC_ALL, gebiet), nullptr) << gebiet << " missing: tools/setup generates it";
      // The dark and the light colour of the settings window.
      for (const Farbe farbe : {Farbe{20, 24, 31, 255}, Farbe{244, 246, 249, 255}}) {
        const std::string label = "farbe-" + std::to_string(++nummer);
        Fensteroptionen f;
        f.label = label;
        f.titel = label;
        f.dekoriert = true;
        f.platz = Rechteck{200, 200, 320, 240};
        f.hintergrund = farbe;
        ASSERT_TRUE(p->fenster_erstellen(f).ok());
        ASSERT_TRUE(p->fenster_zeigen(label).ok());
        const auto pixel = [&] {
          GdkPixbuf* bild = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 360, 320, 1, 1);
          if (!bild) return Farbe{0, 0, 0, 0};
          const guchar* b = gdk_pixbuf_get_pixels(bild);
          const Farbe gelesen{b[0], b[1], b[2], 255};
          g_object_unref(bild);
          return gelesen;
        };
        const bool gleich = warte_bis([&] { return pixel() == farbe; }, 5);
        std::filesystem::create_directories(ARTEFAKTE);
        GdkWindow* wurzel = gdk_get_default_root_window();
        GdkPixbuf* bild = gdk_pixbuf_get_from_window(wurzel, 0, 0, 720, 600);
        ASSERT_NE(bild, nullptr);
        gdk_pixbuf_save(bild, (std::filesystem::path(ARTEFAKTE) / ("fensterfarbe-" + label + ".png")).c_str(), "png",
                        nullptr, nullptr);
        g_object_unref(bild);
        const Farbe gelesen = pixel();
        EXPECT_TRUE(gleich) << gebiet << ": rgb(" << int(gelesen.rot) << "," << int(gelesen.gruen) << ","
                            << int(gelesen.blau) << ")";
        p->fenster_schliessen(label);
        warte_bis([&] { return !p->fenster_platz(label); }, 5);
      }
    }
  }
  std::ifstream f(fehlerdatei);
  const std::string ausgabe((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::fputs(ausgabe.c_str(), stderr);
  EXPECT_EQ(ausgabe.find("Theme parsing error"), std::string::npos) << ausgabe;
}

}  // namespace
