// The window layout under a window manager (openbox on the Xvfb display), with the real window
// code and a probe page as the tab bar: a change of the maximised state reaches every tab once
// and the bar once; minimising, and restoring to the state from before, reach neither.

#include "probeleiste.hpp"

namespace {

using namespace quorva;
using probe::warte_bis;

class AnordnungFenstermanagerTest : public probe::Leistentest {
 protected:
  // The maximised flags each tab received, as the page recorded them.
  std::string zustaende(const std::string& tab) { return skript(tab, "window.zustaende"); }
  // The JSON list with one more value.
  static std::string mit(const std::string& liste, const char* wert) {
    return liste == "[]" ? std::string("[") + wert + "]" : liste.substr(0, liste.size() - 1) + "," + wert + "]";
  }
};

TEST_F(AnordnungFenstermanagerTest, StateChangesReachTabsAndBarOnceAndNothingWhileMinimised) {
  if (!probe::fenstermanager_laeuft()) GTEST_SKIP() << "needs a window manager on the display";
  erp_fenster("main", server->http("/zustand.html"), {100, 100, 1000, 700});
  fenster::tab_oeffnen(app, "main", url::parsen(server->http("/zustand.html")), true, false);
  ASSERT_TRUE(warte_bis([&] { return geladen("tab-1") && geladen("tab-2") && geladen("leiste-main"); }, 30));
  ASSERT_TRUE(warte_bis([&] { return pushes() >= 1; }));
  // Until the pages' titles and loading flags have reached the bar.
  for (int bisher = -1; bisher != pushes();) {
    bisher = pushes();
    probe::pumpen(1.0);
  }
  // What the tabs' documents got while they loaded (this fixture sends no state into a new
  // document), all of the restored window.
  const auto anfang1 = zustaende("tab-1"), anfang2 = zustaende("tab-2");
  ASSERT_EQ(anfang1.find("true"), std::string::npos) << anfang1;
  ASSERT_EQ(anfang2.find("true"), std::string::npos) << anfang2;
  const int vorher = pushes();

  ASSERT_TRUE(p->fenster_maximieren("main", true).ok());
  ASSERT_TRUE(warte_bis([&] { return p->fenster_maximiert("main"); }, 10));
  const auto maximiert1 = mit(anfang1, "true");
  EXPECT_TRUE(warte_bis([&] { return pushes() == vorher + 1 && zustaende("tab-1") == maximiert1; }, 10))
      << pushes() << " " << zustaende("tab-1");
  EXPECT_EQ(skript("leiste-main", "window.pushes.at(-1).maximiert"), "true");
  // The bar and the active tab take the maximised size.
  EXPECT_TRUE(warte_bis([&] { return skript("leiste-main", "[innerWidth,innerHeight]") == "[1920,36]"; }, 10));
  EXPECT_TRUE(warte_bis([&] { return skript("tab-2", "[innerWidth,innerHeight]") == "[1920,1044]"; }, 10));
  probe::pumpen(1.0);
  EXPECT_EQ(pushes(), vorher + 1) << skript("leiste-main", "window.pushes");
  EXPECT_EQ(zustaende("tab-1"), maximiert1);
  const auto maximiert2 = mit(anfang2, "true");
  EXPECT_EQ(zustaende("tab-2"), maximiert2);

  // Minimised and restored, still maximised: nothing reaches the pages.
  p->fenster_minimieren("main");
  ASSERT_TRUE(warte_bis([&] { return p->fenster_minimiert("main"); }, 10));
  probe::pumpen(1.0);
  p->fenster_entminimieren("main");
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_minimiert("main"); }, 10));
  probe::pumpen(1.0);
  EXPECT_TRUE(p->fenster_maximiert("main"));
  EXPECT_EQ(pushes(), vorher + 1);
  EXPECT_EQ(zustaende("tab-1"), maximiert1);
  EXPECT_EQ(zustaende("tab-2"), maximiert2);

  ASSERT_TRUE(p->fenster_maximieren("main", false).ok());
  EXPECT_TRUE(warte_bis([&] { return pushes() == vorher + 2 && zustaende("tab-1") == mit(maximiert1, "false"); }, 10))
      << pushes() << " " << zustaende("tab-1");
  EXPECT_EQ(skript("leiste-main", "window.pushes.at(-1).maximiert"), "false");
  EXPECT_TRUE(warte_bis([&] { return skript("leiste-main", "[innerWidth,innerHeight]") == "[1000,36]"; }, 10));
  EXPECT_TRUE(warte_bis([&] { return skript("tab-2", "[innerWidth,innerHeight]") == "[1000,664]"; }, 10));
  probe::pumpen(1.0);
  EXPECT_EQ(pushes(), vorher + 2);
  EXPECT_EQ(zustaende("tab-2"), mit(maximiert2, "false"));
}

}  // namespace
