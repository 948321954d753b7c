// The tab bar under openbox on the Xvfb display: the shell set up by its real setup procedure
// on the GTK platform with the real command layer, against the fake ERP server, and driven from
// outside with xdotool as a user would: the bar of a second tab, activating and closing by
// mouse, reordering, dragging tabs out into new windows and onto other windows, and the bar's
// window buttons and free stretch.

#include <algorithm>
#include <cmath>

#include "befehle/befehlsschicht.hpp"
#include "erp_server.hpp"
#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "hilfen.hpp"
#include "huelle/operationen.hpp"
#include "leiste/leiste.hpp"
#include "main/einrichtung.hpp"
#include "sprache/tabelle.hpp"
#include "programmtest.hpp"

using namespace quorva;
using probe::ausfuehren;
using probe::warte_bis;
using probe::xdotool;

namespace {

// A page that counts while it lives, names itself in its title and notes the keys it gets; one
// that asks before it is left, when told.
std::string seite(const std::string& titel, bool fragt = false) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + titel +
         " · Quorva</title></head><body style=\"margin:0;background:#eef3f8;height:100vh\"><p style=\"margin:80px 20px\">" +
         titel + "</p><script>window.zaehler = 0; setInterval(() => window.zaehler++, 50);" +
         "window.tasten = ''; addEventListener('keydown', (e) => { window.tasten += e.key; });" +
         (fragt ? "addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'x'; });" : "") +
         "</script></body></html>";
}

