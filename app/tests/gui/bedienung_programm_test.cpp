// The real program under Xvfb against the fake ERP server, driven as a user drives it: the
// notification item through a StatusNotifierWatcher of the test's own (its title, its menu
// entries clicked over D-Bus), the accelerator keys through xdotool, also under a Czech layout,
// and the context menu of a tab. The tabs are told apart by their document titles, which the
// window title follows: each page load draws a new mark and counts the keys the page receives
// ("b" shows the page's width in its own pixels instead).

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

#include "programmtest.hpp"
#include "sni_waechter.hpp"
#include "sprache/tabelle.hpp"

using probe::ausfuehren;
using probe::bildschirm;
using probe::lesen;
using probe::ProgrammTest;
using probe::warte_bis;

namespace {

// The program runs in English (LANGUAGE=en).
std::string sprache_text(std::string_view schluessel) { return quorva::sprache::text_holen("en", schluessel); }

constexpr std::string_view STARTSEITE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>-</title></head>
<body style="margin:0;background:#e3f2fd;font:32px sans-serif">
<a href="/ziel.html" style="position:absolute;left:20px;top:150px;height:60px">Eigener Link</a>
<a href="https://example.org/fremd" style="position:absolute;left:20px;top:300px;height:60px">Fremder Link</a>
<a href="/anmeldung.html" style="position:absolute;left:20px;top:450px;height:60px">Anmeldung</a>
<script>
const marke = 'T' + Math.random().toString(36).slice(2, 8);
let n = 0;
const zeigen = () => { document.title = marke + ' ' + n; };
zeigen();
addEventListener('keydown', e => {
  if (e.key === 'b') { document.title = marke + ' b' + innerWidth; return; }
  if (!['Control', 'Shift', 'Alt', 'AltGraph', 'Meta'].includes(e.key)) { n++; zeigen(); }
});
</script>
</body></html>
)";

constexpr std::string_view ZIEL = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Ziel</title></head><body><h1>Ziel</h1></body></html>
)";

// The ERP login page as the window-frame script knows it. The links stand where a click hits
// them with and without the tab bar above the page.
constexpr std::string_view ANMELDUNG = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Anmeldung</title></head>
<body style="margin:0;font:32px sans-serif"><div class="login-page">
<form class="login-card"><input type="email" name="email"><input type="password" name="password"></form>
<a href="/ziel.html" style="position:absolute;left:20px;top:150px;height:60px">Eigener Link</a></div></body></html>
)";

class BedienungProgrammTest : public ProgrammTest {
 protected:
  void SetUp() override {
    ::setenv("LANGUAGE", "en", 1);
    ProgrammTest::SetUp();
    server->datei_schreiben("index.html", STARTSEITE);
    server->datei_schreiben("ziel.html", ZIEL);
    server->datei_schreiben("anmeldung.html", ANMELDUNG);
    einstellungen(R"({"server": ")" + server->http() + R"(", "fenster": {"x": 0, "y": 0, "width": 1200, "height": 800}})");
  }
  void TearDown() override {
    std::system("setxkbmap us");
    ProgrammTest::TearDown();
  }

  // The window title of main, found once by the first page's mark.
  std::string titel() {
    if (main_id.empty()) return "";
    auto t = ausfuehren({"xdotool", "getwindowname", main_id});
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }
  std::string marke() { return titel().substr(0, titel().find(' ')); }
  // Waits until main's title satisfies the condition.
  bool titel_bis(const std::function<bool(const std::string&)>& f, double sekunden = 20) {
    return warte_bis([&] { return f(titel()); }, sekunden);
  }
  void tasten(const std::vector<std::vector<std::string>>& schritte) { probe::xdotool(schritte); }
  std::size_t fenster_anzahl(const std::string& name) {
    const auto ids = ausfuehren({"xdotool", "search", "--onlyvisible", "--name", name});
    return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), '\n'));
  }

  // Right-clicks at the place and waits (at most 10 s) for the menu's popup window to show.
  void rechtsklick(const std::string& x, const std::string& y) {
    const auto sichtbar = [&] {
      const auto ids = ausfuehren({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(kind), "."});
      return std::count(ids.begin(), ids.end(), '\n');
    };
    const auto vorher = sichtbar();
    tasten({{"mousemove", x, y}, {"click", "3"}});
    warte_bis([&] { return sichtbar() > vorher; }, 10);
  }

  std::string main_id;
};

