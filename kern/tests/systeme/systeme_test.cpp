/*
 * Checks which server addresses result from stored settings: the defaults, the choice between
 * stored and default values, and the list of distinct addresses.
 */
#include "systeme/systeme.hpp"

#include <gtest/gtest.h>

using namespace quorva::systeme;

TEST(Systeme, StandardHatBeideAdressenOhneTestangebot) {
  const auto s = standard_systeme();
  ASSERT_TRUE(s.server);
  ASSERT_TRUE(s.testserver);
  EXPECT_TRUE(s.server->starts_with("https://"));
  EXPECT_TRUE(s.testserver->starts_with("https://"));
  EXPECT_FALSE(s.testAnbieten);
}

TEST(Systeme, Bestimmen) {
  const Systeme gespeichert{"https://erp.firma.de", "https://test.firma.de", true};
  EXPECT_EQ(systeme_bestimmen(gespeichert), gespeichert);
  const Systeme nur_produktion{"https://erp.firma.de", std::nullopt, false};
  // A missing test address is no reason to fall back to the defaults: the stored value comes back
  // unchanged.
  EXPECT_EQ(systeme_bestimmen(nur_produktion), nur_produktion);
  // Without a production address the stored test system counts for nothing.
  EXPECT_EQ(systeme_bestimmen({std::nullopt, "https://test.firma.de", true}), standard_systeme());
  EXPECT_EQ(systeme_bestimmen({}), standard_systeme());
}

TEST(Systeme, ServerListe) {
  using L = std::vector<std::string>;
  EXPECT_EQ(server_liste({}), L{});
  EXPECT_EQ(server_liste({"https://a.de", std::nullopt, true}), L{"https://a.de"});
  EXPECT_EQ(server_liste({std::nullopt, "https://t.de", false}), L{"https://t.de"});
  EXPECT_EQ(server_liste({"https://a.de", "https://t.de", false}), (L{"https://a.de", "https://t.de"}));
  // Equal addresses give one entry, even with the test offer on; the next case shows that upper
  // and lower case count as different.
  EXPECT_EQ(server_liste({"https://a.de", "https://a.de", true}), L{"https://a.de"});
  EXPECT_EQ(server_liste({"https://a.de", "https://A.de", true}), (L{"https://a.de", "https://A.de"}));
}