bool fenstermanager_laeuft() {
  return ausfuehren({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
}

class LeisteTest : public probe::Plattformtest {
 protected:
  void SetUp() override {
    if (!fenstermanager_laeuft()) GTEST_SKIP() << "needs a window manager on the display";
    Plattformtest::SetUp();
    if (HasFatalFailure()) return;
    server = testhilfe::ErpServer::starten();
    ASSERT_TRUE(server);
    for (const char* name : {"eins", "zwei", "drei", "vier"}) server->datei_schreiben(std::string(name) + ".html", seite(name));
    server->datei_schreiben("index.html", seite("Start"));
    basis = probe::neuer_ordner("leiste-gui");
    std::filesystem::create_directories(basis / "de.quorva.buero");
    std::ofstream(basis / "de.quorva.buero" / "einstellungen.json")
        << R"({"server": ")" << server->http() << R"(", "fenster": {"x": 40, "y": 40, "width": 900, "height": 640, "maximiert": false}})";
    main::Startangaben angaben;
    angaben.umgebung = [this](const char* name) -> const char* {
      return std::string_view(name) == "XDG_DATA_HOME" ? basis.c_str() : nullptr;
    };
    auto eingerichtet = main::einrichten(*p, angaben);
    ASSERT_TRUE(eingerichtet) << eingerichtet.fehler();
    app = std::move(eingerichtet).wert();
    schicht = befehle::Befehlsschicht::einrichten(*p, app.huelle,
                                                  std::make_shared<befehle::Grundaufgaben>(*p, app.huelle), {},
                                                  app.druck, std::make_shared<leiste::Leistenschritte>(app));
    ASSERT_TRUE(warte_bis([&] { return titel("main") == "Start · Quorva"; }, 30));
  }
  void TearDown() override {
    if (!p) return;
    // The layer waits for its tasks, which may be waiting for the main loop.
    std::atomic<bool> fertig{false};
    std::thread ende([&] {
      schicht.reset();
      fertig = true;
    });
    warte_bis([&] { return fertig.load(); }, 20);
    ende.join();
    p->fensterereignisse_setzen({});
    p->titelereignisse_setzen({});
    p->ladeereignisse_setzen({});
    Plattformtest::TearDown();
    std::error_code fehler;
    std::filesystem::remove_all(basis, fehler);
  }

  huelle::Fenstereintrag eintrag(const std::string& f) {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(f);
    return it == z->fenster.end() ? huelle::Fenstereintrag{} : it->second;
  }
  std::vector<std::uint32_t> ids(const std::string& f) { return eintrag(f).tabliste.ids; }
  static std::string liste(const std::vector<std::uint32_t>& v) {
    std::string s;
    for (const auto id : v) s += std::to_string(id) + " ";
    return s;
  }
  std::string titel(const std::string& f) { return eintrag(f).fenstertitel.value_or(""); }
  std::vector<std::string> fenster() { return huelle::fenster_labels(*app.huelle); }

  // A tab of the address in the window, in the background.
  void tab(const std::string& f, const std::string& name, bool aktivieren = false) {
    fenster::tab_oeffnen(app, f, url::parsen(server->http("/" + name + ".html")), aktivieren, false);
  }
  // Waits until the bar of the window is shown and draws n tabs.
  bool leiste_zeigt(const std::string& f, std::size_t n) {
    const std::string l = leiste::leistenlabel(f);
    return warte_bis([&] {
      return eintrag(f).leiste_sichtbar == true &&
             skript(l, "document.querySelectorAll('#tabs .tab').length") == std::to_string(n);
    }, 30);
  }
  // The screen rectangle of the element the selector names in the window's bar, as
  // [left, top, right, bottom].
  std::array<int, 4> rahmen(const std::string& f, const std::string& waehler) {
    const auto innen = p->fenster_innen(f);
    const auto text = skript(leiste::leistenlabel(f), "(() => { const r = document.querySelector('" + waehler +
                                                          "').getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom].join(' '); })()");
    std::array<int, 4> r{};
    std::istringstream werte(text.size() > 2 ? text.substr(1, text.size() - 2) : "");
    double v[4] = {};
    for (auto& x : v) werte >> x;
    for (int i = 0; i < 4; ++i) r[i] = int(std::lround(v[i])) + (i % 2 == 0 ? innen->x : innen->y);
    return r;
  }
  std::string tab_waehler(std::uint32_t id) { return "#tabs .tab[data-id=\"" + std::to_string(id) + "\"]"; }
  // A press at (x, y), moves in a few steps to (zx, zy), and the release there.
  void ziehen(int x, int y, int zx, int zy) {
    std::vector<std::vector<std::string>> schritte{{"mousemove", std::to_string(x), std::to_string(y)}, {"mousedown", "1"}};
    for (int i = 1; i <= 4; ++i)
      schritte.push_back({"mousemove", std::to_string(x + (zx - x) * i / 4), std::to_string(y + (zy - y) * i / 4)});
    schritte.push_back({"mouseup", "1"});
    xdotool(schritte);
  }
  int zahl(const std::string& webview) {
    const auto text = skript(webview, "String(window.zaehler)");
    try {
      return std::stoi(text.substr(text.empty() ? 0 : 1));
    } catch (const std::exception&) {
      return -1;
    }
  }

  std::unique_ptr<testhilfe::ErpServer> server;
  std::filesystem::path basis;
  fenster::Anwendung app;
  std::shared_ptr<befehle::Befehlsschicht> schicht;
};

TEST_F(LeisteTest, ZweiterTabBringtDieLeisteKlickAktiviertMittelklickSchliesst) {
  EXPECT_FALSE(eintrag("main").leiste_label) << "one tab: no bar";
  tab("main", "eins");
  ASSERT_TRUE(leiste_zeigt("main", 2));
  EXPECT_TRUE(warte_bis([&] {
    return skript("leiste-main", "[...document.querySelectorAll('#tabs .titel')].map(e => e.textContent).join('|')") ==
           "\"Start|eins\"";
  }));
  const auto innen = *p->fenster_innen("main");
  const auto leiste = rahmen("main", "#leiste");
  EXPECT_EQ(leiste[3] - leiste[1], 36) << "the bar is 36 px high";
  EXPECT_EQ(leiste[1], innen.y);
  // The bar's page paints a moment after it is shown.
  probe::pumpen(2.0);
  probe::bildschirm("tableiste-zwei-tabs.png");

  // A click on the second tab activates it.
  const auto zwei = rahmen("main", tab_waehler(2));
  xdotool({{"mousemove", std::to_string((zwei[0] + zwei[2]) / 2), std::to_string(zwei[1] + 18)}, {"click", "1"}});
  ASSERT_TRUE(warte_bis([&] { return eintrag("main").tabliste.aktiv == 2u; }));
  EXPECT_TRUE(warte_bis([&] { return titel("main") == "eins · Quorva"; }));
  EXPECT_EQ(huelle::aktives_fenster(*app.huelle), "main");

  // A middle click closes the first one through the close coordination.
  const auto eins = rahmen("main", tab_waehler(1));
  xdotool({{"mousemove", std::to_string((eins[0] + eins[2]) / 2), std::to_string(eins[1] + 18)}, {"click", "2"}});
  ASSERT_TRUE(warte_bis([&] { return ids("main") == std::vector<std::uint32_t>{2}; }));
  EXPECT_TRUE(warte_bis([&] { return !p->webview_adresse("tab-1"); }));
  EXPECT_TRUE(warte_bis([&] { return eintrag("main").leiste_sichtbar == false; })) << "one tab again: bar hidden";
}

TEST_F(LeisteTest, ZiehenOrdnetUmUndDieReihenfolgeDerShellFolgt) {
  tab("main", "eins");
  tab("main", "zwei");
  ASSERT_TRUE(leiste_zeigt("main", 3));
  const auto erster = rahmen("main", tab_waehler(1));
  const auto letzter = rahmen("main", tab_waehler(3));
  ziehen(erster[0] + 20, erster[1] + 18, letzter[2] - 10, erster[1] + 20);
  ASSERT_TRUE(warte_bis([&] { return ids("main") == std::vector<std::uint32_t>{2, 3, 1}; }))
      << liste(ids("main")) << " page " << skript("leiste-main", "[...document.querySelectorAll('#tabs .tab')].map(e => e.dataset.id + ':' + Math.round(e.getBoundingClientRect().left)).join()")
      << " from " << erster[0] << "," << erster[1] << " to " << letzter[2];
  EXPECT_EQ(eintrag("main").tabliste.aktiv, 1u) << "the dragged tab was pressed: it is active";
  EXPECT_TRUE(warte_bis([&] {
    return skript("leiste-main", "[...document.querySelectorAll('#tabs .tab')].map(e => e.dataset.id).join()") ==
           "\"2,3,1\"";
  }));
}

TEST_F(LeisteTest, LoesenAbEinunddreissigPixelUnterDerLeisteInEinNeuesFensterAmZeiger) {
  tab("main", "eins");
  tab("main", "zwei");
  ASSERT_TRUE(leiste_zeigt("main", 3));
  ASSERT_TRUE(warte_bis([&] { return zahl("tab-2") > 0; }));
  const auto leiste = rahmen("main", "#leiste");
  auto zwei = rahmen("main", tab_waehler(2));
  const int x = (zwei[0] + zwei[2]) / 2;

  // 30 px below the bar: still inside, nothing moves.
  ziehen(x, zwei[1] + 18, x, leiste[3] + 30);
  probe::pumpen(1.0);
  EXPECT_EQ(ids("main"), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(fenster(), std::vector<std::string>{"main"});

  // 31 px below: the tab leaves for a new window at the pointer, its page alive.
  zwei = rahmen("main", tab_waehler(2));
  ziehen(x, zwei[1] + 18, x, leiste[3] + 31);
  ASSERT_TRUE(warte_bis([&] { return fenster().size() == 2; }));
  const std::string neu = fenster()[1];
  EXPECT_TRUE(neu.starts_with("erp-")) << neu;
  EXPECT_EQ(ids(neu), std::vector<std::uint32_t>{2});
  EXPECT_EQ(ids("main"), (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(p->fenster_der_webview("tab-2"), neu);
  const int vorher = zahl("tab-2");
  ASSERT_TRUE(warte_bis([&] { return zahl("tab-2") > vorher + 5; })) << "the page lives on";
  EXPECT_TRUE(warte_bis([&] { return p->fenster_sichtbar(neu) && huelle::aktives_fenster(*app.huelle) == neu; }));
  // The source's size, its corner 100 by 18 pixels up left of the pointer.
  const auto platz = p->fenster_platz(neu);
  const auto quelle = p->fenster_platz("main");
  ASSERT_TRUE(platz && quelle);
  EXPECT_EQ(platz->breite, quelle->breite);
  EXPECT_EQ(platz->hoehe, quelle->hoehe);
  EXPECT_NEAR(platz->x, x - 100, 2);
  EXPECT_NEAR(platz->y, leiste[3] + 31 - 18, 2);
  probe::pumpen(2.0);
  probe::bildschirm("tableiste-geloest.png");
}

TEST_F(LeisteTest, AblageAufDerLeisteEinesAnderenFenstersUndAufEinemVollenFenster) {
  tab("main", "eins");
  ASSERT_TRUE(leiste_zeigt("main", 2));
  // A second window to the right of main, with two tabs.
  fenster::system_fenster_oeffnen(app, "main", url::parsen(server->http("/drei.html")), false);
  ASSERT_TRUE(warte_bis([&] { return fenster().size() == 2; }));
  const std::string ziel = fenster()[1];
  p->fenster_platz_setzen(ziel, {960, 60, 900, 640});
  tab(ziel, "vier");
  ASSERT_TRUE(leiste_zeigt(ziel, 2));
  ASSERT_TRUE(warte_bis([&] { return p->fenster_platz(ziel) && p->fenster_platz(ziel)->x == 960; }));

  // Dropped on the other window's bar: the tab moves there and becomes its active tab.
  const auto eins = rahmen("main", tab_waehler(2));
  const auto ablage = rahmen(ziel, "#leiste");
  ziehen((eins[0] + eins[2]) / 2, eins[1] + 18, ablage[0] + 400, ablage[1] + 18);
  ASSERT_TRUE(warte_bis([&] { return ids(ziel).size() == 3; }))
      << liste(ids(ziel)) << " main " << liste(ids("main")) << " windows " << fenster().size() << " drop "
      << ablage[0] << "," << ablage[1] << " inner " << p->fenster_innen(ziel)->x << "," << p->fenster_innen(ziel)->y;
  EXPECT_EQ(ids(ziel).back(), 2u);
  EXPECT_EQ(eintrag(ziel).tabliste.aktiv, 2u);
  EXPECT_EQ(ids("main"), std::vector<std::uint32_t>{1});
  EXPECT_EQ(fenster().size(), 2u) << "no new window";
  // Both windows are of the same size with a bar: the page sits below the target's bar.
  EXPECT_TRUE(warte_bis([&] { return skript("tab-2", "window.innerHeight") == "604"; }))
      << skript("tab-2", "window.innerHeight");
  // And it is drawn there: the page's colour, not an empty white view.
  const auto unten = *p->fenster_innen(ziel);
  EXPECT_TRUE(warte_bis([&] {
    GdkPixbuf* bild = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), unten.x + 600, unten.y + 400, 1, 1);
    if (!bild) return false;
    const guchar* f = gdk_pixbuf_get_pixels(bild);
    const bool seite = f[0] == 0xee && f[1] == 0xf3 && f[2] == 0xf8;
    g_object_unref(bild);
    return seite;
  }, 10));
  probe::bildschirm("tableiste-abgelegt.png");

  // The other window full: the same drop makes a new window.
  tab("main", "zwei");
  ASSERT_TRUE(leiste_zeigt("main", 2));
  for (std::size_t n = ids(ziel).size(); n < 20; ++n) fenster::tab_oeffnen(app, ziel, std::nullopt, false, false);
  ASSERT_EQ(ids(ziel).size(), 20u);
  const auto zwei = rahmen("main", "#tabs .tab:last-child");
  ziehen((zwei[0] + zwei[2]) / 2, zwei[1] + 18, ablage[0] + 400, ablage[1] + 18);
  ASSERT_TRUE(warte_bis([&] { return fenster().size() == 3; }));
  EXPECT_EQ(ids(ziel).size(), 20u);
  EXPECT_EQ(ids(fenster()[2]).size(), 1u);
}

TEST_F(LeisteTest, EscapeBrichtDasZiehenEinesInaktivenTabsAb) {
  tab("main", "eins");
  tab("main", "zwei");
  ASSERT_TRUE(leiste_zeigt("main", 3));
  ASSERT_EQ(eintrag("main").tabliste.aktiv, 1u);
  const auto leiste = rahmen("main", "#leiste");
  const auto zwei = rahmen("main", tab_waehler(2));
  const std::string x = std::to_string((zwei[0] + zwei[2]) / 2);
  // Pressed, the inactive tab becomes active and its page is shown; dragged far below the bar,
  // where its release would take it into a new window, the drag is called off with Escape.
  xdotool({{"mousemove", x, std::to_string(zwei[1] + 18)}, {"mousedown", "1"},
           {"mousemove", x, std::to_string(leiste[3] + 20)}, {"mousemove", x, std::to_string(leiste[3] + 80)}});
  ASSERT_TRUE(warte_bis([&] { return eintrag("main").tabliste.aktiv == 2u; }));
  probe::pumpen(0.5);
  EXPECT_TRUE(warte_bis([&] { return skript("leiste-main", "document.querySelector('.loest-sich') !== null") == "true"; }, 30));
  xdotool({{"key", "Escape"}});
  EXPECT_TRUE(warte_bis([&] { return skript("leiste-main", "document.querySelector('.loest-sich') === null") == "true"; }, 30));
  xdotool({{"mouseup", "1"}});
  probe::pumpen(1.0);
  EXPECT_EQ(fenster(), std::vector<std::string>{"main"});
  EXPECT_EQ(ids("main"), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(eintrag("main").tabliste.aktiv, 2u);
  // The Escape was the bar's, not the page's; the page has the keys once the press is over.
  EXPECT_EQ(skript("tab-2", "window.tasten"), "\"\"");
  xdotool({{"type", "q"}});
  EXPECT_TRUE(warte_bis([&] { return skript("tab-2", "window.tasten") == "\"q\""; }, 10)) << skript("tab-2", "window.tasten");
}

TEST_F(LeisteTest, NachJedemFensterknopfGehenDieTastenAnDieSeite) {
  server->datei_schreiben("fragt.html", seite("fragt", true));
  tab("main", "fragt", true);
  ASSERT_TRUE(leiste_zeigt("main", 2));
  ASSERT_TRUE(warte_bis([&] { return skript("leiste-main", "document.getElementById('knoepfe').hidden") == "false"; }));
  const auto mitte = [](const std::array<int, 4>& r) {
    return std::vector<std::string>{"mousemove", std::to_string((r[0] + r[2]) / 2), std::to_string((r[1] + r[3]) / 2)};
  };
  const auto knopf = [&](int n) {
    xdotool({mitte(rahmen("main", "#knoepfe button:nth-child(" + std::to_string(n) + ")")), {"click", "1"}});
  };
  const auto kommt_an = [&](const std::string& zeichen) {
    xdotool({{"type", zeichen}});
    return warte_bis([&] {
      const auto t = skript("tab-2", "window.tasten");
      return t.size() > 2 && t[t.size() - 2] == zeichen[0];
    }, 10);
  };
  // A real click on the page: it has the focus, and may ask before it is left.
  const auto innen = *p->fenster_innen("main");
  xdotool({{"mousemove", std::to_string(innen.x + 400), std::to_string(innen.y + 300)}, {"click", "1"}});
  ASSERT_TRUE(kommt_an("a"));

  knopf(2);  // maximise
  ASSERT_TRUE(warte_bis([&] { return p->fenster_maximiert("main"); }, 10));
  ASSERT_TRUE(warte_bis([&] { return p->fenster_innen("main")->x == 0; }, 10));
  EXPECT_TRUE(kommt_an("b")) << skript("tab-2", "window.tasten");
  probe::pumpen(0.5);
  knopf(2);  // restore
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_maximiert("main"); }, 10));
  EXPECT_TRUE(kommt_an("c")) << skript("tab-2", "window.tasten");
  probe::pumpen(0.5);
  knopf(1);  // minimise; the user brings it back
  ASSERT_TRUE(warte_bis([&] { return p->fenster_minimiert("main"); }, 10));
  p->fenster_entminimieren("main");
  p->fenster_fokussieren("main");
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_minimiert("main"); }, 10));
  probe::pumpen(0.5);
  EXPECT_TRUE(kommt_an("d")) << skript("tab-2", "window.tasten");
  // Close: the page asks; the keys reach its prompt, Escape stays, and the page has them again.
  knopf(3);
  probe::pumpen(1.5);
  probe::bildschirm("tableiste-schliessen-abfrage.png");
  xdotool({{"key", "Escape"}});
  probe::pumpen(1.0);
  EXPECT_TRUE(p->fenster_existiert("main"));
  EXPECT_TRUE(kommt_an("e")) << skript("tab-2", "window.tasten");
}

