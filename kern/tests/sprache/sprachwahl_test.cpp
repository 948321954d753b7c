#include "sprache/sprachwahl.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "sprache/sprachen.hpp"

namespace quorva::sprache {
namespace {

struct Fall {
  std::vector<std::string> bevorzugt;
  std::string_view erwartet;
};

TEST(Sprachwahl, ErsteBekannteSpracheNachTabelle) {
  const std::vector<Fall> faelle = {
      {{"fr-CA", "de-AT"}, "fr"},
      {{"ZH-Hant-TW"}, "zh"},
      {{"zh"}, "zh"},
      {{"zhx"}, "zh"},  // every tag beginning with zh
      {{"pt_BR"}, "pt"},
      {{"sr-Latn-RS", "ja-JP"}, "en"},
      {{}, "en"},
      {{"DE"}, "de"},
      {{"Cs-cz"}, "cs"},
      {{"es_ES.UTF-8"}, "es"},
      {{"en-GB", "de"}, "en"},
      {{"", "-de", "de"}, "de"},  // an empty language part is no language
      {{"deu", "ger", "de_CH"}, "de"},
      {{"e", "x-de", "fr"}, "fr"},
      {{"C", "POSIX"}, "en"},
  };
  for (const auto& f : faelle) {
    std::string beschreibung;
    for (const auto& t : f.bevorzugt) beschreibung += t + " ";
    EXPECT_EQ(sprache_waehlen(f.bevorzugt), f.erwartet) << beschreibung;
  }
}

TEST(Sprachwahl, ErgebnisIstEinEintragDerSprachen) {
  // The result outlives the argument: it views the fixed table.
  std::string_view ergebnis;
  {
    std::vector<std::string> bevorzugt{"PT-br"};
    ergebnis = sprache_waehlen(bevorzugt);
  }
  EXPECT_EQ(ergebnis.data(), SPRACHEN[5].data());
}

TEST(Sprachwahl, NichtAsciiUndKaputtesUtf8) {
  // Full-width letters lower to full-width letters, not to ASCII codes; malformed UTF-8 and a
  // tag of upper-case letters outside ASCII are passed over like any unknown tag.
  std::vector<std::string> bevorzugt{"\xEF\xBC\xA4\xEF\xBC\xA5", "\xFF\xFE", "\xC3\x89S", "\xC4\xB0T", "ES"};
  EXPECT_EQ(sprache_waehlen(bevorzugt), "es");
}

}  // namespace
}  // namespace quorva::sprache