TEST_F(BedienungProgrammTest, TastenKontextmenueUndTray) {
  probe::SniWaechter waechter;
  ASSERT_TRUE(waechter.bereit());
  starten();
  ASSERT_TRUE(warte_bis([&] {
    auto id = ausfuehren({"xdotool", "search", "--onlyvisible", "--name", "^T[a-z0-9]+ 0$"});
    if (const auto ende = id.find('\n'); ende != std::string::npos) id.resize(ende);
    main_id = id;
    return !main_id.empty();
  }, 40));
  // The item and its title.
  ASSERT_TRUE(warte_bis([&] { return !waechter.eintraege().empty(); }, 20));
  EXPECT_EQ(waechter.eigenschaft("Title"), "Quorva Suite (Buero)");
  std::string eins = marke();

  // Keys the shell takes never reach the page; the others do.
  tasten({{"mousemove", "600", "600"}, {"click", "1"}, {"key", "ctrl+1"}, {"key", "ctrl+shift+1"}, {"key", "x"}});
  ASSERT_TRUE(titel_bis([&](const std::string& t) { return t == eins + " 2"; })) << titel();
  // Ctrl+T: a second tab of the system, active.
  tasten({{"key", "ctrl+t"}});
  ASSERT_TRUE(titel_bis([&](const std::string& t) { return !t.starts_with(eins) && t.ends_with(" 0"); })) << titel();
  const std::string zwei = marke();
  tasten({{"key", "ctrl+1"}});
  EXPECT_TRUE(titel_bis([&](const std::string& t) { return t == eins + " 2"; })) << titel();
  tasten({{"key", "ctrl+9"}});
  EXPECT_TRUE(titel_bis([&](const std::string& t) { return t == zwei + " 0"; })) << titel();
  tasten({{"key", "ctrl+Tab"}});
  EXPECT_TRUE(titel_bis([&](const std::string& t) { return t == eins + " 2"; })) << titel();
  tasten({{"key", "ctrl+shift+Tab"}});
  EXPECT_TRUE(titel_bis([&](const std::string& t) { return t == zwei + " 0"; })) << titel();
  // Czech layout: the key in the place of 1 gives "+" there and still selects the first tab.
  ASSERT_EQ(std::system("setxkbmap cz"), 0);
  tasten({{"key", "ctrl+plus"}});
  EXPECT_TRUE(titel_bis([&](const std::string& t) { return t == eins + " 2"; })) << titel();
  ASSERT_EQ(std::system("setxkbmap us"), 0);

  // Ctrl+N: a window of its own; Ctrl+W on its one tab closes it.
  tasten({{"key", "ctrl+n"}});
  std::string drei_id;
  ASSERT_TRUE(warte_bis([&] {
    auto ids = ausfuehren({"xdotool", "search", "--onlyvisible", "--name", "^T[a-z0-9]+ 0$"});
    std::istringstream z(ids);
    for (std::string id; std::getline(z, id);)
      if (id != main_id) drei_id = id;
    return !drei_id.empty();
  }, 20));
  tasten({{"mousemove", "700", "600"}, {"windowfocus", drei_id}, {"click", "1"}, {"key", "ctrl+w"}});
  EXPECT_TRUE(warte_bis([&] {
    return ausfuehren({"xdotool", "search", "--onlyvisible", "--name", "^T[a-z0-9]+ 0$"}).find(drei_id) == std::string::npos;
  }, 20));

  // The context menu of a link of the tab's own system: "new tab" first, a tab in the background.
  tasten({{"windowfocus", main_id}, {"key", "ctrl+1"}});
  ASSERT_TRUE(titel_bis([&](const std::string& t) { return t.starts_with(eins); })) << titel();

  // The engine's own keys, after the shell's and the page's: Ctrl+plus zooms (the page gets
  // narrower in its own pixels) and Ctrl+0 undoes it; F5 and Ctrl+R load the page again (the
  // server sees each request, the new document draws a new mark); Alt+Left goes back.
  const auto breite = [&] {
    tasten({{"key", "b"}});
    int b = 0;
    titel_bis([&](const std::string& t) {
      const auto pos = t.find(" b");
      return pos != std::string::npos && (b = std::atoi(t.c_str() + pos + 2)) > 0;
    }, 10);
    tasten({{"key", "x"}});
    titel_bis([&](const std::string& t) { return t.find(" b") == std::string::npos; }, 10);
    return b;
  };
  const int normal = breite();
  ASSERT_GT(normal, 600) << titel();
  tasten({{"key", "ctrl+plus"}});
  EXPECT_TRUE(warte_bis([&] { return std::abs(breite() - normal / 1.1) <= 2; }, 20)) << titel();
  tasten({{"key", "ctrl+0"}});
  EXPECT_TRUE(warte_bis([&] { return breite() == normal; }, 20)) << titel();
  const auto startabrufe = [&] {
    const auto text = server->anfragen();
    std::size_t n = 0;
    for (auto pos = text.find(R"("pfad": "/", )"); pos != std::string::npos; pos = text.find(R"("pfad": "/", )", pos + 1)) ++n;
    return n;
  };
  for (const char* taste : {"F5", "ctrl+r"}) {
    const auto vorher = startabrufe();
    const std::string alt = marke();
    tasten({{"key", taste}});
    EXPECT_TRUE(warte_bis([&] { return startabrufe() == vorher + 1; }, 20)) << taste << "\n" << server->anfragen();
    EXPECT_TRUE(titel_bis([&](const std::string& t) { return t.ends_with(" 0") && !t.starts_with(alt); })) << taste << " " << titel();
  }
  tasten({{"mousemove", "100", "200"}, {"click", "1"}});
  ASSERT_TRUE(titel_bis([&](const std::string& t) { return t == "Ziel"; })) << titel();
  tasten({{"key", "alt+Left"}});
  EXPECT_TRUE(titel_bis([&](const std::string& t) { return t.starts_with("T") && t.ends_with(" 0"); })) << titel();
  eins = marke();
  rechtsklick("100", "200");
  bildschirm("bedienung-kontextmenue.png");
  tasten({{"key", "Down"}, {"key", "Return"}});
  probe::pumpen(1.5);
  EXPECT_TRUE(titel().starts_with(eins)) << "the new tab stays in the background: " << titel();
  tasten({{"key", "ctrl+9"}});
  EXPECT_TRUE(titel_bis([&](const std::string& t) { return t == "Ziel"; })) << titel();
  // A link of another origin keeps the engine's entries: the first one opens no tab of ours.
  tasten({{"key", "ctrl+1"}});
  rechtsklick("100", "350");
  tasten({{"key", "Escape"}, {"key", "ctrl+4"}});
  probe::pumpen(1);
  EXPECT_TRUE(titel().starts_with(eins)) << "three tabs only: " << titel();

  // Held Ctrl+W closes one tab: of three, two are left.
  tasten({{"key", "ctrl+9"}, {"keydown", "ctrl"}, {"keydown", "w"}, {"keydown", "w"}, {"keydown", "w"},
          {"keyup", "w"}, {"keyup", "ctrl"}});
  probe::pumpen(1.5);
  tasten({{"key", "ctrl+2"}});
  EXPECT_TRUE(titel_bis([&](const std::string& t) { return t == zwei + " 0"; })) << titel();
  tasten({{"key", "ctrl+3"}});
  probe::pumpen(1);
  EXPECT_EQ(titel(), zwei + " 0");

  // On the login page a link of the system gets no own entries: the first entry opens it in the tab.
  tasten({{"key", "ctrl+1"}, {"mousemove", "100", "500"}, {"click", "1"}});
  ASSERT_TRUE(titel_bis([&](const std::string& t) { return t == "Anmeldung"; })) << titel();
  probe::pumpen(1);
  rechtsklick("100", "200");
  tasten({{"key", "Down"}, {"key", "Return"}});
  EXPECT_TRUE(titel_bis([&](const std::string& t) { return t == "Ziel"; })) << titel();
  tasten({{"key", "ctrl+3"}});
  probe::pumpen(1);
  EXPECT_EQ(titel(), "Ziel") << "still two tabs";

  // Tray: reload the active tab (its page starts again), about once, settings, quit with the box open.
  // The switch comes back from the page's process first (the page may take the keys): the key for
  // the second page waits until it is in front.
  tasten({{"key", "ctrl+2"}});
  ASSERT_TRUE(titel_bis([&](const std::string& t) { return t == zwei + " 0"; })) << titel();
  tasten({{"key", "x"}});
  ASSERT_TRUE(titel_bis([&](const std::string& t) { return t == zwei + " 1"; })) << titel();
  ASSERT_TRUE(waechter.klicken("Reload"));
  EXPECT_TRUE(titel_bis([&](const std::string& t) { return t.ends_with(" 0") && !t.starts_with(zwei); })) << titel();
  const std::string ueber = sprache_text("ueber.titel");
  ASSERT_TRUE(waechter.klicken(sprache_text("tray.ueber")));
  ASSERT_TRUE(warte_bis([&] { return fenster_anzahl("^" + ueber + "$") == 1; }));
  ASSERT_TRUE(waechter.klicken(sprache_text("tray.ueber")));
  probe::pumpen(1);
  EXPECT_EQ(fenster_anzahl("^" + ueber + "$"), 1u);
  bildschirm("bedienung-ueber.png");
  ASSERT_TRUE(waechter.klicken(sprache_text("tray.einstellungen")));
  EXPECT_TRUE(warte_bis([&] { return fenster_anzahl("^" + sprache_text("einstellungen.seitentitel") + "$") == 1; }));
  ASSERT_TRUE(waechter.klicken(sprache_text("tray.beenden")));
  int status = -1;
  EXPECT_TRUE(warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, 30));
  kind = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // After the day: every file in the data folder, the engine's own included, is the user's
  // alone, and the shell's records read back.
  std::size_t dateien = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ordner)) {
    if (!e.is_regular_file()) continue;
    ++dateien;
    EXPECT_EQ(probe::modus(e.path()) & 0077, 0u) << e.path();
  }
  EXPECT_GT(dateien, 4u);
  EXPECT_NE(lesen(ordner / "einstellungen.json").find(server->http()), std::string::npos);
  EXPECT_NE(lesen(ordner / "installation.json").find("\"kennung\""), std::string::npos) << lesen(ordner / "installation.json");
  EXPECT_NE(lesen(ordner / "protokoll.log").find(" start Buero "), std::string::npos);
}

