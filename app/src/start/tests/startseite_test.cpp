// What a tab shows first, and loading it into a tab.
#include "start/startseite.hpp"

#include <map>

#include <gtest/gtest.h>

#include "aufbau.hpp"
#include "start/erste_seite.hpp"
#include "start/laden.hpp"

namespace quorva::start {
namespace {

using anmeldung::Thema;

// Each row gives the systems, the themes remembered per server address, and the expected page; the
// language is fixed to "fr". The theme rows pin a precedence: an entry for production decides even
// when it is Thema::system, which adds no thema parameter, and the test server's entry counts only
// when production has none.
TEST(Startseite, FollowsTheSystemsAndTheRememberedTheme) {
  constexpr const char* P = "https://erp.example";
  constexpr const char* T = "https://test.example";
  struct Fall {
    systeme::Systeme systeme;
    std::map<std::string, Thema> themen;
    std::string adresse;
    bool lokal;
  };
  // The case name is the map key, so two rows with the same name would silently become one.
  const std::map<std::string, Fall> faelle{
      {"no production address: first-start settings", {{std::nullopt, T, true}, {}, "quorva://lokal/einstellungen.html?lang=fr&modus=erst", true}},
      {"production only", {{P, std::nullopt, false}, {{P, Thema::dark}}, "https://erp.example/", false}},
      {"test address not offered", {{P, T, false}, {}, "https://erp.example/", false}},
      {"offered without a test address", {{P, std::nullopt, true}, {}, "https://erp.example/", false}},
      {"choice with the production theme", {{P, T, true}, {{P, Thema::dark}, {T, Thema::light}}, "quorva://lokal/auswahl.html?lang=fr&thema=dark", true}},
      {"choice falls back to the test theme", {{P, T, true}, {{T, Thema::light}}, "quorva://lokal/auswahl.html?lang=fr&thema=light", true}},
      {"production on system: no theme although test is dark", {{P, T, true}, {{P, Thema::system}, {T, Thema::dark}}, "quorva://lokal/auswahl.html?lang=fr", true}},
  };
  for (const auto& [name, f] : faelle) {
    const auto s = startseite_bestimmen(f.systeme, f.themen, "fr");
    EXPECT_EQ(s.adresse.href(), f.adresse) << name;
    EXPECT_EQ(s.lokal, f.lokal) << name;
    // produktiv depends only on a production address being present, so the choice page counts as
    // production and the first-start settings page does not.
    EXPECT_EQ(s.produktiv, f.systeme.server.has_value()) << name;
  }
}

TEST(Startseite, ShownInTheTabAsProductionWithItsLocalPageAllowed) {
  Aufbau a(systeme("http://127.0.0.1:9", "http://127.0.0.1:10", true));
  ASSERT_TRUE(fenster::erp_fenster_mit_tab(a.app, "main", false));
  // Marks the tab as test with an old address first, so that the checks below prove
  // startseite_zeigen resets both.
  huelle::tab_system_setzen(*a.app.huelle, "tab-1", true, "http://alt.example");
  startseite_zeigen(a.app, "tab-1");
  ASSERT_TRUE(a.warten_bis([&] { return a.adresse("tab-1") != "about:blank"; }));
  EXPECT_EQ(a.adresse("tab-1"), "quorva://lokal/auswahl.html?lang=de");
  EXPECT_FALSE(huelle::ist_testsystem(*a.app.huelle, "tab-1"));
  {
    // The braces release the state lock before tab_laden and the pumping below run.
    auto z = a.app.huelle->zustand_sperren();
    EXPECT_EQ(z->lokale_seiten.at("tab-1").href(), "quorva://lokal/auswahl.html?lang=de");
    EXPECT_FALSE(z->tabs.at(1).adresse);
  }
  // A label without webview loads nothing and names nothing that is gone.
  tab_laden(a.app, "tab-99", url::parsen("http://127.0.0.1:9/").value());
  a.pumpen(std::chrono::milliseconds(50));
  EXPECT_TRUE(a.p.verwaiste_aufrufe().empty());
}

TEST(Startseite, FirstPageWaitsForTheCookieSweepOnce) {
  Aufbau a(systeme("http://127.0.0.1:9"));
  ASSERT_TRUE(fenster::erp_fenster_mit_tab(a.app, "main", false));
  std::function<void()> weiter;
  // Copies the existing steps so that only the cookie sweep is replaced and the others keep
  // working.
  auto schritte = std::make_shared<fenster::Schritte>(*a.app.schritte);
  // Keeps the continuation instead of calling it, which holds the sweep open until the test
  // decides to finish it.
  schritte->startcookies_entfernen = [&](const std::string& tab, std::function<void()> w) {
    EXPECT_EQ(tab, "tab-1");
    weiter = std::move(w);
  };
  a.app.schritte = schritte;
  erste_seite_zeigen(a.app, "tab-1");
  a.pumpen(std::chrono::milliseconds(100));
  EXPECT_EQ(a.adresse("tab-1"), "about:blank");  // the sweep has not finished
  ASSERT_TRUE(weiter);
  // The join means the continuation has returned before the wait starts; the load is then awaited
  // by pumping.
  std::thread(weiter).join();  // finishing on another thread
  ASSERT_TRUE(a.warten_bis([&] { return a.adresse("tab-1") == "http://127.0.0.1:9/"; }));
  // The 3 s fallback finds the slot empty: the page is not loaded a second time.
  a.pumpen(std::chrono::milliseconds(3300));
  int geladen = 0;
  // rfind with position 0 matches only at the start of the entry, so each load of tab-1 adds 1.
  for (const auto& eintrag : a.p.protokoll()) geladen += eintrag.rfind("webview_laden tab-1", 0) == 0;
  EXPECT_EQ(geladen, 1);
}

}  // namespace
}  // namespace quorva::start
