// What needs a window manager (openbox on the Xvfb display): main opening maximised, the window
// state reaching the page once per change and never while minimised, the frame actions
// minimise, maximise and restore carried out from a task, and the window manager's close
// request, held for ERP windows only.

#include <map>

#include "programmtest.hpp"
#include "schalentest.hpp"
#include "sni_waechter.hpp"
#include "sprache/tabelle.hpp"
// After the test headers: Xlib's macros (None, Bool, ...) would break them.
#include <gdk/gdkx.h>

using namespace quorva;
using probe::ausfuehren;
using probe::warte_bis;
using probe::xdotool;

namespace {

using FensterverwaltungTest = probe::Schalentest;
using probe::Geometrie;
using probe::ProgrammTest;

// The display's whole screen: openbox gives a maximised undecorated window all of it.
constexpr Geometrie BILDSCHIRM{0, 0, 1920, 1080};

// A window manager that follows the EWMH announces itself on the root window.
bool fenstermanager_laeuft() {
  return ausfuehren({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
}

#define FENSTERMANAGER_NOETIG()                                                       \
  if (!fenstermanager_laeuft()) GTEST_SKIP() << "needs a window manager on the display"

TEST_F(ProgrammTest, OhneGespeichertenPlatzOeffnetMainMaximiert) {
  FENSTERMANAGER_NOETIG();
  einstellungen(R"({"server": ")" + server->http() + R"("})");
  starten();
  std::string id;
  ASSERT_TRUE(warte_bis([&] { return !(id = fenster_namens("ERP Übersicht")).empty(); }, 30));
  ASSERT_TRUE(warte_bis([&] { return geometrie(id) == BILDSCHIRM; }, 30)) << geometrie(id);
  probe::pumpen(1.5);
  probe::bildschirm("programm-maximiert.png");
  EXPECT_EQ(beenden(), 0);
}

// An ERP page that reports every window-state event it receives to its server, numbered.
constexpr std::string_view ZUSTANDSSEITE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>ERP Zustand</title></head>
<body style="margin:0;background:#e3f2fd;font:32px sans-serif"><h1 style="margin:40px">Zustand</h1>
<script>
  let n = 0;
  addEventListener('quorva-fenster-zustand', (e) => {
    n += 1;
    fetch('/zustand?n=' + n + '&m=' + (e.detail.maximiert ? 1 : 0), {cache: 'no-store'});
  });
</script></body></html>
)";

constexpr guint32 SEITENFARBE = 0xe3f2fd;

// One screen pixel as 0xRRGGBB.
guint32 pixel(int x, int y) {
  GdkPixbuf* bild = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!bild) return 0xffffffff;
  const guchar* p = gdk_pixbuf_get_pixels(bild);
  const guint32 farbe = guint32(p[0]) << 16 | guint32(p[1]) << 8 | p[2];
  g_object_unref(bild);
  return farbe;
}

// The maximised flag of each event the page reported, in the page's order.
std::vector<int> gemeldete_zustaende(const std::string& log) {
  std::map<int, int> nach_nummer;
  constexpr std::string_view MARKE = "/zustand?n=";
  for (auto i = log.find(MARKE); i != std::string::npos; i = log.find(MARKE, i + 1)) {
    const auto m = log.find("&m=", i);
    if (m == std::string::npos) break;
    nach_nummer[std::stoi(log.substr(i + MARKE.size()))] = log[m + 3] - '0';
  }
  std::vector<int> folge;
  for (const auto& [n, m] : nach_nummer) folge.push_back(m);
  return folge;
}

// The window manager's state of a client window (_NET_WM_STATE as xprop prints it).
std::string wm_zustand(const std::string& id) { return ausfuehren({"xprop", "-id", id, "_NET_WM_STATE"}); }
bool hat(const std::string& text, std::string_view wort) { return text.find(wort) != std::string::npos; }

TEST_F(ProgrammTest, FensterzustandErreichtDieSeiteEinmalJeWechselUndNichtWaehrendMinimiert) {
  FENSTERMANAGER_NOETIG();
  gdk_init(nullptr, nullptr);
  server->datei_schreiben("index.html", ZUSTANDSSEITE);
  einstellungen(R"({"server": ")" + server->http() +
                R"(", "fenster": {"x": 100, "y": 100, "width": 1000, "height": 700}})");
  starten();
  std::string id;
  ASSERT_TRUE(warte_bis([&] { return !(id = fenster_namens("ERP Zustand")).empty(); }, 30));
  const auto zustaende = [&] { return gemeldete_zustaende(server->anfragen()); };
  // The loaded page has its state (not maximised), maybe more than once while it loads.
  ASSERT_TRUE(warte_bis([&] { return !zustaende().empty(); }, 20));
  probe::pumpen(1.5);
  const auto anfang = zustaende();
  for (const int m : anfang) EXPECT_EQ(m, 0);
  const std::size_t n = anfang.size();

  // The window manager's own requests as another client sends them (EWMH client messages to the
  // root window; xdotool can minimise and activate but not maximise).
  GdkWindow* fenster = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), std::stoul(id));
  ASSERT_NE(fenster, nullptr);
  const auto senden = [&](void (*anfrage)(GdkWindow*)) {
    anfrage(fenster);
    gdk_display_flush(gdk_display_get_default());
  };

  // Maximised: one event.
  senden(gdk_window_maximize);
  ASSERT_TRUE(warte_bis([&] { return hat(wm_zustand(id), "_NET_WM_STATE_MAXIMIZED_VERT"); }, 30)) << wm_zustand(id);
  EXPECT_TRUE(warte_bis([&] { return zustaende().size() == n + 1; }, 30));
  probe::pumpen(1.5);
  EXPECT_EQ(zustaende().size(), n + 1);
  EXPECT_EQ(zustaende().back(), 1);
  EXPECT_EQ(geometrie(id), BILDSCHIRM);
  // The page fills the maximised window (its frames at the new size may come late under load).
  EXPECT_TRUE(warte_bis([&] { return pixel(1900, 1060) == SEITENFARBE; }, 30)) << pixel(1900, 1060);
  probe::bildschirm("zustand-maximiert.png");

  // Minimised, and while minimised no longer maximised: nothing reaches the page.
  senden(gdk_window_iconify);
  ASSERT_TRUE(warte_bis([&] { return hat(wm_zustand(id), "_NET_WM_STATE_HIDDEN"); }, 30)) << wm_zustand(id);
  probe::pumpen(1.5);
  EXPECT_EQ(zustaende().size(), n + 1);
  senden(gdk_window_unmaximize);
  ASSERT_TRUE(warte_bis([&] {
    const auto z = wm_zustand(id);
    return hat(z, "_NET_WM_STATE_HIDDEN") && !hat(z, "_NET_WM_STATE_MAXIMIZED");
  }, 30)) << wm_zustand(id);
  probe::pumpen(1.5);
  EXPECT_EQ(zustaende().size(), n + 1);
  probe::bildschirm("zustand-minimiert.png");

  // Restored: the change made meanwhile reaches the page, once.
  ausfuehren({"xdotool", "windowactivate", id});
  ASSERT_TRUE(warte_bis([&] { return !hat(wm_zustand(id), "_NET_WM_STATE_HIDDEN"); }, 30)) << wm_zustand(id);
  EXPECT_TRUE(warte_bis([&] { return zustaende().size() == n + 2; }, 30));
  probe::pumpen(1.5);
  EXPECT_EQ(zustaende().size(), n + 2);
  EXPECT_EQ(zustaende().back(), 0);
  EXPECT_EQ(geometrie(id), (Geometrie{100, 100, 1000, 700}));
  EXPECT_TRUE(warte_bis([&] { return pixel(600, 200) == SEITENFARBE; }, 30)) << pixel(600, 200);
  EXPECT_EQ(pixel(1090, 790), SEITENFARBE);
  probe::bildschirm("zustand-wiederhergestellt.png");
  g_object_unref(fenster);
  EXPECT_EQ(beenden(), 0);
}

