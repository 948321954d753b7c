// The real program under Xvfb and openbox with the real print helper beside it, the private CUPS
// scheduler and the fake ERP server: the settings window opened from the error page and from an
// ERP page's printer action, where it stands and what the window manager offers for it, saving
// with refused, unwritable and good input, the printer section with a test print and a saved
// assignment, the updates section, and the window manager's close.

#include <regex>

#include "farbportal.hpp"
#include "programmtest.hpp"

using probe::auftraege;
using probe::druecken_bis;
using probe::lesen;
using probe::ProgrammTest;
using probe::warte_bis;
using probe::xdotool;

namespace {

// Reads the print status on load (a page of a server the shell may print for) and, on a click,
// opens the settings at the printers as the window-frame script's printer button does; a click
// into the bottom-left corner asks for the updates as the update button does.
constexpr const char* ERP_SEITE = R"(<!doctype html><meta charset="utf-8"><title>ERP Start</title>
<body style="margin:0;height:100vh;background:#e8f5e9"><h1 style="margin:120px 40px">ERP</h1><script>
document.body.addEventListener('click', (ev) => window.open(
  ev.clientX < 100 && ev.clientY > window.innerHeight - 100 ? 'quorva-fenster:update' : 'quorva-fenster:drucker'));
(async () => {
  let text;
  try {
    const status = await window.quorvaDruck.status();
    text = 'status=' + (status && status.version);
  } catch (e) {
    text = 'status-fehler=' + (e && e.message || e);
  }
  await fetch('/ergebnis', {method: 'POST', body: text});
})();
</script></body>)";

// The numbers of an xprop line "NAME(TYPE) = a, b, c".
std::vector<int> zahlen(const std::string& text) {
  std::vector<int> werte;
  const auto gleich = text.find('=');
  if (gleich == std::string::npos) return werte;
  static const std::regex zahl("-?[0-9]+");
  const std::string rest = text.substr(gleich + 1);
  for (std::sregex_iterator it(rest.begin(), rest.end(), zahl), ende; it != ende; ++it) werte.push_back(std::stoi(it->str()));
  return werte;
}

// Whether the whole screen shows one colour (nothing painted yet).
bool einfarbig() {
  gdk_init(nullptr, nullptr);
  GdkWindow* wurzel = gdk_get_default_root_window();
  GdkPixbuf* bild = gdk_pixbuf_get_from_window(wurzel, 0, 0, gdk_window_get_width(wurzel), gdk_window_get_height(wurzel));
  if (!bild) return true;
  const int kanaele = gdk_pixbuf_get_n_channels(bild);
  const int zeile = gdk_pixbuf_get_rowstride(bild);
  const guchar* punkte = gdk_pixbuf_get_pixels(bild);
  bool gleich = true;
  for (int y = 0; gleich && y < gdk_pixbuf_get_height(bild); ++y)
    for (int x = 0; gleich && x < gdk_pixbuf_get_width(bild); ++x)
      gleich = std::equal(punkte + y * zeile + x * kanaele, punkte + y * zeile + x * kanaele + 3, punkte);
  g_object_unref(bild);
  return gleich;
}

