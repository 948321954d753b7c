#include "browser/browserargumente.hpp"

#include <gtest/gtest.h>

namespace quorva::browser {
namespace {

TEST(Browserargumente, StartTextGainsElasticOverscroll) {
  EXPECT_EQ(STARTARGUMENTE.size(), 62u);
  EXPECT_EQ(browser_argumente(),
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,ElasticOverscroll");
}

TEST(Browserargumente, MergesFeatureArgumentsAndKeepsOthersInFront) {
  struct Fall {
    const char* start;
    const char* erwartet;
  };
  const Fall faelle[] = {
      {"", "--disable-features=ElasticOverscroll"},
      {"  \t\n ", "--disable-features=ElasticOverscroll"},
      {"--disable-features=ElasticOverscroll", "--disable-features=ElasticOverscroll"},
      {"--disable-features=a,ElasticOverscroll,b", "--disable-features=a,ElasticOverscroll,b"},
      // Two feature arguments feed one list; the other arguments keep their order in front.
      {"--x --disable-features=a,b --y=1 --disable-features=b,c,a",
       "--x --y=1 --disable-features=a,b,c,ElasticOverscroll"},
      // Each feature is trimmed, empty ones dropped; a bare prefix adds nothing.
      {"--disable-features=,a,,b, --disable-features=", "--disable-features=a,b,ElasticOverscroll"},
      // Case-sensitive: a feature spelt differently is another feature.
      {"--disable-features=elasticoverscroll", "--disable-features=elasticoverscroll,ElasticOverscroll"},
      // Not the prefix: an ordinary argument.
      {"--disable-feature=a -disable-features=b",
       "--disable-feature=a -disable-features=b --disable-features=ElasticOverscroll"},
      // Unicode white space separates arguments (U+3000, U+0085, U+2028); U+FEFF does not.
      {"--a\u3000--b\u0085--c\u2028--d\uFEFF--e",
       "--a --b --c --d\uFEFF--e --disable-features=ElasticOverscroll"},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(browser_argumente_aus(f.start), f.erwartet) << f.start;
  }
}

TEST(Browserargumente, EachFeatureHasOneRowAndOnlySmartScreenHasAWebkitSetting) {
  const Argumentliste liste = argumente_zerlegen(browser_argumente());
  ASSERT_EQ(liste.features.size(), ARGUMENT_UMSETZUNGEN.size());
  EXPECT_TRUE(liste.andere.empty());
  for (std::size_t i = 0; i < liste.features.size(); ++i) {
    EXPECT_EQ(ARGUMENT_UMSETZUNGEN[i].feature, liste.features[i]);
    EXPECT_EQ(ARGUMENT_UMSETZUNGEN[i].umsetzung == Umsetzung::webkit_funktion,
              !ARGUMENT_UMSETZUNGEN[i].webkit_funktion.empty());
  }
  EXPECT_EQ(webkit_schalter(browser_argumente()),
            (std::vector<WebkitSchalter>{{"SafeBrowsing", false}}));
  // Features and arguments without a row change no setting.
  EXPECT_TRUE(webkit_schalter("--foo --disable-features=Unbekannt,ElasticOverscroll").empty());
}

}  // namespace
}  // namespace quorva::browser
