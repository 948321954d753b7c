#include "anmeldung/anmeldung.hpp"

#include <gtest/gtest.h>

using namespace quorva::anmeldung;

TEST(EmailPruefen, Faelle) {
  struct Fall { std::string text; std::optional<std::string> ergebnis; };
  const std::vector<Fall> faelle = {
      {"  anna@beispiel.de\t", "anna@beispiel.de"},
      {"a@b", "a@b"},
      {"Anna@Beispiel.DE", "Anna@Beispiel.DE"},
      {"a@", std::nullopt},
      {"@b", std::nullopt},
      {"ab", std::nullopt},
      {"an na@b.de", std::nullopt},
      {"an\tna@b.de", std::nullopt},
      {"an\xC2\xA0na@b.de", std::nullopt},
      {"a@b@c", std::nullopt},
      {"a\"b@c", std::nullopt},
      {"a'b@c", std::nullopt},
      {"a<b@c", std::nullopt},
      {"a>b@c", std::nullopt},
      {"a\\b@c", std::nullopt},
      {"a\x7F" "b@c", std::nullopt},
      {"a\xC2\x85" "b@c", std::nullopt},
      {"a\xFF" "b@c", std::nullopt},
      {"\xC3\xA4@\xC3\xB6", "\xC3\xA4@\xC3\xB6"},
  };
  for (const auto& f : faelle) EXPECT_EQ(email_pruefen(f.text), f.ergebnis) << f.text;
}

TEST(EmailPruefen, Laengengrenzen) {
  const std::string rest = "@b.de";
  EXPECT_TRUE(email_pruefen(std::string(254 - rest.size(), 'x') + rest));
  EXPECT_FALSE(email_pruefen(std::string(255 - rest.size(), 'x') + rest));
  // Scalar values count, not bytes: 254 two-byte letters are one address of 254 characters.
  std::string breit;
  for (int i = 0; i < 254 - 5; ++i) breit += "\xC3\xA4";
  EXPECT_TRUE(email_pruefen(breit + rest));
  EXPECT_FALSE(email_pruefen(breit + "\xC3\xA4" + rest));
}

TEST(Thema, Woerter) {
  EXPECT_EQ(thema_aus_text("light"), Thema::light);
  EXPECT_EQ(thema_aus_text("dark"), Thema::dark);
  EXPECT_EQ(thema_aus_text("system"), Thema::system);
  EXPECT_EQ(thema_aus_text("Dark"), std::nullopt);
  EXPECT_EQ(thema_aus_text(" dark"), std::nullopt);
  EXPECT_EQ(thema_aus_text(""), std::nullopt);
  for (auto t : {Thema::light, Thema::dark, Thema::system}) EXPECT_EQ(thema_aus_text(thema_text(t)), t);
}
