// Window states under a window manager (openbox): the normal rectangle survives maximising
// and minimising, and the queries follow the manager's state events.

#include <csignal>
#include <cstdlib>

#include "hilfen.hpp"

using namespace quorva;
using namespace quorva::plattform;
using probe::warte_bis;

namespace {

class ZustandTest : public probe::Plattformtest {
 protected:
  // Once main is maximised its normal rectangle is `normal`, and restored it is back there.
  void maximiert_mit_normalem(const Rechteck& normal) {
    ASSERT_TRUE(warte_bis([&] { return p->fenster_maximiert("main"); }, 30));
    probe::pumpen(0.3);
    EXPECT_EQ(p->fenster_platzierung("main"), (Platzierung{normal, true}));
    ASSERT_TRUE(p->fenster_maximieren("main", false).ok());
    ASSERT_TRUE(warte_bis([&] { return !p->fenster_maximiert("main"); }, 30));
    EXPECT_TRUE(warte_bis([&] { return p->fenster_platz("main") == normal; }, 30)) << p->fenster_platz("main")->x;
  }
};

TEST_F(ZustandTest, NormalesRechteckUeberMaximierenUndMinimieren) {
  int zustandsereignisse = 0;
  p->fensterereignisse_setzen([&](const Fensterereignis& e) {
    if (e.label == "main" && e.art == Fensterereignisart::zustand) ++zustandsereignisse;
  });
  const Rechteck normal{200, 150, 640, 480};
  fenster_mit_seite("main", "tab-1", "quorva://lokal/probe/ziehen.html", normal);
  // Where it was asked to be, also when the manager's first configure events named (0, 0).
  ASSERT_TRUE(warte_bis([&] { return p->fenster_platzierung("main")->normal == normal; }, 30))
      << p->fenster_platzierung("main")->normal.x;
  const Rechteck vorher = normal;

  ASSERT_TRUE(p->fenster_maximieren("main", true).ok());
  ASSERT_TRUE(warte_bis([&] { return p->fenster_maximiert("main"); }, 30)) << "ohne Fenstermanager?";
  probe::pumpen(0.3);
  EXPECT_GT(p->fenster_platz("main")->breite, 640);
  EXPECT_EQ(p->fenster_platzierung("main"), (Platzierung{vorher, true}));

  p->fenster_minimieren("main");
  ASSERT_TRUE(warte_bis([&] { return p->fenster_minimiert("main"); }, 30));
  EXPECT_EQ(p->fenster_platzierung("main"), (Platzierung{vorher, true}));

  p->fenster_entminimieren("main");
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_minimiert("main"); }, 30));
  ASSERT_TRUE(p->fenster_maximieren("main", false).ok());
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_maximiert("main"); }, 30));
  EXPECT_TRUE(warte_bis([&] { return p->fenster_platz("main")->breite == 640; }, 30));
  EXPECT_EQ(p->fenster_platzierung("main"), (Platzierung{vorher, false}));
  EXPECT_GE(zustandsereignisse, 4);
}

// A configure queued before the request and taken up only after the manager has moved the
// window pairs the maximised position with the old size (seen under load), and the maximised
// configure can come before the state. The rectangle the
// window had when it was asked to maximise stays its normal one.
TEST_F(ZustandTest, SpaeteKonfigurationVorDemMaximierenZaehltNicht) {
  const Rechteck normal{200, 150, 640, 480};
  fenster_mit_seite("main", "tab-1", "quorva://lokal/probe/ziehen.html", normal);
  ASSERT_TRUE(warte_bis([&] { return p->fenster_platzierung("main")->normal == normal; }, 30));
  GtkWindow* fenster = p->gtk_fenster("main");
  ASSERT_NE(fenster, nullptr);

  ASSERT_TRUE(p->fenster_maximieren("main", true).ok());
  // The main loop stands still while the manager moves the window; the position is asked of
  // the X server.
  int x = -1, y = -1;
  for (int i = 0; i < 1000 && (x != 0 || y != 0); ++i) {
    g_usleep(10'000);
    gtk_window_get_position(fenster, &x, &y);
  }
  ASSERT_EQ(std::pair(x, y), std::pair(0, 0)) << "ohne Fenstermanager?";
  // Queued ahead of what the manager sent: the late configure, then the maximised one before
  // the state (the manager may send the state first; the test must not depend on it).
  const auto konfigurieren = [&](const Rechteck& r) {
    GdkEvent* e = gdk_event_new(GDK_CONFIGURE);
    e->configure.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(fenster))));
    e->configure.x = r.x;
    e->configure.y = r.y;
    e->configure.width = r.breite;
    e->configure.height = r.hoehe;
    gdk_event_put(e);
    gdk_event_free(e);
  };
  konfigurieren(normal);
  konfigurieren({0, 0, 1920, 1080});

  maximiert_mit_normalem(normal);
}

// A window asked to maximise before the manager has taken it on (the manager held up with
// SIGSTOP meanwhile): the place it was asked to open at stays its normal one.
TEST_F(ZustandTest, MaximiertBevorDerFenstermanagerEsZeigt) {
  const char* wm = std::getenv("EIGENE_ANZEIGE_WM_PID");
  if (!wm) GTEST_SKIP() << "needs the window manager's process";
  const pid_t fenstermanager = std::atoi(wm);
  const Rechteck normal{200, 150, 640, 480};
  Fensteroptionen o;
  o.label = "main";
  o.titel = "Zustand";
  o.platz = normal;
  ASSERT_TRUE(p->fenster_erstellen(o).ok());
  ASSERT_EQ(::kill(fenstermanager, SIGSTOP), 0);
  {
    // The manager goes on also when a step below fails.
    struct Weiter {
      pid_t pid;
      ~Weiter() { ::kill(pid, SIGCONT); }
    } weiter{fenstermanager};
    ASSERT_TRUE(p->fenster_zeigen("main").ok());
    probe::pumpen(0.3);
    ASSERT_TRUE(p->fenster_maximieren("main", true).ok());
    EXPECT_EQ(p->fenster_platzierung("main"), (Platzierung{normal, false}));
  }

  maximiert_mit_normalem(normal);
}

}  // namespace
