// Window states under a window manager (openbox): the normal rectangle survives maximising
// and minimising, and the queries follow the manager's state events.

#include "hilfen.hpp"

using namespace quorva;
using namespace quorva::plattform;
using probe::warte_bis;

namespace {

class ZustandTest : public probe::Plattformtest {};

TEST_F(ZustandTest, NormalesRechteckUeberMaximierenUndMinimieren) {
  int zustandsereignisse = 0;
  p->fensterereignisse_setzen([&](const Fensterereignis& e) {
    if (e.label == "main" && e.art == Fensterereignisart::zustand) ++zustandsereignisse;
  });
  const Rechteck normal{200, 150, 640, 480};
  fenster_mit_seite("main", "tab-1", "quorva://lokal/probe/ziehen.html", normal);
  // Where it was asked to be, also when the manager's first configure events named (0, 0).
  ASSERT_TRUE(warte_bis([&] { return p->fenster_platzierung("main")->normal == normal; }, 5))
      << p->fenster_platzierung("main")->normal.x;
  const Rechteck vorher = normal;

  ASSERT_TRUE(p->fenster_maximieren("main", true).ok());
  ASSERT_TRUE(warte_bis([&] { return p->fenster_maximiert("main"); }, 10)) << "ohne Fenstermanager?";
  probe::pumpen(0.3);
  EXPECT_GT(p->fenster_platz("main")->breite, 640);
  EXPECT_EQ(p->fenster_platzierung("main"), (Platzierung{vorher, true}));

  p->fenster_minimieren("main");
  ASSERT_TRUE(warte_bis([&] { return p->fenster_minimiert("main"); }, 10));
  EXPECT_EQ(p->fenster_platzierung("main"), (Platzierung{vorher, true}));

  p->fenster_entminimieren("main");
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_minimiert("main"); }, 10));
  ASSERT_TRUE(p->fenster_maximieren("main", false).ok());
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_maximiert("main"); }, 10));
  EXPECT_TRUE(warte_bis([&] { return p->fenster_platz("main")->breite == 640; }, 5));
  EXPECT_EQ(p->fenster_platzierung("main"), (Platzierung{vorher, false}));
  EXPECT_GE(zustandsereignisse, 4);
}

}  // namespace