// Under a locale with a decimal comma (the numbers, LANGUAGE keeps the texts English) and a dark
// theme, no window of the program prints a style error: the ERP window and the settings window.
TEST_F(BedienungProgrammTest, UnterDezimalkommaOhneStilfehler) {
  probe::SniWaechter waechter;
  ASSERT_TRUE(waechter.bereit());
  umgebung.push_back("LANG=de_DE.UTF-8");
  umgebung.push_back("LC_ALL=");
  umgebung.push_back("GTK_THEME=Adwaita:dark");
  fehlerausgabe = basis / "stderr.txt";
  starten();
  ASSERT_TRUE(warte_bis([&] {
    return !ausfuehren({"xdotool", "search", "--onlyvisible", "--name", "^T[a-z0-9]+ 0$"}).empty();
  }, 40));
  ASSERT_TRUE(warte_bis([&] { return !waechter.eintraege().empty(); }, 20));
  ASSERT_TRUE(waechter.klicken(sprache_text("tray.einstellungen")));
  EXPECT_TRUE(warte_bis([&] { return fenster_anzahl("^" + sprache_text("einstellungen.seitentitel") + "$") == 1; }));
  // The settings window in its dark colour, not the theme's grey: RGBA(20, 24, 31) until its
  // page paints, then the page's own dark background.
  const auto g = geometrie(fenster_namens(sprache_text("einstellungen.seitentitel")));
  ASSERT_GT(g.breite, 100) << g;
  const auto pixel = [&] {
    GdkPixbuf* bild = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), g.x + g.breite / 2, g.y + g.hoehe / 2, 1, 1);
    if (!bild) return std::string("-");
    const guchar* b = gdk_pixbuf_get_pixels(bild);
    const std::string text = std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]);
    g_object_unref(bild);
    return text;
  };
  bildschirm("dezimalkomma-einstellungen.png");  // also opens the display for the pixel
  const std::string farbe = pixel();
  EXPECT_TRUE(farbe == "20,24,31" || farbe == "12,14,18") << farbe;
  EXPECT_EQ(beenden(), 0);
  const auto ausgabe = lesen(*fehlerausgabe);
  EXPECT_EQ(ausgabe.find("Theme parsing error"), std::string::npos) << ausgabe;
}

