// The open tabs after a change of the systems.
#include "start/einstellungswechsel.hpp"

#include <map>

#include <gtest/gtest.h>

#include "aufbau.hpp"
#include "fenster/tabs.hpp"

namespace quorva::start {
namespace {

constexpr const char* P = "https://erp.example";
constexpr const char* P2 = "https://neu.example";
constexpr const char* P3 = "https://drei.example";
constexpr const char* T = "https://test.example";

TEST(Einstellungswechsel, WhatATabDoes) {
  const systeme::Systeme beide{P, T, true};
  struct Fall {
    systeme::Systeme nachher;
    bool test;
    bool startseite;
    Tabfolge folge;
  };
  const std::map<std::string, Fall> faelle{
      {"unchanged: nothing, also on a start page", {beide, false, true, {}}},
      {"changed, start page shown again", {{P, T, false}, true, true, {true, std::nullopt, false, std::nullopt}}},
      {"production moved: production tab follows", {{P2, T, true}, false, false, {false, "https://neu.example/", false, P}}},
      {"production moved: test tab stays", {{P2, T, true}, true, false, {}}},
      {"offer withdrawn only: ERP tabs stay", {{P, T, false}, true, false, {}}},
      {"test address removed: test tab goes to production", {{P, std::nullopt, false}, true, false, {false, "https://erp.example/", false, T}}},
      {"everything removed: nothing to go to", {{std::nullopt, std::nullopt, false}, false, false, {}}},
  };
  for (const auto& [name, f] : faelle) EXPECT_EQ(tab_folge(beide, f.nachher, f.test, f.startseite), f.folge) << name;
}

TEST(Einstellungswechsel, OpenTabsFollowAndTheSavingTabIsLeftOut) {
  Aufbau a(systeme(P, T, true));
  ASSERT_TRUE(fenster::erp_fenster_mit_tab(a.app, "main", false));
  fenster::tab_oeffnen(a.app, "main", std::nullopt, false, false);  // tab-2: production ERP page
  fenster::tab_oeffnen(a.app, "main", std::nullopt, false, true);   // tab-3: test ERP page
  ASSERT_TRUE(a.warten_bis([&] { return a.adresse("tab-3") == std::string(T) + "/"; }));
  a.p.webview_laden("tab-1", "quorva://lokal/auswahl.html?lang=de");
  const std::size_t vorher = a.p.protokoll().size();

  // Saved without a change: nothing reloads.
  nach_einstellungen(a.app, {P, T, true}, {P, T, true}, std::nullopt);
  a.pumpen(std::chrono::milliseconds(50));
  for (std::size_t i = vorher; i < a.p.protokoll().size(); ++i)
    EXPECT_NE(a.p.protokoll()[i].rfind("webview_laden", 0), 0u) << a.p.protokoll()[i];

  // The production address moved and the test address was removed.
  {
    auto z = a.app.huelle->zustand_sperren();
    z->server = P2;
    z->testserver.reset();
    z->test_anbieten = false;
  }
  nach_einstellungen(a.app, {P, T, true}, {P2, std::nullopt, false}, "tab-1");
  ASSERT_TRUE(a.warten_bis([&] { return a.adresse("tab-2") == std::string(P2) + "/" && a.adresse("tab-3") == std::string(P2) + "/"; }));
  EXPECT_EQ(a.adresse("tab-1"), "quorva://lokal/auswahl.html?lang=de");  // left out
  EXPECT_FALSE(huelle::ist_testsystem(*a.app.huelle, "tab-3"));
  {
    auto z = a.app.huelle->zustand_sperren();
    EXPECT_EQ(z->tabs.at(2).adresse, P);
    EXPECT_EQ(z->tabs.at(3).adresse, T);
  }

  // A second window, and a save from the settings window (no tab left out): the choice page
  // shows its start page again, now the production page, and every ERP tab of both windows
  // follows the moved production address.
  ASSERT_TRUE(fenster::erp_fenster_mit_tab(a.app, "erp-2", false));  // tab-4
  a.p.webview_laden("tab-4", std::string(P2) + "/akte/7");
  {
    auto z = a.app.huelle->zustand_sperren();
    z->server = P3;
  }
  nach_einstellungen(a.app, {P2, std::nullopt, false}, {P3, std::nullopt, false}, std::nullopt);
  for (const char* tab : {"tab-1", "tab-2", "tab-3", "tab-4"})
    EXPECT_TRUE(a.warten_bis([&] { return a.adresse(tab) == std::string(P3) + "/"; })) << tab << " " << a.adresse(tab);
  auto z = a.app.huelle->zustand_sperren();
  EXPECT_FALSE(z->tabs.at(1).adresse);  // a start page keeps no previous address
  EXPECT_EQ(z->tabs.at(4).adresse, P2);
}

}  // namespace
}  // namespace quorva::start
