/*
 * Runs platzhalter_fuellen over a table of texts and name/value pairs and compares each result
 * with the expected text. The cases pin what counts as a mark: a non-empty run of ASCII letters,
 * digits or underscores directly between braces, with a pair of exactly that name. Anything else
 * stays as written, and an inserted value is not read again for further marks.
 */
#include "sprache/platzhalter.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorva::sprache {
namespace {

struct Fall {
  const char* name;
  std::string_view text;
  std::vector<Platzhalterwert> werte;
  std::string_view erwartet;
};

TEST(Platzhalter, FuellenNachTabelle) {
  // In "{{a}}" with a=1 the outer "{" has no name character after it and is copied, "{a}" becomes
  // 1 and the last "}" is plain text, which gives "{1}".
  const std::vector<Fall> faelle = {
      {"filled", "{titel} (Test)", {{"titel", "Kunden"}}, "Kunden (Test)"},
      {"no pairs", "{titel} (Test)", {}, "{titel} (Test)"},
      {"unknown name stays", "{titel} (Test)", {{"name", "x"}}, "{titel} (Test)"},
      {"spaces around name", "{ titel } und { titel}", {{"titel", "x"}}, "{ titel } und { titel}"},
      {"empty braces", "a{}b", {{"", "x"}}, "a{}b"},
      {"unclosed", "Wert {titel", {{"titel", "x"}}, "Wert {titel"},
      {"lone brace at end", "Wert {", {}, "Wert {"},
      {"adjacent", "{a}{b}", {{"a", "1"}, {"b", "2"}}, "12"},
      {"value not scanned again", "{a}", {{"a", "{b}"}, {"b", "nein"}}, "{b}"},
      {"value builds a mark with the text", "{a}b}", {{"a", "{"}, {"b", "nein"}}, "{b}"},
      {"first pair of a name wins", "{a}", {{"a", "eins"}, {"a", "zwei"}}, "eins"},
      {"double brace", "{{a}}", {{"a", "1"}}, "{1}"},
      {"hyphen ends the name", "{a-b}", {{"a", "1"}, {"a-b", "2"}}, "{a-b}"},
      {"name chars", "{A_z9}", {{"A_z9", "ok"}}, "ok"},
      {"case-sensitive names", "{Name}", {{"name", "x"}}, "{Name}"},
      {"non-ASCII is no name char", "{größe}", {{"größe", "x"}}, "{größe}"},
      {"repeated mark", "{n} von {n}", {{"n", "3"}}, "3 von 3"},
      {"empty value", "[{n}]", {{"n", ""}}, "[]"},
      {"multi-byte text around", "„{name}“ …", {{"name", "Drucker 1"}}, "„Drucker 1“ …"},
      {"empty text", "", {{"a", "1"}}, ""},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(platzhalter_fuellen(f.text, f.werte), f.erwartet) << f.name;
  }
}

}  // namespace
}  // namespace quorva::sprache
