// The window layout on the real backend with the real shell state and window code, against the
// fake ERP server: one tab fills the window, a second tab brings the 36 px bar and both are laid
// out below it, the window title follows the active tab's document (marked for a test tab), and
// the bar page receives the tab-bar state only when it changed. A probe page stands in for the
// tab bar under its label and records every push.

#include <gtk/gtk.h>

#include "probeleiste.hpp"

namespace {

using namespace quorva;
using probe::warte_bis;

class AnordnungSchaleTest : public probe::Leistentest {
 protected:
  void SetUp() override {
    Leistentest::SetUp();
    if (HasFatalFailure()) return;
    server->datei_schreiben("test.html", "<!doctype html><title>Testseite</title><p>Test</p>");
  }
  std::string titel() { return gtk_window_get_title(p->gtk_fenster("main")); }
};

TEST_F(AnordnungSchaleTest, BarComesWithTheSecondTabAndIsPushedOnlyOnChange) {
  erp_fenster("main", server->http("/"), {100, 100, 1000, 700});
  ASSERT_TRUE(warte_bis([&] { return geladen("tab-1"); }));
  // One tab: it fills the window; the title follows its document.
  EXPECT_TRUE(warte_bis([&] { return titel() == "Start"; })) << titel();
  EXPECT_EQ(skript("tab-1", "[innerWidth,innerHeight]"), "[1000,700]");

  fenster::tab_oeffnen(app, "main", url::parsen(server->http("/test.html")), true, false);
  ASSERT_TRUE(warte_bis([&] { return geladen("tab-2") && geladen("leiste-main"); }));
  ASSERT_TRUE(warte_bis([&] { return pushes() >= 1; }));
  EXPECT_TRUE(warte_bis([&] { return skript("leiste-main", "[innerWidth,innerHeight]") == "[1000,36]"; }));
  EXPECT_TRUE(warte_bis([&] { return skript("tab-2", "[innerWidth,innerHeight]") == "[1000,664]"; }));
  EXPECT_TRUE(warte_bis([&] { return titel() == "Testseite"; })) << titel();
  EXPECT_TRUE(warte_bis([&] { return skript("leiste-main", "window.pushes.at(-1).tabs.length") == "2"; }));

  // Requests without a change push nothing; the hidden first tab follows the bar once active.
  // Counted once the pushes have settled: both tabs loaded under their titles. A loaded machine
  // may deliver the push of a tab's last change after the page already answers as loaded.
  ASSERT_TRUE(warte_bis([&] {
    return skript("leiste-main",
                  "window.pushes.at(-1).tabs.map(t => (t.laedt ? '*' : '') + t.titel).join('|')") ==
           "\"Start|Testseite\"";
  })) << skript("leiste-main", "JSON.stringify(window.pushes.at(-1).tabs)");
  const int vorher = pushes();
  fenster::leiste_aktualisieren(app, "main");
  fenster::leiste_aktualisieren(app, "main");
  probe::pumpen(0.5);
  EXPECT_EQ(pushes(), vorher);
  fenster::tab_aktivieren(app, "main", 1);
  EXPECT_TRUE(warte_bis([&] { return pushes() == vorher + 1; }));
  EXPECT_TRUE(warte_bis([&] { return skript("tab-1", "[innerWidth,innerHeight]") == "[1000,664]"; }));
  EXPECT_EQ(titel(), "Start");
  EXPECT_EQ(skript("leiste-main", "window.pushes.at(-1).tabs.length"), "2");

  // A reorder pushes the whole state again, also when nothing moved.
  fenster::tab_verschieben(app, "main", 1, 0);
  EXPECT_TRUE(warte_bis([&] { return pushes() == vorher + 2; }));
  probe::pumpen(0.3);
  EXPECT_EQ(pushes(), vorher + 2);
}

TEST_F(AnordnungSchaleTest, TestTabTitleCarriesTheTestMark) {
  {
    auto z = app.huelle->zustand_sperren();
    z->testserver = server->http();
    z->test_anbieten = true;
  }
  erp_fenster("main", server->http("/"), {100, 100, 1000, 700});
  ASSERT_TRUE(warte_bis([&] { return titel() == "Start"; })) << titel();
  fenster::tab_oeffnen(app, "main", url::parsen(server->http("/test.html")), true, true);
  EXPECT_TRUE(warte_bis([&] { return titel() == "Testseite (Test)"; })) << titel();
}

}  // namespace
