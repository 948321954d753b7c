// What the window layout relies on in GTK and WebKitGTK, on the real backend under Xvfb: several
// webviews of one window at exact rectangles (a 36 px bar, the tab below it, a background tab at
// 0 × 0, a hidden tab), a preloaded webview beyond the window's right edge, a tab switch that
// shows the new tab before hiding the old one, and the resize borders over whichever webview
// lies at the window's edge. Checked from the pages themselves and from the screen's pixels.

#include <gdk/gdk.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "hilfen.hpp"

namespace {

using namespace quorva::plattform;
using probe::warte_bis;

// A page filled with one colour that counts its timer ticks and animation frames.
std::string seite(const std::string& farbe) {
  return "<!doctype html><html><head><meta charset=utf-8><style>html,body{margin:0;height:100%;background:#" + farbe +
         "}</style></head><body><script>window.ticks=0;window.frames=0;setInterval(()=>window.ticks++,50);"
         "(function f(){window.frames++;requestAnimationFrame(f);})();</script></body></html>";
}

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Pixel& f) { return o << f.r << "," << f.g << "," << f.b; }
constexpr Pixel ROT{255, 0, 0}, BLAU{0, 0, 255}, GRUEN{0, 255, 0};

// The colour of one screen pixel, as the user sees it.
Pixel pixel(int x, int y) {
  GdkPixbuf* bild = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!bild) return {-1, -1, -1};
  const guchar* p = gdk_pixbuf_get_pixels(bild);
  const Pixel f{p[0], p[1], p[2]};
  g_object_unref(bild);
  return f;
}

// Looks at the middle of the window's tab area (600, 400 on the screen), makes the change, and
// then looks as fast as the loop allows, letting GTK draw between looks, until it has shown
// `ziel` for half a second (at most 15 s). Gives each colour in the order it appeared; a picture
// of the window at each change is kept in the artefacts as <name>-<n>.png.
std::vector<Pixel> abtasten(const std::string& name, Pixel ziel, const std::function<void()>& wechsel) {
  using Uhr = std::chrono::steady_clock;
  std::vector<Pixel> folge;
  std::vector<GdkPixbuf*> bilder;
  const auto ende = Uhr::now() + std::chrono::seconds(15);
  // Since when `ziel` shows, when it does.
  bool am_ziel = false;
  Uhr::time_point ziel_seit{};
  for (bool erst = true; Uhr::now() < ende && (!am_ziel || Uhr::now() - ziel_seit < std::chrono::milliseconds(500));) {
    while (!erst && g_main_context_iteration(nullptr, FALSE)) {
    }
    GdkPixbuf* bild = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 100, 100, 1000, 700);
    if (!bild) break;
    const guchar* q = gdk_pixbuf_get_pixels(bild) + 300 * gdk_pixbuf_get_rowstride(bild) + 500 * gdk_pixbuf_get_n_channels(bild);
    const Pixel f{q[0], q[1], q[2]};
    if (folge.empty() || folge.back() != f) {
      folge.push_back(f);
      bilder.push_back(bild);
    } else {
      g_object_unref(bild);
    }
    if (f == ziel && !am_ziel) ziel_seit = Uhr::now();
    am_ziel = f == ziel;
    if (std::exchange(erst, false)) wechsel();
  }
  std::filesystem::create_directories(ARTEFAKTE);
  for (std::size_t i = 0; i < bilder.size(); ++i) {
    const auto pfad = std::filesystem::path(ARTEFAKTE) / (name + "-" + std::to_string(i + 1) + ".png");
    gdk_pixbuf_save(bilder[i], pfad.c_str(), "png", nullptr, nullptr);
    g_object_unref(bilder[i]);
  }
  return folge;
}

class AnordnungGuiTest : public probe::Plattformtest {
 protected:
  void SetUp() override {
    Plattformtest::SetUp();
    if (!p) return;
    p->schema_registrieren("quorvatest", [](const std::string& adresse, auto antworten) {
      const auto farbe = adresse.substr(adresse.rfind('/') + 1);
      antworten(Schemaantwort{seite(farbe), "text/html", {}});
    });
  }
  void webview(const std::string& label, const std::string& farbe, std::optional<Rechteck> platz) {
    Webviewoptionen w;
    w.label = label;
    w.fenster = "main";
    w.adresse = "quorvatest://a/" + farbe;
    w.platz = platz;
    ASSERT_TRUE(p->webview_erstellen(w).ok());
  }
  int zahl(const std::string& label, const std::string& ausdruck) {
    const auto text = skript(label, ausdruck);
    return text.empty() ? -1 : std::stoi(text);
  }
};