std::array<int, 3> bildpunkt(int x, int y) {
  GdkPixbuf* bild = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!bild) return {-1, -1, -1};
  const guchar* f = gdk_pixbuf_get_pixels(bild);
  const std::array<int, 3> farbe{f[0], f[1], f[2]};
  g_object_unref(bild);
  return farbe;
}

TEST_F(LeisteTest, DieKurzinfoEinesTabsGehtMitDemZeiger) {
  tab("main", "eins");
  ASSERT_TRUE(leiste_zeigt("main", 2));
  const auto eins = rahmen("main", tab_waehler(2));
  const int x = (eins[0] + eins[2]) / 2, y = (eins[1] + eins[3]) / 2;
  xdotool({{"mousemove", std::to_string(x - 4), std::to_string(y)}, {"mousemove", std::to_string(x), std::to_string(y)}});
  ASSERT_TRUE(warte_bis([] { return probe::kurzinfo().has_value(); }, 10)) << "the tab's title shows as its tooltip";
  const auto platz = *probe::kurzinfo();
  // Down into the page: the bar's tooltip goes, and the page shows where it was.
  xdotool({{"mousemove", std::to_string(x), std::to_string(y + 60)}, {"mousemove", std::to_string(x), std::to_string(y + 300)}});
  probe::pumpen(1.5);
  probe::bildschirm("tableiste-kurzinfo-weg.png");
  EXPECT_FALSE(probe::kurzinfo());
  const std::array<int, 3> seitenfarbe{0xee, 0xf3, 0xf8};
  EXPECT_TRUE(warte_bis([&] { return bildpunkt(platz[0] + platz[2] / 2, platz[1] + platz[3] / 2) == seitenfarbe; }, 30))
      << platz[0] << "," << platz[1];
}

