#include <gtest/gtest.h>

#include "fenster/tabs.hpp"

namespace quorva::fenster {
namespace {

using namespace schliessen;

TabSchliessen tab(std::uint32_t id, const std::string& fenster, std::uint8_t zustand, std::string adresse) {
  TabSchliessen t;
  t.id = id;
  t.fenster = fenster;
  t.zustand = zustand;
  t.adresse = std::move(adresse);
  t.serverseite = true;
  return t;
}

// A request closing window erp-2 holds tab 7 in the given state beside tab 8, which keeps the
// request pending.
SchliessRegister register_mit(std::uint8_t zustand) {
  SchliessRegister r;
  SchliessEintrag fenster{FensterAnfrage{"erp-2"}, {}, false};
  fenster.tabs[7] = tab(7, "erp-2", zustand, "https://erp.example/a");
  fenster.tabs[8] = tab(8, "erp-2", ZUSTAND_WARTET, "https://erp.example/b");
  r.eintraege.push_back(fenster);
  return r;
}

TEST(TabUmziehen, DerAbschiedEinesAnderenFenstersGibtDenTabFrei) {
  // Still leaving its page: kept as recently given up, so the page comes back when it is left.
  auto wartet = register_mit(ZUSTAND_WARTET);
  EXPECT_TRUE(tab_umziehen(wartet, 7, "main", 500).empty());
  EXPECT_FALSE(wartet.eintraege[0].tabs.contains(7));
  ASSERT_TRUE(wartet.zuletzt.contains(7));
  EXPECT_EQ(wartet.zuletzt[7], (ZuletztEintrag{"https://erp.example/a", std::nullopt, 500}));

  // Already left: sent back to its address at once.
  auto verlassen = register_mit(ZUSTAND_VERLASSEN);
  const auto aktionen = tab_umziehen(verlassen, 7, "main", 500);
  ASSERT_EQ(aktionen.size(), 1u);
  EXPECT_EQ(aktionen[0], (SchliessAktion{AKTION_ZURUECK, 7, std::string("https://erp.example/a")}));
  EXPECT_FALSE(verlassen.zuletzt.contains(7));

  // Taking no part: just dropped.
  auto ruht = register_mit(ZUSTAND_RUHT);
  EXPECT_TRUE(tab_umziehen(ruht, 7, "main", 500).empty());
  EXPECT_FALSE(ruht.eintraege[0].tabs.contains(7));
  EXPECT_TRUE(ruht.zuletzt.empty());
}

TEST(TabUmziehen, AnfragenDesZielfenstersUndDesTabsFolgenIhm) {
  SchliessRegister r;
  SchliessEintrag ziel{FensterAnfrage{"main"}, {}, false};
  ziel.tabs[7] = tab(7, "erp-2", ZUSTAND_WARTET, "https://erp.example/a");
  SchliessEintrag einzeln{TabAnfrage{"erp-2", 7}, {}, false};
  einzeln.tabs[7] = tab(7, "erp-2", ZUSTAND_WARTET, "https://erp.example/a");
  r.eintraege = {ziel, einzeln};
  EXPECT_TRUE(tab_umziehen(r, 7, "main", 500).empty());
  ASSERT_EQ(r.eintraege.size(), 2u);
  EXPECT_EQ(r.eintraege[0].tabs.at(7).fenster, "main");
  EXPECT_EQ(r.eintraege[1].anfrage, (SchliessAnfrage{TabAnfrage{"main", 7}}));
  EXPECT_EQ(r.eintraege[1].tabs.at(7).fenster, "main");
}

TEST(TabUmziehen, EinFensterOhneWartendeTabsWirdDanachAusgefuehrt) {
  // Tab 7 was the only tab erp-2's request waited for: with it gone the request is carried out.
  SchliessRegister r;
  SchliessEintrag fenster{FensterAnfrage{"erp-2"}, {}, false};
  fenster.tabs[7] = tab(7, "erp-2", ZUSTAND_WARTET, "https://erp.example/a");
  r.eintraege.push_back(fenster);
  const auto aktionen = tab_umziehen(r, 7, "main", 500);
  ASSERT_EQ(aktionen.size(), 1u);
  EXPECT_EQ(aktionen[0].art, AKTION_AUSFUEHREN);
  EXPECT_EQ(aktionen[0].nutzlast, (std::variant<std::monostate, SchliessAnfrage, std::string>{
                                      SchliessAnfrage{FensterAnfrage{"erp-2"}}}));
  EXPECT_TRUE(r.eintraege.empty());
}

}  // namespace
}  // namespace quorva::fenster