TEST_F(AnordnungGuiTest, WebviewsAtTheirRectanglesPreloadBeyondTheEdgeSwitchAndBorders) {
  Fensteroptionen f;
  f.label = "main";
  f.titel = "Anordnung";
  f.platz = Rechteck{100, 100, 1000, 700};
  f.hintergrund = Farbe{255, 255, 255, 255};
  ASSERT_TRUE(p->fenster_erstellen(f).ok());
  webview("leiste-main", "0000ff", Rechteck{0, 0, 1000, 36});
  webview("tab-1", "ff0000", Rechteck{0, 36, 1000, 664});
  webview("tab-2", "00ff00", Rechteck{0, 0, 0, 0});  // opened in the background
  webview("tab-3", "00ff00", Rechteck{0, 36, 1000, 664});
  p->webview_sichtbar("tab-3", false);
  ASSERT_TRUE(p->fenster_zeigen("main").ok());
  for (const char* label : {"leiste-main", "tab-1", "tab-2", "tab-3"})
    ASSERT_TRUE(warte_bis([&] { return geladen(label); })) << label;
  probe::pumpen(0.5);

  // Each page lays itself out at its own rectangle; the background tab at 0 × 0 (GTK gives it
  // 1 × 1) loaded all the same and its timers run.
  EXPECT_EQ(skript("leiste-main", "[innerWidth,innerHeight]"), "[1000,36]");
  EXPECT_EQ(skript("tab-1", "[innerWidth,innerHeight]"), "[1000,664]");
  EXPECT_EQ(skript("tab-2", "[innerWidth,innerHeight]"), "[1,1]");
  const int ticks2 = zahl("tab-2", "ticks");
  EXPECT_TRUE(warte_bis([&] { return zahl("tab-2", "ticks") > ticks2 + 2; }));
  const auto innen = p->fenster_innen("main");
  ASSERT_TRUE(innen);
  EXPECT_EQ(*innen, (Rechteck{100, 100, 1000, 700}));
  // (their first frames can take a while on a loaded machine)
  EXPECT_TRUE(warte_bis([&] { return pixel(600, 118) == BLAU; })) << pixel(600, 118);
  EXPECT_TRUE(warte_bis([&] { return pixel(600, 400) == ROT; })) << pixel(600, 400);

  // A preload just right of the visible area at the full tab size: the window keeps its size,
  // the page lays out at that size, and its timers run.
  webview("tab-4", "00ff00", Rechteck{1000 + 64, 0, 1000, 664});
  ASSERT_TRUE(warte_bis([&] { return geladen("tab-4"); }));
  probe::pumpen(0.5);
  EXPECT_EQ(p->fenster_platz("main"), (Rechteck{100, 100, 1000, 700}));
  EXPECT_EQ(p->fenster_innen("main"), innen);
  EXPECT_EQ(skript("tab-4", "[innerWidth,innerHeight,document.visibilityState]"), R"([1000,664,"visible"])");
  const int ticks4 = zahl("tab-4", "ticks");
  EXPECT_TRUE(warte_bis([&] { return zahl("tab-4", "ticks") > ticks4 + 2; }));
  EXPECT_EQ(pixel(1099, 400), ROT);  // nothing of it shows in the window

  // Switching tab-1 to tab-3 as the layout does: show the new one, place it, hide the old one,
  // in one turn of the loop. The screen, sampled as fast as the loop allows, goes from the old
  // page straight to the new one: tab-3 is shown for the first time since it loaded, and when the
  // backend hid the old view at once the window was blank (its white background) for a third of a
  // second and more.
  EXPECT_EQ(abtasten("wechsel-erstmals", GRUEN, [&] {
              p->webview_sichtbar("tab-3", true);
              p->webview_platz_setzen("tab-3", Rechteck{0, 36, 1000, 664});
              p->webview_sichtbar("tab-1", false);
            }),
            (std::vector<Pixel>{ROT, GRUEN}));
  // A hidden tab keeps its page and its timers.
  const int ticks1 = zahl("tab-1", "ticks");
  EXPECT_TRUE(warte_bis([&] { return zahl("tab-1", "ticks") > ticks1 + 2; }));
  EXPECT_EQ(abtasten("wechsel-zurueck", ROT, [&] {
              p->webview_sichtbar("tab-1", true);
              p->webview_sichtbar("tab-3", false);
            }),
            (std::vector<Pixel>{GRUEN, ROT}));

  // The preload swapped in at the tab's place as the shell does it (placed, shown, the old tab
  // hidden and closed) shows its page, at the tab's size, again without a white frame: its page
  // drew no frame while it lay beyond the edge.
  EXPECT_EQ(abtasten("vorgeladen-eingesetzt", GRUEN, [&] {
              p->webview_platz_setzen("tab-4", Rechteck{0, 36, 1000, 664});
              p->webview_sichtbar("tab-4", true);
              p->webview_sichtbar("tab-1", false);
              p->webview_schliessen("tab-1");
            }),
            (std::vector<Pixel>{ROT, GRUEN}));
  EXPECT_FALSE(p->webview_adresse("tab-1"));  // closed at once for the shell
  EXPECT_TRUE(warte_bis([&] { return zahl("tab-4", "frames") > 2; }));
  EXPECT_EQ(skript("tab-4", "[innerWidth,innerHeight]"), "[1000,664]");

  // The resize borders work over whichever webview lies at the edge: the bottom-right corner
  // over the tab, the top edge over the bar.
  probe::xdotool({{"mousemove", "1098", "798"}, {"mousedown", "1"}, {"mousemove", "1130", "820"},
                  {"mousemove", "1158", "838"}, {"mouseup", "1"}});
  auto platz = p->fenster_platz("main");
  ASSERT_TRUE(platz);
  EXPECT_EQ(*platz, (Rechteck{100, 100, 1060, 740}));
  probe::xdotool({{"mousemove", "600", "101"}, {"mousedown", "1"}, {"mousemove", "600", "90"},
                  {"mousemove", "600", "81"}, {"mouseup", "1"}});
  platz = p->fenster_platz("main");
  ASSERT_TRUE(platz);
  EXPECT_EQ(platz->y, 80);
  EXPECT_EQ(platz->hoehe, 760);
}

}  // namespace