TEST_F(LeisteTest, FensterknoepfeUndFreieStrecke) {
  tab("main", "eins");
  ASSERT_TRUE(leiste_zeigt("main", 2));
  const auto mitte = [](const std::array<int, 4>& r) {
    return std::vector<std::string>{"mousemove", std::to_string((r[0] + r[2]) / 2), std::to_string((r[1] + r[3]) / 2)};
  };
  ASSERT_TRUE(warte_bis([&] { return skript("leiste-main", "document.getElementById('knoepfe').hidden") == "false"; }));

  // The free stretch moves the window; a double click on it maximises.
  const auto vorher = *p->fenster_platz("main");
  const auto strecke = rahmen("main", ".zieh");
  const int sx = (strecke[0] + strecke[2]) / 2, sy = (strecke[1] + strecke[3]) / 2;
  const auto an = [](int x, int y) { return std::vector<std::string>{"mousemove", std::to_string(x), std::to_string(y)}; };
  xdotool({an(sx, sy), {"mousedown", "1"}, an(sx + 2, sy + 1), an(sx + 40, sy + 30), an(sx + 80, sy + 60),
           an(sx + 120, sy + 80), an(sx + 120, sy + 80), {"mouseup", "1"}});
  ASSERT_TRUE(warte_bis([&] { return p->fenster_platz("main")->x == vorher.x + 120; }, 10))
      << p->fenster_platz("main")->x << "," << p->fenster_platz("main")->y << " before " << vorher.x << "," << vorher.y
      << " stretch " << sx << "," << sy;
  EXPECT_EQ(p->fenster_platz("main")->y, vorher.y + 80);
  // The window's inner area follows the move before the next press is aimed.
  ASSERT_TRUE(warte_bis([&] { return p->fenster_innen("main")->x == vorher.x + 120; }, 10));
  probe::pumpen(0.3);
  const auto gezogen = rahmen("main", ".zieh");
  xdotool({mitte(gezogen), {"click", "--repeat", "2", "--delay", "80", "1"}});
  ASSERT_TRUE(warte_bis([&] { return p->fenster_maximiert("main"); }, 10));

  // The restore button (the state says maximised now), then minimise.
  const std::string wiederherstellen = "\"" + sprache::text_holen(app.huelle->sprache, "fenster.wiederherstellen") + "\"";
  ASSERT_TRUE(warte_bis([&] {
    return skript("leiste-main", "document.querySelectorAll('#knoepfe button')[1].title") == wiederherstellen;
  }));
  ASSERT_TRUE(warte_bis([&] { return p->fenster_innen("main")->x == 0; }, 10));
  probe::pumpen(0.3);
  xdotool({mitte(rahmen("main", "#knoepfe button:nth-child(2)")), {"click", "1"}});
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_maximiert("main"); }, 10));

  // Another window: its minimise button, then its maximise button; a third one's close button
  // asks it to close: the close coordination closes it. Each press is made while the window's
  // size is the one its bar was laid out for.
  const auto zweites_fenster = [&] {
    fenster::system_fenster_oeffnen(app, "main", url::parsen(server->http("/drei.html")), false);
    tab(fenster().back(), "vier");
    EXPECT_TRUE(leiste_zeigt(fenster().back(), 2));
    probe::pumpen(0.5);
    return fenster().back();
  };
  const std::string anderes = zweites_fenster();
  xdotool({mitte(rahmen(anderes, "#knoepfe button:nth-child(1)")), {"click", "1"}});
  ASSERT_TRUE(warte_bis([&] { return p->fenster_minimiert(anderes); }, 10));
  p->fenster_entminimieren(anderes);
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_minimiert(anderes); }, 10));
  probe::pumpen(0.5);
  xdotool({mitte(rahmen(anderes, "#knoepfe button:nth-child(2)")), {"click", "1"}});
  ASSERT_TRUE(warte_bis([&] { return p->fenster_maximiert(anderes); }, 10));

  const std::string drittes = zweites_fenster();
  ASSERT_NE(drittes, anderes);
  xdotool({mitte(rahmen(drittes, "#knoepfe button:nth-child(3)")), {"click", "1"}});
  EXPECT_TRUE(warte_bis([&] { return !p->fenster_existiert(drittes); }, 20));
  EXPECT_TRUE(p->fenster_existiert("main"));
  EXPECT_TRUE(p->fenster_existiert(anderes));
}

}  // namespace
