/*
 * Checks that the table of documents and the table of addresses agree, and that adressen_json
 * lists the addresses in a fixed order as pattern, document kind and format.
 */
#include "druck/drucktabellen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace quorva::druck;

TEST(Drucktabellen, DokumenteUndAdressenPassenZusammen) {
  std::set<std::string_view> namen;
  for (const auto& d : DOKUMENTE) {
    EXPECT_EQ(d.format, "a4") << d.name;
    // insert reports false for a name already present, so a duplicate kind fails here.
    EXPECT_TRUE(namen.insert(d.name).second) << d.name;
  }
  for (const auto& a : ADRESSEN) {
    EXPECT_NE(std::find(DRUCKFORMATE.begin(), DRUCKFORMATE.end(), a.format), DRUCKFORMATE.end());
    // An empty kind marks an address without a document, as with the labels, so only its format is
    // checked.
    if (!a.dokument.empty()) {
      const auto d = std::find_if(DOKUMENTE.begin(), DOKUMENTE.end(),
                                  [&](const Dokument& x) { return x.name == a.dokument; });
      // Must be an ASSERT, because the next line dereferences d.
      ASSERT_NE(d, DOKUMENTE.end()) << a.muster;
      EXPECT_EQ(d->format, a.format) << a.muster;
    }
    EXPECT_TRUE(a.muster.starts_with("/api/")) << a.muster;
  }
  EXPECT_EQ(DOKUMENTE.front().name, "angebot");
  EXPECT_EQ(DOKUMENTE.back().name, "fertigungsauftrag");
}

TEST(Drucktabellen, AdressenAlsJson) {
  const auto j = adressen_json();
  ASSERT_TRUE(j.is_array());
  // Count and positions are fixed here, so adding or moving an address means adjusting these
  // numbers.
  ASSERT_EQ(j.size(), 25u);
  EXPECT_EQ(j[0].dump(), R"(["/api/quotes/*/pdf","angebot","a4"])");
  EXPECT_EQ(j[6].dump(), R"(["/api/pick-runs/*/documents?kind=lieferscheine","lieferschein","a4"])");
  EXPECT_EQ(j[23].dump(), R"(["/api/shipments/*/label","","versand"])");
  EXPECT_EQ(j[24].dump(), R"(["/api/handling-units/*/label","","etikett"])");
}