// A proxy set only in the desktop's settings: the system choice page's picture search reaches
// the login page and its picture only through it, as the pages do.
TEST_F(BedienungProgrammTest, HinterDemProxyDesDesktops) {
  const std::string bild = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'b');
  server->datei_schreiben("index.html", R"(<!DOCTYPE html><title>ERP Anmeldung</title><script type="module" src="/assets/index-1.js"></script>)"
                                        R"(<h1 class="login-page">Fake ERP</h1>)");
  server->datei_schreiben("assets/index-1.js", R"(import "./assets/login-1.css";)");
  server->datei_schreiben("assets/login-1.css", ".login-page::before{background:url(/assets/login-bg.png) center/cover}");
  server->datei_schreiben("assets/login-bg.png", bild);
  const std::string produktiv = "http://erp.quorva-proxy.invalid";
  einstellungen(R"({"server": ")" + produktiv + R"(", "testserver": "http://test.quorva-proxy.invalid", "testAnbieten": true})");
  desktop_proxy();
  if (HasFatalFailure()) return;
  starten();
  EXPECT_TRUE(warte_bis([&] { return lesen(ordner / "hintergrund.bild") == bild; }, 40)) << server->anfragen();
  EXPECT_TRUE(ueber_proxy(produktiv + "/assets/login-bg.png")) << server->anfragen();
  EXPECT_EQ(beenden(), 0);
}