class EinstellungenProgramm : public ProgrammTest {
 protected:
  std::string log() { return lesen(ordner / "protokoll.log"); }
  // The shell's window of the settings window's width.
  std::string einstellungsfenster() {
    const auto liste = probe::ausfuehren({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(kind)});
    std::istringstream zeilen(liste);
    for (std::string id; std::getline(zeilen, id);)
      if (!id.empty() && geometrie(id).breite == 560) return id;
    return "";
  }
  // The shell's largest visible window: main, maximised.
  std::string hauptfenster() {
    const auto liste = probe::ausfuehren({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(kind)});
    std::string bestes;
    long flaeche = 0;
    std::istringstream zeilen(liste);
    for (std::string id; std::getline(zeilen, id);) {
      if (id.empty() || id == einstellungsfenster()) continue;
      const auto g = geometrie(id);
      if (static_cast<long>(g.breite) * g.hoehe > flaeche) {
        flaeche = static_cast<long>(g.breite) * g.hoehe;
        bestes = id;
      }
    }
    return bestes;
  }
  // Whether a print helper that the shell started runs now.
  bool helfer_laeuft() {
    std::error_code fehler;
    for (const auto& eintrag : std::filesystem::directory_iterator("/proc", fehler)) {
      std::ifstream datei(eintrag.path() / "stat");
      std::string stat;
      if (!std::getline(datei, stat)) continue;
      const auto auf = stat.find('(');
      const auto zu = stat.rfind(')');
      if (auf == std::string::npos || zu == std::string::npos || zu + 2 >= stat.size()) continue;
      std::istringstream rest(stat.substr(zu + 2));
      char zustand = 0;
      pid_t eltern = 0;
      rest >> zustand >> eltern;
      if (eltern == kind && stat.substr(auf + 1, zu - auf - 1) == "quorva-druck") return true;
    }
    return false;
  }
  // A settings page just opened asks the print helper for the printers and builds its sections
  // (and moves the focus to the section asked for) once the answer is in: the helper is seen
  // running and then gone. A helper run too short to be seen costs the first bound; by then the
  // page has given up waiting for it anyway (after 10 s).
  void seite_abwarten() {
    warte_bis([&] { return helfer_laeuft(); }, 15);
    warte_bis([&] { return !helfer_laeuft(); }, 60);
    probe::pumpen(2);
  }
  // Clicks into main's page (its printer action) until the settings window is there.
  std::string drucker_oeffnen(const std::string& haupt) {
    std::string fenster;
    for (int i = 0; i < 10 && fenster.empty(); ++i) {
      const auto h = geometrie(haupt);
      xdotool({{"mousemove", std::to_string(h.x + h.breite / 2), std::to_string(h.y + h.hoehe / 2)}, {"click", "1"}});
      warte_bis([&] { return !(fenster = einstellungsfenster()).empty(); }, 3);
    }
    return fenster;
  }
  // The client area of a window on the screen. (Checked under openbox: `xdotool
  // getwindowgeometry` gives a framed window's client origin plus the frame's left and top
  // widths once more, 20 px too low for a title bar of 20; xwininfo's absolute corner is right.)
  probe::Geometrie bildschirmlage(const std::string& id) {
    const auto text = probe::ausfuehren({"xwininfo", "-id", id});
    probe::Geometrie g;
    const auto wert = [&](const std::string& name) {
      const auto stelle = text.find(name);
      return stelle == std::string::npos ? -1 : std::stoi(text.substr(stelle + name.size()));
    };
    g.x = wert("Absolute upper-left X:");
    g.y = wert("Absolute upper-left Y:");
    g.breite = wert("Width:");
    g.hoehe = wert("Height:");
    return g;
  }
  // Where the settings window stands: decorated by the window manager, its outer rectangle
  // (frame and title bar included) centred on main's and inside the work area.
  void lage_pruefen(const std::string& id, const std::string& haupt) {
    const auto g = bildschirmlage(id);
    const auto h = bildschirmlage(haupt);
    const auto rahmen = zahlen(probe::ausfuehren({"xprop", "-id", id, "_NET_FRAME_EXTENTS"}));
    ASSERT_EQ(rahmen.size(), 4u);
    EXPECT_GT(rahmen[2], 0) << "keine Titelleiste";
    EXPECT_EQ(g.breite, 560);
    EXPECT_EQ(g.hoehe, 860);
    const probe::Geometrie aussen{g.x - rahmen[0], g.y - rahmen[2], g.breite + rahmen[0] + rahmen[1],
                                  g.hoehe + rahmen[2] + rahmen[3]};
    EXPECT_LE(std::abs(2 * aussen.x + aussen.breite - (2 * h.x + h.breite)), 1) << aussen << " / " << h;
    EXPECT_LE(std::abs(2 * aussen.y + aussen.hoehe - (2 * h.y + h.hoehe)), 1) << aussen << " / " << h;
    const auto arbeit = zahlen(probe::ausfuehren({"xprop", "-root", "_NET_WORKAREA"}));
    ASSERT_GE(arbeit.size(), 4u);
    EXPECT_GE(aussen.x, arbeit[0]);
    EXPECT_GE(aussen.y, arbeit[1]);
    EXPECT_LE(aussen.x + aussen.breite, arbeit[0] + arbeit[2]);
    EXPECT_LE(aussen.y + aussen.hoehe, arbeit[1] + arbeit[3]);
  }
};