// An ERP page with a field that asks before it is left.
constexpr std::string_view FRAGESEITE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>ERP Übersicht</title></head>
<body style="margin:0;background:#e3f2fd;font:32px sans-serif;height:100vh">
<h1 style="margin:40px">Fake ERP</h1><input id="feld" style="margin:0 40px;font:28px sans-serif">
<script>
window.addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'x'; });
document.getElementById('feld').addEventListener('input', (e) => {
  fetch('/getippt?t=' + encodeURIComponent(e.target.value), {cache: 'no-store'});
});
</script></body></html>
)";

// The X windows with the name, as xdotool lists them.
std::vector<std::string> fenster_alle(const std::string& name) {
  std::vector<std::string> ids;
  std::istringstream zeilen(ausfuehren({"xdotool", "search", "--name", "^" + name + "$"}));
  for (std::string id; std::getline(zeilen, id);)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

// The quit from the notification item with two windows whose pages ask, the information box
// open: each window comes in front with its prompt, the second once the first is answered, and
// the quit goes on once both pages are left. The pictures show each prompt in front.
TEST_F(ProgrammTest, BeimBeendenKommtJedesFragendeFensterMitSeinerAbfrageNachVorn) {
  FENSTERMANAGER_NOETIG();
  gdk_init(nullptr, nullptr);
  probe::SniWaechter waechter;
  ASSERT_TRUE(waechter.bereit());
  umgebung.push_back("LANGUAGE=de");
  umgebung.push_back("LANG=de_DE.UTF-8");
  server->datei_schreiben("index.html", FRAGESEITE);
  einstellungen(R"({"server": ")" + server->http() +
                R"(", "fenster": {"x": 100, "y": 100, "width": 1000, "height": 700}})");
  starten();
  std::string a;
  ASSERT_TRUE(warte_bis([&] { return !(a = fenster_namens("ERP Übersicht")).empty(); }, 30));
  ASSERT_TRUE(warte_bis([&] { return !waechter.eintraege().empty(); }, 20));
  probe::pumpen(1.5);
  // Typed text in each page's field, a real user action after which a page may ask; the page
  // reports the field's text to the server. A key that came before the page took the click is
  // lost, so the typing is repeated until the field holds the text.
  const auto tippen = [&](const std::string& id, const std::string& text, const std::string& feld) {
    const auto g = geometrie(id);
    for (int i = 0; i < 4; ++i) {
      xdotool({{"windowactivate", "--sync", id},
               {"mousemove", std::to_string(g.x + 120), std::to_string(g.y + 140)},
               {"click", "1"},
               {"key", "ctrl+a"},
               {"type", text}});
      if (warte_bis([&] { return server->anfragen().find("/getippt?t=" + feld + "\"") != std::string::npos; }, 5)) return;
    }
    ADD_FAILURE() << "the field never held " << text;
  };
  tippen(a, "Entwurf A", "Entwurf%20A");
  ASSERT_TRUE(probe::druecken_bis(a, "ctrl+n", [&] { return fenster_alle("ERP Übersicht").size() == 2; }));
  std::string b;
  for (const auto& id : fenster_alle("ERP Übersicht"))
    if (id != a) b = id;
  probe::pumpen(1.5);
  tippen(b, "Entwurf B", "Entwurf%20B");
  // The information box, opened from B, and then more text in A: the shell counts A as the
  // window the user sees, while the box is kept above B.
  ASSERT_TRUE(waechter.klicken(quorva::sprache::text_holen("de", "tray.ueber")));
  ASSERT_TRUE(warte_bis([&] { return !fenster_namens(quorva::sprache::text_holen("de", "ueber.titel")).empty(); }, 20));
  probe::pumpen(1);
  tippen(a, "Entwurf A und mehr", "Entwurf%20A%20und%20mehr");
  probe::pumpen(0.5);

  // Whether the window's prompt is on the screen: the middle of its page no longer shows the
  // page's colour.
  const auto abfrage_sichtbar = [&](const std::string& id) {
    const auto g = geometrie(id);
    return pixel(g.x + g.breite / 2, g.y + g.hoehe / 2) != SEITENFARBE;
  };
  const auto vorn = [&](const std::string& id) {
    const std::string anderes = id == a ? b : a;
    return stapelplatz(id) > stapelplatz(anderes) && abfrage_sichtbar(id);
  };
  ASSERT_TRUE(waechter.klicken(quorva::sprache::text_holen("de", "tray.beenden")));
  std::string erstes;
  ASSERT_TRUE(warte_bis([&] {
    for (const auto& id : {a, b})
      if (vorn(id)) erstes = id;
    return !erstes.empty();
  }, 20)) << stapel();
  probe::pumpen(1);
  probe::bildschirm("beenden-erste-abfrage.png");
  EXPECT_EQ(ausfuehren({"xdotool", "getactivewindow"}), erstes + "\n");

  // Leave the first page: the other window comes in front with its prompt.
  xdotool({{"key", "Return"}});
  const std::string zweites = erstes == a ? b : a;
  EXPECT_TRUE(warte_bis([&] { return vorn(zweites); }, 20)) << stapel();
  probe::pumpen(1);
  probe::bildschirm("beenden-zweite-abfrage.png");
  EXPECT_TRUE(vorn(zweites)) << stapel();
  EXPECT_EQ(ausfuehren({"xdotool", "getactivewindow"}), zweites + "\n");

  // Leave it too: the quit goes on.
  xdotool({{"key", "Return"}});
  int status = 0;
  ASSERT_TRUE(warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, 40)) << stapel();
  kind = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(FensterverwaltungTest, MinimierenMaximierenUndWiederherstellenAusEinerAufgabe) {
  FENSTERMANAGER_NOETIG();
  erp_fenster("main", server->http("/"), {100, 100, 1280, 800});
  ASSERT_TRUE(warte_bis([&] { return p->fenster_sichtbar("main"); }, 30));
  const auto aktion = [&](fensterrahmen::Fensternachricht a) {
    // From a task: the action's worker makes the window requests.
    std::thread([&, a] { fenster::fensteraktion_ausfuehren(app, "main", a); }).join();
  };

  aktion(fensterrahmen::nachricht::Maximieren{});
  ASSERT_TRUE(warte_bis([&] { return p->fenster_maximiert("main"); }, 30));
  ASSERT_TRUE(warte_bis([&] { return p->fenster_platz("main") == plattform::Rechteck{0, 0, 1920, 1080}; }, 30))
      << p->fenster_platz("main")->breite;
  // Minimised from the maximised state: the placement still says maximised, with the rectangle
  // of the restored window.
  aktion(fensterrahmen::nachricht::Minimieren{});
  ASSERT_TRUE(warte_bis([&] { return p->fenster_minimiert("main"); }, 30));
  EXPECT_EQ(fenster::fensterplatz_lesen(app, "main"), (einstellungen::Fensterplatz{100, 100, 1280, 800, true}));

  fenster::fenster_nach_vorn(app);
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_minimiert("main"); }, 30));
  EXPECT_TRUE(p->fenster_maximiert("main"));
  aktion(fensterrahmen::nachricht::Maximieren{});
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_maximiert("main"); }, 30));
  ASSERT_TRUE(warte_bis([&] { return p->fenster_platz("main") == plattform::Rechteck{100, 100, 1280, 800}; }, 30));
  EXPECT_EQ(fenster::fensterplatz_lesen(app, "main"), (einstellungen::Fensterplatz{100, 100, 1280, 800, false}));
}