// At login the shell often starts before the panel: the item reaches a watcher that comes 6 s
// later, and the watcher of a panel that restarts, each with its whole menu.
TEST_F(BedienungProgrammTest, SpaeterUndNeuGestarteterWaechterBekommtDasSymbol) {
  const auto beginn = std::chrono::steady_clock::now();
  starten();
  EXPECT_TRUE(warte_bis([&] { return !ausfuehren({"xdotool", "search", "--onlyvisible", "--name", "^T[a-z0-9]+ 0$"}).empty(); }, 30));
  probe::pumpen(std::max(0.0, 6.0 - std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count()));
  std::vector<std::string> erwartet;
  for (const char* k : {"tray.anzeigen", "tray.neu_laden", "tray.einstellungen", "tray.updates", "tray.ueber", "", "tray.beenden"})
    erwartet.push_back(*k ? sprache_text(k) : "");
  const auto menue_texte = [](probe::SniWaechter& w) {
    std::vector<std::string> texte;
    for (const auto& [id, text] : w.menue()) texte.push_back(text);
    return texte;
  };
  {
    probe::SniWaechter spaet;
    ASSERT_TRUE(spaet.bereit());
    ASSERT_TRUE(warte_bis([&] { return !spaet.eintraege().empty(); }, 20));
    EXPECT_EQ(spaet.eigenschaft("Title"), "Quorva Suite (Buero)");
    EXPECT_EQ(menue_texte(spaet), erwartet);
  }
  probe::pumpen(1);
  probe::SniWaechter neu;
  ASSERT_TRUE(neu.bereit());
  ASSERT_TRUE(warte_bis([&] { return !neu.eintraege().empty(); }, 20));
  EXPECT_EQ(menue_texte(neu), erwartet);
  EXPECT_EQ(lesen(ordner / "protokoll.log").find(" fehler tray "), std::string::npos) << lesen(ordner / "protokoll.log");
  // Its entries work: quit.
  ASSERT_TRUE(neu.klicken(sprache_text("tray.beenden")));
  int status = -1;
  EXPECT_TRUE(warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, 30));
  kind = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// An ERP page with a word twice, and a link that opens a popup of the system. The key "l" puts
