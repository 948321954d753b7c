/*
 * Settles which strings count as printer names. druckername_pruefen judges a whole name,
 * unsichtbares_zeichen a single code point, and druckername_lesen takes a JSON value and gives
 * nullopt unless it holds a valid name.
 */
#include "druck/druckername.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace quorva::druck;

TEST(Druckername, Faelle) {
  struct Fall { std::string name; bool gut; };
  // Backslashes are accepted only in the form \\server\printer with both parts filled and no
  // further backslash. Blanks may stand inside a name but not at its ends, which includes U+00A0
  // and U+3000. A hyphen is refused only as the first character, a comma anywhere.
  const std::vector<Fall> faelle = {
      {"Laser", true},
      {"Laser 1", true},
      {"\\\\srv\\Laser 1", true},
      {"\\\\srv", false},
      {"\\srv\\Laser", false},
      {"\\\\srv\\a\\b", false},
      {"\\\\\\Laser", false},
      {"\\\\srv\\", false},
      {"Laser\\1", false},
      {"", false},
      {" Laser", false},
      {"Laser ", false},
      {"La\xC2\xA0ser", true},
      {"Laser\xC2\xA0", false},
      {"\xE3\x80\x80Laser", false},
      {"-Laser", false},
      {"La-ser", true},
      {"Laser,2", false},
      {",", false},
      {"La\tser", false},
      {"La\xE2\x80\x8Bser", false},   // U+200B
      {"La\xEF\xBB\xBFser", false},   // U+FEFF
      {"\xE2\x80\x90Laser", true},    // U+2010 hyphen
      {"La\xC2\xADser", false},       // U+00AD
      {"La\xEF\xBF\xBDser", false},   // U+FFFD
      {"La\xE2\x81\xA0ser", false},   // U+2060
      {"La\xE2\x80\xAEser", false},   // U+202E
      {"La\x7Fser", false},
      {"La\xC2\x85ser", false},
      {"La\xFFser", false},           // malformed UTF-8
      {"La\xC3ser", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(druckername_pruefen(f.name), f.gut) << f.name;
}

// The limit is 200 code points, not bytes: 200 euro signs take 600 bytes and pass, one more fails.
TEST(Druckername, LaengeInZeichen) {
  std::string name;
  for (int i = 0; i < 200; ++i) name += "\xE2\x82\xAC";  // three bytes each
  EXPECT_TRUE(druckername_pruefen(name));
  EXPECT_FALSE(druckername_pruefen(name + "\xE2\x82\xAC"));
  EXPECT_TRUE(druckername_pruefen(std::string(200, 'x')));
  EXPECT_FALSE(druckername_pruefen(std::string(201, 'x')));
}

TEST(Druckername, UnsichtbareZeichenGrenzen) {
  // Many values sit at the edge of a range: U+200F is invisible and U+2010 is not, U+206F is and
  // U+2070 is not. U+FFFC is a gap between two invisible neighbours.
  for (char32_t z : {0x00u, 0x1Fu, 0x7Fu, 0x9Fu, 0xADu, 0x061Cu, 0x180Eu, 0x200Bu, 0x200Fu,
                     0x2028u, 0x202Eu, 0x2060u, 0x206Fu, 0xFEFFu, 0xFFF9u, 0xFFFBu, 0xFFFDu})
    EXPECT_TRUE(unsichtbares_zeichen(z)) << std::hex << static_cast<unsigned>(z);
  for (char32_t z : {0x20u, 0x7Eu, 0xA0u, 0xACu, 0xAEu, 0x200Au, 0x2010u, 0x2027u, 0x202Fu,
                     0x205Fu, 0x2070u, 0xFFF8u, 0xFFFCu, 0xFFFEu, 0x1F600u})
    EXPECT_FALSE(unsichtbares_zeichen(z)) << std::hex << static_cast<unsigned>(z);
}

TEST(Druckername, Lesen) {
  using quorva::json::Wert;
  const Wert gut = "Laser";
  const Wert leer = " Laser";
  const Wert zahl = 3;
  const Wert null = nullptr;
  EXPECT_EQ(druckername_lesen(&gut), "Laser");
  EXPECT_EQ(druckername_lesen(&leer), std::nullopt);
  EXPECT_EQ(druckername_lesen(&zahl), std::nullopt);
  // JSON null and a null pointer, which stands for no value at all, both give nullopt.
  EXPECT_EQ(druckername_lesen(&null), std::nullopt);
  EXPECT_EQ(druckername_lesen(nullptr), std::nullopt);
}
