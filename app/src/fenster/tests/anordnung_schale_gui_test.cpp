// The window layout on the real backend with the real shell state and window code, against the
// fake ERP server: one tab fills the window, a second tab brings the 36 px bar and both are laid
// out below it, the window title follows the active tab's document (marked for a test tab), and
// the bar page receives the tab-bar state only when it changed. A probe page stands in for the
// tab bar under its label and records every push.

#include <gtk/gtk.h>

#include "fenster/anordnung.hpp"
#include "schalentest.hpp"

namespace {

using namespace quorva;
using plattform::Ladeereignisart;
using probe::warte_bis;

constexpr std::string_view LEISTE = R"(<!doctype html><html><head><meta charset="utf-8"></head>
<body style="margin:0;background:#123"><script>
  window.pushes = [];
  window.quorvaTabsZeigen = (zustand) => window.pushes.push(zustand);
</script></body></html>)";

class AnordnungSchaleTest : public probe::Schalentest {
 protected:
  void SetUp() override {
    Schalentest::SetUp();
    if (HasFatalFailure()) return;
    p->schema_registrieren("quorvatest", [](const std::string&, auto antworten) {
      antworten(plattform::Schemaantwort{std::string(LEISTE), "text/html", {}});
    });
    server->datei_schreiben("test.html", "<!doctype html><title>Testseite</title><p>Test</p>");
    auto schritte = std::make_shared<fenster::Schritte>(*app.schritte);
    schritte->anordnen = [this](const std::string& f, bool fokus) { fenster::fenster_anordnen(app, f, fokus); };
    schritte->leiste_aktualisieren = [this](const std::string& f) { fenster::anordnung_anfordern(app, f); };
    // The probe bar: made hidden at 0 × 0, ready once its page has loaded.
    schritte->leiste_anlegen = [this](const std::string& f) {
      plattform::Webviewoptionen w;
      w.label = "leiste-" + f;
      w.fenster = f;
      w.adresse = "quorvatest://leiste/tabs.html";
      w.platz = plattform::Rechteck{0, 0, 0, 0};
      ASSERT_TRUE(p->webview_erstellen(w).ok());
      auto z = app.huelle->zustand_sperren();
      z->fenster.at(f).leiste_label = w.label;
    };
    app.schritte = schritte;
    p->ladeereignisse_setzen([this](const plattform::Ladeereignis& e) {
      ladeereignisse.push_back(e);
      if (e.webview != "leiste-main" || e.art != Ladeereignisart::abgeschlossen) return;
      {
        auto z = app.huelle->zustand_sperren();
        z->fenster.at("main").leiste_bereit = true;
      }
      fenster::leiste_aktualisieren(app, "main");
    });
  }
  std::string titel() { return gtk_window_get_title(p->gtk_fenster("main")); }
  int pushes() { return zahl("leiste-main", "window.pushes.length"); }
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