// the page's selection into its title: the id of the match's element and its text.
constexpr std::string_view SUCHSEITE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Suche</title></head>
<body style="margin:0;font:32px sans-serif">
<p style="margin:140px 20px 0">Offene Posten: <span id="a">Rechnung</span> 4711, <span id="b">Rechnung</span> 4712</p>
<a href="/ziel.html" target="_blank" style="position:absolute;left:20px;top:300px;height:60px">Neues Fenster</a>
<script>
addEventListener('keydown', e => {
  if (e.key !== 'l') return;
  const s = getSelection();
  document.title = 'S:' + (s.rangeCount ? s.getRangeAt(0).startContainer.parentNode.id + ':' + s : '');
});
</script>
</body></html>
)";

// The keys users expect, with the real program: Ctrl+F finds a word in the ERP page (Enter goes
// to the next match, Escape closes the bar), Ctrl+W closes a popup, Escape and Ctrl+W close the
// settings window. Under a German locale with German texts.
TEST_F(BedienungProgrammTest, SuchenUndDialogeSchliessenMitTasten) {
  umgebung = {"LANGUAGE=de", "LC_ALL=de_DE.utf8"};
  const auto de = [](std::string_view k) { return quorva::sprache::text_holen("de", k); };
  server->datei_schreiben("index.html", SUCHSEITE);
  probe::SniWaechter waechter;
  ASSERT_TRUE(waechter.bereit());
  starten();
  ASSERT_TRUE(warte_bis([&] { return !(main_id = fenster_namens("Suche")).empty(); }, 40));
  probe::pumpen(1);

  tasten({{"mousemove", "600", "600"}, {"click", "1"}, {"key", "ctrl+f"}});
  // The bar opens once the page has left the key.
  probe::pumpen(1);
  tasten({{"type", "rechnung"}});
  probe::pumpen(1);
  bildschirm("programm-suchleiste.png");
  tasten({{"key", "Return"}});
  probe::pumpen(0.5);
  tasten({{"key", "Escape"}, {"key", "l"}});
  EXPECT_TRUE(titel_bis([](const std::string& t) { return t == "S:b:Rechnung"; }, 10)) << titel();

  // Ctrl+W closes a popup of the system.
  tasten({{"mousemove", "100", "320"}, {"click", "1"}});
  std::string popup;
  ASSERT_TRUE(warte_bis([&] { return !(popup = fenster_namens("Ziel")).empty(); }, 20));
  probe::pumpen(1);
  const auto pg = geometrie(popup);
  tasten({{"windowfocus", "--sync", popup},
          {"mousemove", std::to_string(pg.x + pg.breite / 2), std::to_string(pg.y + pg.hoehe / 2)},
          {"click", "1"},
          {"key", "ctrl+w"}});
  EXPECT_TRUE(warte_bis([&] { return fenster_namens("Ziel").empty(); }, 20));

  // Escape and Ctrl+W close the settings window.
  const std::string seitentitel = de("einstellungen.seitentitel");
  for (const char* taste : {"Escape", "ctrl+w"}) {
    ASSERT_TRUE(waechter.klicken(de("tray.einstellungen")));
    std::string fenster;
    ASSERT_TRUE(warte_bis([&] { return !(fenster = fenster_namens(seitentitel)).empty(); }, 20));
    probe::pumpen(1.5);
    if (taste == std::string("Escape")) bildschirm("programm-einstellungen.png");
    const auto g = geometrie(fenster);
    tasten({{"windowfocus", "--sync", fenster},
            {"mousemove", std::to_string(g.x + g.breite / 2), std::to_string(g.y + g.hoehe / 2)},
            {"click", "1"},
            {"key", taste}});
    EXPECT_TRUE(warte_bis([&] { return fenster_namens(seitentitel).empty(); }, 20)) << taste;
  }
  EXPECT_EQ(beenden(), 0);
}

// The text of an open message box of the program (the last argument of its process); "" when
// none is open.
std::string meldungstext() {
  std::error_code egal;
  for (const auto& e : std::filesystem::directory_iterator("/proc", egal)) {
    const std::string aufruf = lesen(e.path() / "cmdline");
    std::vector<std::string> argumente;
    for (std::size_t a = 0, b; (b = aufruf.find('\0', a)) != std::string::npos; a = b + 1)
      argumente.push_back(aufruf.substr(a, b - a));
    if (argumente.size() == 5 && argumente[1] == "--quorva-meldung") return argumente[4];
  }
  return "";
}