TEST_F(FensterverwaltungTest, SchliessenDesFenstermanagersNurBeiErpFensternGehalten) {
  FENSTERMANAGER_NOETIG();
  erp_fenster("main", server->http("/"), {100, 100, 1280, 800});
  plattform::Fensteroptionen andere;
  andere.label = "fenster-1";
  andere.titel = "Popup";
  andere.platz = plattform::Rechteck{300, 300, 400, 300};
  ASSERT_TRUE(p->fenster_erstellen(andere).ok());
  ASSERT_TRUE(p->fenster_zeigen("fenster-1").ok());
  schliessen_erlaubt = false;
  probe::pumpen(0.5);

  // Alt+F4 to each window: openbox sends it the close request.
  const auto schliessen = [&](const std::string& titel) {
    const auto id = ausfuehren({"xdotool", "search", "--name", "^" + titel + "$"});
    ASSERT_FALSE(id.empty()) << titel;
    const auto fenster_id = id.substr(0, id.find('\n'));
    xdotool({{"windowactivate", "--sync", fenster_id}, {"key", "--clearmodifiers", "alt+F4"}});
  };
  schliessen("Popup");
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_existiert("fenster-1"); }, 30)) << "not an ERP window: it closes";
  EXPECT_TRUE(angefragt.empty());

  ASSERT_TRUE(warte_bis([&] { return !ausfuehren({"xdotool", "search", "--name", "^Start$"}).empty(); }, 30));
  schliessen("Start");
  ASSERT_TRUE(warte_bis([&] { return !angefragt.empty(); }, 30)) << "the request reaches the shell";
  probe::pumpen(0.3);
  EXPECT_EQ(angefragt, std::vector<std::string>{"main"});
  EXPECT_TRUE(p->fenster_existiert("main")) << "held: the shell decides";
  EXPECT_EQ(beendet, 0);
}

}  // namespace
