// What needs a window manager (openbox on the Xvfb display): main opening maximised, the frame
// actions minimise, maximise and restore carried out from a task, and the window manager's
// close request, held for ERP windows only.

#include "programmtest.hpp"
#include "schalentest.hpp"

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
  ASSERT_TRUE(warte_bis([&] { return geometrie(id) == BILDSCHIRM; }, 5)) << geometrie(id);
  probe::pumpen(1.5);
  probe::bildschirm("programm-maximiert.png");
  EXPECT_EQ(beenden(), 0);
}

TEST_F(FensterverwaltungTest, MinimierenMaximierenUndWiederherstellenAusEinerAufgabe) {
  FENSTERMANAGER_NOETIG();
  erp_fenster("main", server->http("/"), {100, 100, 1280, 800});
  ASSERT_TRUE(warte_bis([&] { return p->fenster_sichtbar("main"); }, 5));
  const auto aktion = [&](fensterrahmen::Fensternachricht a) {
    // From a task: the action's worker makes the window requests.
    std::thread([&, a] { fenster::fensteraktion_ausfuehren(app, "main", a); }).join();
  };

  aktion(fensterrahmen::nachricht::Maximieren{});
  ASSERT_TRUE(warte_bis([&] { return p->fenster_maximiert("main"); }, 5));
  ASSERT_TRUE(warte_bis([&] { return p->fenster_platz("main") == plattform::Rechteck{0, 0, 1920, 1080}; }, 5))
      << p->fenster_platz("main")->breite;
  // Minimised from the maximised state: the placement still says maximised, with the rectangle
  // of the restored window.
  aktion(fensterrahmen::nachricht::Minimieren{});
  ASSERT_TRUE(warte_bis([&] { return p->fenster_minimiert("main"); }, 5));
  EXPECT_EQ(fenster::fensterplatz_lesen(app, "main"), (einstellungen::Fensterplatz{100, 100, 1280, 800, true}));

  fenster::fenster_nach_vorn(app);
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_minimiert("main"); }, 5));
  EXPECT_TRUE(p->fenster_maximiert("main"));
  aktion(fensterrahmen::nachricht::Maximieren{});
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_maximiert("main"); }, 5));
  ASSERT_TRUE(warte_bis([&] { return p->fenster_platz("main") == plattform::Rechteck{100, 100, 1280, 800}; }, 5));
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
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_existiert("fenster-1"); }, 5)) << "not an ERP window: it closes";
  EXPECT_TRUE(angefragt.empty());

  ASSERT_TRUE(warte_bis([&] { return !ausfuehren({"xdotool", "search", "--name", "^Start$"}).empty(); }, 10));
  schliessen("Start");
  ASSERT_TRUE(warte_bis([&] { return !angefragt.empty(); }, 5)) << "the request reaches the shell";
  probe::pumpen(0.3);
  EXPECT_EQ(angefragt, std::vector<std::string>{"main"});
  EXPECT_TRUE(p->fenster_existiert("main")) << "held: the shell decides";
  EXPECT_EQ(beendet, 0);
}

}  // namespace
