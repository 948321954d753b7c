// The preload of a chosen system and its swap at the choice page's place.
#include "start/vorladen.hpp"

#include <gtest/gtest.h>

#include "aufbau.hpp"
#include "fenster/tabs.hpp"
#include "start/laden.hpp"

namespace quorva::start {
namespace {

using namespace std::chrono_literals;

constexpr const char* P = "http://127.0.0.1:9";
constexpr const char* T = "http://127.0.0.1:10";

// main with the choice tab tab-1 and a second tab after it; tab-1 active.
struct Wahl : Aufbau {
  Wahl() : Aufbau(systeme(P, T, true)) {
    EXPECT_TRUE(fenster::erp_fenster_mit_tab(app, "main", false));
    fenster::tab_oeffnen(app, "main", std::nullopt, false, false);
    EXPECT_TRUE(warten_bis([&] { return adresse("tab-2") == std::string(P) + "/"; }));
  }
  std::size_t webviews_erstellt() {
    std::size_t n = 0;
    for (const auto& eintrag : p.protokoll()) n += eintrag.rfind("webview_erstellen", 0) == 0;
    return n;
  }
};

TEST(Vorladen, HiddenBeyondTheRightEdgeThenSwappedInAtTheChoicePlace) {
  Wahl a;
  const auto vorher = a.webviews_erstellt();
  system_vorladen(a.app, "tab-1", T, true, 60s);
  system_vorladen(a.app, "tab-1", T, true, 60s);  // a second choice makes no second preload
  EXPECT_EQ(a.webviews_erstellt(), vorher + 1);
  const auto neu = a.p.webview("tab-3");
  ASSERT_TRUE(neu);
  EXPECT_EQ(neu->optionen.platz, (plattform::Rechteck{1280 + 64, 0, 1280, 800}));
  EXPECT_FALSE(neu->optionen.fokussiert);
  EXPECT_EQ(a.p.fenster("main")->platz, (plattform::Rechteck{320, 140, 1280, 800}));
  ASSERT_TRUE(a.warten_bis([&] { return a.adresse("tab-3") == std::string(T) + "/"; }));
  EXPECT_EQ(a.tabs("main"), (std::vector<std::uint32_t>{1, 2}));  // not in the bar yet
  EXPECT_TRUE(huelle::ist_testsystem(*a.app.huelle, "tab-3"));

  vorgeladen_einsetzen(a.app, "tab-3");  // the page is ready
  EXPECT_EQ(a.tabs("main"), (std::vector<std::uint32_t>{3, 2}));
  EXPECT_EQ(a.aktiv("main"), 3u);
  EXPECT_FALSE(a.p.webview("tab-1"));
  EXPECT_EQ(a.p.webview("tab-3")->optionen.platz, (plattform::Rechteck{0, 0, 1280, 800}));
  EXPECT_TRUE(a.p.webview("tab-3")->sichtbar);
  EXPECT_FALSE(huelle::zuordnung_lesen(*a.app.huelle, "tab-1"));
  const auto protokoll = a.p.protokoll();
  const auto stelle = [&](const std::string& e) { return std::find(protokoll.begin(), protokoll.end(), e) - protokoll.begin(); };
  EXPECT_LT(stelle("webview_fokussieren tab-3"), stelle("webview_schliessen tab-1"));
  // The later fallback finds nothing to do; the choice page can preload again after the swap.
  vorgeladen_einsetzen(a.app, "tab-3");
  EXPECT_EQ(a.tabs("main"), (std::vector<std::uint32_t>{3, 2}));
  EXPECT_TRUE(a.p.verwaiste_aufrufe().empty());
}

TEST(Vorladen, TimeLimitSwapsInAnInactiveChoiceTabWithoutActivatingIt) {
  Wahl a;
  fenster::tab_aktivieren(a.app, "main", 2);
  system_vorladen(a.app, "tab-1", P, false, 50ms);
  ASSERT_TRUE(a.warten_bis([&] { return a.tabs("main") == std::vector<std::uint32_t>{3, 2}; }));
  EXPECT_EQ(a.aktiv("main"), 2u);
  EXPECT_FALSE(a.p.webview("tab-3")->sichtbar);
  EXPECT_FALSE(huelle::ist_testsystem(*a.app.huelle, "tab-3"));
}

TEST(Vorladen, AFullWindowCanPreloadAndAVanishedChoiceTabDropsThePreload) {
  Wahl a;
  for (int i = 0; i < 18; ++i) fenster::tab_oeffnen(a.app, "main", std::nullopt, false, false);
  ASSERT_EQ(a.tabs("main").size(), 20u);
  system_vorladen(a.app, "tab-1", T, true, 60s);
  ASSERT_TRUE(huelle::ist_vorgeladen(*a.app.huelle, "tab-21"));
  // The choice tab goes away before the preload is ready.
  {
    auto z = a.app.huelle->zustand_sperren();
    auto& liste = z->fenster.at("main").tabliste;
    liste.ids.erase(liste.ids.begin());
    liste.aktiv = 2;
  }
  a.p.webview_schliessen("tab-1");
  huelle::label_vergessen(*a.app.huelle, "tab-1");
  vorgeladen_einsetzen(a.app, "tab-21");
  EXPECT_FALSE(a.p.webview("tab-21"));
  EXPECT_FALSE(huelle::zuordnung_lesen(*a.app.huelle, "tab-21"));
  EXPECT_EQ(a.tabs("main").size(), 19u);
}

TEST(Vorladen, WithoutAHiddenTabTheSystemLoadsInTheChoiceTab) {
  struct Fall {
    const char* fehler;      // the platform call that fails
    bool protokolliert;      // only a failed webview is logged
  };
  for (const auto& f : {Fall{"webview_erstellen", true}, Fall{"fenster_innen", false}}) {
    Wahl a;
    a.p.fehlschlagen(f.fehler);
    system_vorladen(a.app, "tab-1", T, true, 60s);
    ASSERT_TRUE(a.warten_bis([&] { return a.adresse("tab-1") == std::string(T) + "/"; })) << f.fehler;
    EXPECT_TRUE(huelle::ist_testsystem(*a.app.huelle, "tab-1")) << f.fehler;
    EXPECT_FALSE(a.p.webview("tab-3")) << f.fehler;
    EXPECT_EQ(a.protokolldatei().find(" fehler vorladen ") != std::string::npos, f.protokolliert) << a.protokolldatei();
  }
}

}  // namespace
}  // namespace quorva::start