// The crash box is wholly in the user's language, also under a German locale whose C library
// names the signal in German: the real program ended by SIGSEGV, in Chinese and in English.
TEST_F(BedienungProgrammTest, AbsturzMeldungInDerSpracheDesNutzers) {
  for (const std::string sprache : {"zh", "en"}) {
    SCOPED_TRACE(sprache);
    umgebung = {"LANGUAGE=" + sprache, "LC_ALL=de_DE.utf8"};
    starten();
    ASSERT_TRUE(warte_bis([&] { return !ausfuehren({"xdotool", "search", "--onlyvisible", "--name", "^T[a-z0-9]+ 0$"}).empty(); }, 40));
    ::kill(kind, SIGSEGV);
    const std::string titel = quorva::sprache::text_holen(sprache, "app.name");
    std::string box;
    ASSERT_TRUE(warte_bis([&] { return !(box = fenster_namens(titel)).empty(); }, 20));
    probe::pumpen(1);
    bildschirm("absturz-" + sprache + ".png");
    const std::string text = meldungstext();
    // Sent by another process: no address.
    const std::string signal = quorva::sprache::text_holen(sprache, "abbruch.signal", {{"nummer", "11"}, {"name", "SIGSEGV"}});
    EXPECT_TRUE(text.starts_with(quorva::sprache::text_holen(sprache, "abbruch.fehler", {{"fehler", signal}}) + "\n"))
        << text;
    for (const char* deutsch : {"Speicherzugriffsfehler", "Adresse", "Fehler"}) EXPECT_EQ(text.find(deutsch), std::string::npos) << text;
    tasten({{"windowfocus", "--sync", box}, {"key", "Return"}});
    int status = 0;
    EXPECT_TRUE(warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, 20));
    kind = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    EXPECT_NE(lesen(ordner / "protokoll.log").find(" fehler abbruch.fehler Signal 11 (SIGSEGV) (Thread "), std::string::npos)
        << lesen(ordner / "protokoll.log");
  }
}

// The about box's text is selected and copied as support needs it: a click into it, Ctrl+A and
// Ctrl+C give the whole text with the installation id.
TEST_F(BedienungProgrammTest, UeberBoxTextIstKopierbar) {
  umgebung = {"LANGUAGE=de", "LC_ALL=de_DE.utf8"};
  probe::SniWaechter waechter;
  ASSERT_TRUE(waechter.bereit());
  starten();
  ASSERT_TRUE(warte_bis([&] { return !ausfuehren({"xdotool", "search", "--onlyvisible", "--name", "^T[a-z0-9]+ 0$"}).empty(); }, 40));
  const std::string installation = lesen(ordner / "installation.json");
  const auto kennung = nlohmann::json::parse(installation, nullptr, false).value("kennung", std::string());
  ASSERT_FALSE(kennung.empty()) << installation;
  const std::string titel = quorva::sprache::text_holen("de", "ueber.titel");
  ASSERT_TRUE(warte_bis([&] { return !waechter.eintraege().empty(); }, 20));
  ASSERT_TRUE(waechter.klicken(quorva::sprache::text_holen("de", "tray.ueber")));
  std::string box;
  ASSERT_TRUE(warte_bis([&] { return !(box = fenster_namens(titel)).empty(); }, 20));
  probe::pumpen(1);
  const auto g = geometrie(box);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "leer", -1);
  gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  // The text fills the box above its button; its middle is text.
  tasten({{"windowfocus", "--sync", box},
          {"mousemove", std::to_string(g.x + g.breite / 2), std::to_string(g.y + g.hoehe / 3)},
          {"click", "1"},
          {"key", "ctrl+a"},
          {"key", "ctrl+c"}});
  std::string kopie;
  EXPECT_TRUE(warte_bis([&] {
    gchar* k = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    kopie = k ? k : "";
    g_free(k);
    return kopie.find(kennung) != std::string::npos;
  }, 10)) << kopie;
  EXPECT_NE(kopie.find(quorva::sprache::text_holen("de", "ueber.installation", {{"id", kennung}})), std::string::npos) << kopie;
  bildschirm("programm-ueber-gewaehlt.png");
  EXPECT_EQ(beenden(), 0);
}

}  // namespace