TEST_F(EinstellungenProgramm, VomFehlerUndVomErpFensterBisZumProbedruck) {
  if (probe::ausfuehren({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") == std::string::npos)
    GTEST_SKIP() << "kein Fenstermanager";
  server->datei_schreiben("index.html", ERP_SEITE);
  // A server that refuses connections (one that has just ended): main shows the error page.
  std::string tot;
  {
    auto beendet = quorva::testhilfe::ErpServer::starten();
    ASSERT_TRUE(beendet);
    tot = beendet->http();
  }
  const std::string alt = R"({"server": ")" + tot + R"("})";
  einstellungen(alt);
  const std::size_t a4_vorher = auftraege("A4");
  // The page texts in English, whatever the machine's language: the titles below are English.
  umgebung.push_back("LANGUAGE=en");
  starten();
  std::string haupt;
  ASSERT_TRUE(warte_bis([&] { return !(haupt = hauptfenster()).empty() && geometrie(haupt).breite > 1000; }, 60));
  // The error page takes its title from its texts and then focuses its retry button; the change
  // button stands before it.
  ASSERT_TRUE(warte_bis([&] {
    return !probe::ausfuehren({"xdotool", "search", "--name", "Connection error$"}).empty();
  }, 60)) << log();
  // Its picture once the screen shows more than one colour (the page has painted).
  EXPECT_TRUE(warte_bis([] { return !einfarbig(); }, 30));
  probe::bildschirm("fehlerseite.png");
  // The page focuses its retry button once its texts are in; the change button stands just
  // before it. (Clicking at a computed place misses: the card grows when its texts arrive.)
  std::string fenster;
  xdotool({{"windowactivate", "--sync", haupt}, {"key", "shift+Tab", "Return"}});
  warte_bis([&] { return !(fenster = einstellungsfenster()).empty(); }, 20);
  ASSERT_FALSE(fenster.empty()) << log();
  lage_pruefen(fenster, haupt);
  seite_abwarten();
  // The window asks the window manager for move, resize and close only (Motif hints: flags
  // functions and decorations, functions 0x26, decorations border, resize handle, title and
  // menu 0x1e). Checked under openbox: it keeps offering minimise and maximise (its
  // _NET_WM_ALLOWED_ACTIONS still lists them) for any window that can be resized, whatever the
  // hints or window type say; it drops maximise only for a window of fixed size.
  const auto hinweise = probe::ausfuehren({"xprop", "-id", fenster, "_MOTIF_WM_HINTS"});
  EXPECT_NE(hinweise.find("= 0x3, 0x26, 0x1e,"), std::string::npos) << hinweise;
  const auto aktionen = probe::ausfuehren({"xprop", "-id", fenster, "_NET_WM_ALLOWED_ACTIONS"});
  EXPECT_NE(aktionen.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << aktionen;
  EXPECT_NE(aktionen.find("_NET_WM_ACTION_MOVE"), std::string::npos) << aktionen;
  EXPECT_NE(aktionen.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << aktionen;
  probe::bildschirm("einstellungen-systeme.png");

  // Refused input: the field is marked and nothing is written.
  xdotool({{"windowactivate", "--sync", fenster}, {"key", "--clearmodifiers", "ctrl+a"},
           {"type", "--delay", "20", "ftp://falsch.example"}, {"key", "Return"}});
  probe::pumpen(1.5);
  probe::bildschirm("einstellungen-ungueltig.png");
  EXPECT_FALSE(std::filesystem::exists(ordner / "einstellungen.json.neu"));
  EXPECT_EQ(lesen(ordner / "einstellungen.json"), alt);

  // A settings file that cannot be replaced (root ignores permissions, so a folder stands in its
  // place): the save is reported as failed, the window stays and nothing is taken over.
  std::filesystem::remove(ordner / "einstellungen.json");
  std::filesystem::create_directory(ordner / "einstellungen.json");
  xdotool({{"windowactivate", "--sync", fenster}, {"key", "--clearmodifiers", "ctrl+a"},
           {"type", "--delay", "20", server->http()}});
  ASSERT_TRUE(druecken_bis(fenster, "Return", [&] { return log().find(" fehler einstellungen ") != std::string::npos; }))
      << log();
  probe::pumpen(1);
  probe::bildschirm("einstellungen-nicht-geschrieben.png");
  EXPECT_EQ(log().find(" server "), std::string::npos) << log();
  EXPECT_FALSE(einstellungsfenster().empty());

  // Writable again: saved, logged, the window closes and the open tab moves to the new server,
  // whose pages may print.
  std::filesystem::remove(ordner / "einstellungen.json");
  ASSERT_TRUE(druecken_bis(fenster, "Return", [&] {
    return lesen(ordner / "einstellungen.json").find(server->http()) != std::string::npos;
  })) << log();
  EXPECT_NE(log().find(" server " + server->http() + "\n"), std::string::npos) << log();
  EXPECT_TRUE(warte_bis([&] { return einstellungsfenster().empty(); }, 20));
  ASSERT_TRUE(warte_bis([&] { return server->anfragen().find("status=1") != std::string::npos; }, 40))
      << server->anfragen() << log();

  // The ERP page's printer action: the settings at the printers, centred again.
  fenster = drucker_oeffnen(haupt);
  ASSERT_FALSE(fenster.empty()) << log();
  lage_pruefen(fenster, haupt);
  seite_abwarten();
  probe::bildschirm("einstellungen-drucker.png");
  // The A4 select lists the queues of the private scheduler (its list kept as a picture).
  xdotool({{"windowactivate", "--sync", fenster}, {"key", "--clearmodifiers", "space"}});
  probe::pumpen(1);
  probe::bildschirm("einstellungen-druckerliste.png");
  xdotool({{"key", "Escape"}});
  probe::pumpen(0.5);

  // The A4 select has the focus: the first installed queue, then its test print (the helper
  // renders and spools a page: slow on a loaded machine).
  xdotool({{"windowactivate", "--sync", fenster}, {"key", "--clearmodifiers", "Down"}, {"key", "Tab"}});
  const auto probedruck = [&] { return log().find(" probedruck a4 ") != std::string::npos; };
  xdotool({{"key", "--clearmodifiers", "Return"}});
  if (!warte_bis(probedruck, 60)) xdotool({{"windowactivate", "--sync", fenster}, {"key", "--clearmodifiers", "Return"}});
  ASSERT_TRUE(warte_bis(probedruck, 60)) << log();
  EXPECT_NE(log().find(" probedruck a4 ok\n"), std::string::npos) << log();
  EXPECT_TRUE(warte_bis([&] { return auftraege("A4") == a4_vorher + 1; }, 30)) << auftraege("A4");
  probe::pumpen(0.5);
  probe::bildschirm("einstellungen-probedruck.png");
  // The assignment is saved with the systems: back to the tab bar, the systems tab, its field.
  xdotool({{"windowactivate", "--sync", fenster}, {"key", "--clearmodifiers", "shift+Tab"}, {"key", "shift+Tab"},
           {"key", "Left"}, {"key", "Tab"}});
  ASSERT_TRUE(druecken_bis(fenster, "Return", [&] {
    static const std::regex a4(R"("a4"\s*:\s*"A4")");
    return std::regex_search(lesen(ordner / "einstellungen.json"), a4);
  })) << lesen(ordner / "einstellungen.json");
  EXPECT_TRUE(warte_bis([&] { return einstellungsfenster().empty(); }, 20));

  // Open again at the printers, then asked for the updates while open (the update button's
  // action): the same window, only brought forward, now at its updates section. This copy is
  // not installed: its status says so and it offers no install.
  fenster = drucker_oeffnen(haupt);
  ASSERT_FALSE(fenster.empty()) << log();
  seite_abwarten();
  {
    const auto h = geometrie(haupt);
    xdotool({{"mousemove", std::to_string(h.x + 40), std::to_string(h.y + h.hoehe - 40)}, {"click", "1"}});
  }
  EXPECT_TRUE(warte_bis([&] { return probe::ausfuehren({"xdotool", "getactivewindow"}) == fenster + "\n"; }, 10));
  EXPECT_EQ(einstellungsfenster(), fenster);
  EXPECT_EQ(probe::ausfuehren({"xdotool", "search", "--name", "Settings$"}), fenster + "\n");
  probe::pumpen(1.5);
  probe::bildschirm("einstellungen-updates.png");

  // The window manager's close: the window goes, the shell runs on.
  xdotool({{"windowactivate", "--sync", fenster}, {"key", "--clearmodifiers", "alt+F4"}});
  EXPECT_TRUE(warte_bis([&] { return einstellungsfenster().empty(); }, 20));
  probe::pumpen(1);
  EXPECT_EQ(::kill(kind, 0), 0);
  EXPECT_FALSE(hauptfenster().empty());
  EXPECT_EQ(log().find(" ende"), std::string::npos) << log();
  EXPECT_EQ(beenden(), 0);
}

// After "stay" in a leave prompt the engine still names the about:blank the close asked for,
// while the view shows the ERP page unchanged: the page's printer action must still open the
// settings. The first real click lets the page ask before it is left; every further click is
// its printer action.
TEST_F(EinstellungenProgramm, NachBleibenInDerVerlassenAbfrageOeffnetDerDruckerknopfDieEinstellungen) {
  if (probe::ausfuehren({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") == std::string::npos)
    GTEST_SKIP() << "kein Fenstermanager";
  server->datei_schreiben("index.html", R"(<!doctype html><meta charset="utf-8"><title>ERP Eingaben</title>
<body style="margin:0;height:100vh;background:#fff3e0"><h1 style="margin:120px 40px">Ungespeicherte Eingaben</h1><script>
addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'x'; });
document.body.addEventListener('click', () => {
  if (window.geklickt) window.open('quorva-fenster:drucker');
  window.geklickt = true;
  document.title = 'ERP geklickt';
});
</script></body>)");
  einstellungen(R"({"server": ")" + server->http() + R"("})");
  starten();
  std::string haupt;
  ASSERT_TRUE(warte_bis([&] { return !(haupt = hauptfenster()).empty() && geometrie(haupt).breite > 1000; }, 60));
  ASSERT_TRUE(warte_bis([&] { return !fenster_namens("ERP Eingaben").empty(); }, 60)) << log();
  const auto h = geometrie(haupt);
  xdotool({{"mousemove", std::to_string(h.x + h.breite / 2), std::to_string(h.y + h.hoehe / 2)}, {"click", "1"}});
  ASSERT_TRUE(warte_bis([&] { return !fenster_namens("ERP geklickt").empty(); }, 20)) << log();

  // The window manager's close of the last window: the page asks; Escape stays.
  probe::schliessen_anfragen(haupt);
  probe::pumpen(2);
  probe::bildschirm("bleiben-abfrage.png");
  xdotool({{"windowactivate", "--sync", haupt}, {"key", "--clearmodifiers", "Escape"}});
  probe::pumpen(1);
  ASSERT_EQ(::kill(kind, 0), 0);
  ASSERT_FALSE(fenster_namens("ERP geklickt").empty()) << "the page stays";
  probe::bildschirm("bleiben-geblieben.png");

  const auto fenster = drucker_oeffnen(haupt);
  EXPECT_FALSE(fenster.empty()) << log();
  EXPECT_EQ(log().find(" gesperrt quorva-fenster:"), std::string::npos) << log();
  if (!fenster.empty()) {
    seite_abwarten();
    probe::bildschirm("bleiben-drucker.png");
  }
  EXPECT_EQ(beenden(), 0);
}

// The printers by the names users know, in German and in French: a queue by its description, a
// long queue name without one shown whole in its select and in the shipping select's "like the
// label printer", and in French with no label printer chosen; the French window under a desktop
// that prefers a dark scheme (a settings portal of the test's own on the test's session bus).
TEST_F(EinstellungenProgramm, DruckerMitIhrenBeschreibungenAufDeutschUndFranzoesisch) {
  if (probe::ausfuehren({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") == std::string::npos)
    GTEST_SKIP() << "kein Fenstermanager";
  const std::string lang = "Zebra_ZD421_Lager_Etikettendruck_Halle3";
  int code = -1;
  probe::ausfuehren({"lpadmin", "-p", lang, "-E", "-v", "file:/dev/null", "-m", "drv:///sample.drv/generic.ppd"}, &code);
  ASSERT_EQ(code, 0);
  struct Weg {
    std::string name;
    ~Weg() { probe::ausfuehren({"lpadmin", "-x", name}); }
  } weg{lang};
  server->datei_schreiben("index.html", ERP_SEITE);
  const auto zeigen = [&](const std::string& sprache, const std::string& drucker) {
    einstellungen(R"({"server": ")" + server->http() + R"(", "drucker": )" + drucker + "}");
    umgebung = {"LANGUAGE=" + sprache};
    starten();
    std::string haupt;
    ASSERT_TRUE(warte_bis([&] { return !(haupt = hauptfenster()).empty() && geometrie(haupt).breite > 1000; }, 60));
    ASSERT_TRUE(warte_bis([&] { return !fenster_namens("ERP Start").empty(); }, 60)) << log();
    const auto fenster = drucker_oeffnen(haupt);
    ASSERT_FALSE(fenster.empty()) << log();
    seite_abwarten();
    probe::pumpen(1);
    probe::bildschirm("programm-druckernamen-" + sprache + ".png");
    EXPECT_EQ(beenden(), 0);
  };
  zeigen("de", R"({"a4": "Etikett", "etikett": ")" + lang + R"("})");
  if (HasFatalFailure()) return;
  probe::Farbportal portal(1);
  ASSERT_TRUE(portal.da);
  zeigen("fr", R"({"a4": "Versand"})");
}

}  // namespace
