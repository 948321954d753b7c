// The answer line: message cleaning, the JSON writer and the answer objects.

#include <gtest/gtest.h>

#include <string>

#include "antwort/antwort.hpp"
#include "antwort/json.hpp"

namespace quorva::druckhelfer {
namespace {

TEST(Meldung, RunsOfWhiteSpaceAndControlsBecomeOneSpace) {
  // The space after \x01 also ends the hex escape, which would otherwise swallow the "d" of
  // "drei". Space, control character and space together become one space.
  EXPECT_EQ(meldung_bereinigen("  Zeile eins\r\nZeile\tzwei \x01 drei   "),
            "Zeile eins Zeile zwei drei");
  // No-break space, line separator and next line (U+0085) form one run, though none of them is
  // ASCII.
  EXPECT_EQ(meldung_bereinigen("a\u00a0\u2028\u0085b"), "a b");
  // Zero-width and format characters are kept.
  EXPECT_EQ(meldung_bereinigen("a\u200bb"), "a\u200bb");
  EXPECT_EQ(meldung_bereinigen(" \n "), "");
  // Invalid bytes cannot reach the answer as such.
  EXPECT_EQ(meldung_bereinigen("a\xff"), "a\ufffd");
}

TEST(Meldung, LongTextsAreCutTo300Characters) {
  std::string genau(300, 'x');
  // Exactly 300 characters stay as they are, without an ellipsis.
  EXPECT_EQ(meldung_bereinigen(genau), genau);
  // Counted in characters, not bytes.
  std::string umlaute;
  // 301 umlauts are 602 bytes in UTF-8. The result keeps 299 of them and the ellipsis, which
  // counts as the 300th character.
  for (int i = 0; i < 301; ++i) umlaute += "ü";
  std::string erwartet;
  for (int i = 0; i < 299; ++i) erwartet += "ü";
  erwartet += "…";
  EXPECT_EQ(meldung_bereinigen(umlaute), erwartet);
  // Errors are cut when they are made, by the same rule.
  EXPECT_EQ(fehler_aus_text(Fehlerart::druck, std::string(301, 'y')).text,
            std::string(299, 'y') + "…");
}

TEST(Json, StringsAreAsciiWithLowerCaseEscapes) {
  EXPECT_EQ(json_zeichenkette("Drucker „A4“ nicht gefunden"),
            R"("Drucker \u201eA4\u201c nicht gefunden")");
  // The slash stays unescaped, and tab, newline and carriage return use their short forms.
  EXPECT_EQ(json_zeichenkette("ü\t\n\r\"\\/"), R"("\u00fc\t\n\r\"\\/")");
  // DEL is ASCII but is escaped like the control characters.
  EXPECT_EQ(json_zeichenkette("\x01\x7f\u00ad"), R"("\u0001\u007f\u00ad")");
  // Beyond U+FFFF a surrogate pair is needed: 0x1F5A8 - 0x10000 = 0xF5A8, whose upper bits 0x3D
  // give d83d and lower ten bits 0x1A8 give dda8.
  EXPECT_EQ(json_zeichenkette("\U0001F5A8"), R"("\ud83d\udda8")");
  EXPECT_EQ(json_zeichenkette("\\\\server\\drucker \"x\""), R"("\\\\server\\drucker \"x\"")");
}

TEST(Antwort, EveryKindHasItsNameAndExitCode) {
  const char* namen[] = {"argumente", "kein_drucker", "datei", "kein_pdf", "zu_gross",
                         "pdfium", "druck", "zeitlimit", "intern"};
  // The exit code is the position plus 2, from 2 for `argumente` to 10 for `intern`. Inserting a
  // kind in the middle shifts the codes after it, and `namen` needs an entry for each kind, as the
  // loop runs over FEHLERARTEN.
  for (std::size_t i = 0; i < FEHLERARTEN.size(); ++i) {
    EXPECT_EQ(grund(FEHLERARTEN[i]), namen[i]);
    EXPECT_EQ(exitcode(FEHLERARTEN[i]), static_cast<int>(i) + 2);
  }
  EXPECT_EQ(fehler_json(fehler_aus_text(Fehlerart::datei, "Datei nicht gefunden")),
            R"({"ok":false,"grund":"datei","text":"Datei nicht gefunden"})");
}

TEST(Antwort, ObjectsHaveTheirMembersInOrder) {
  EXPECT_EQ(drucker_antwort({}, 0), R"({"ok":true,"drucker":[],"ausgelassen":0,"hinweise":[]})");
  // The description comes after the two members that the first readers of the answer know.
  EXPECT_EQ(drucker_antwort({{"A4", true, ""}, {"Etikett \"62\"", false, "Etiketten Lager Halle 3"}}, 3),
            R"({"ok":true,"drucker":[{"name":"A4","standard":true,"beschreibung":""},)"
            R"({"name":"Etikett \"62\"","standard":false,"beschreibung":"Etiketten Lager Halle 3"}],)"
            R"("ausgelassen":3,"hinweise":[]})");
  // Without hints the member is still there, as an empty array.
  EXPECT_EQ(druck_antwort(2, {}), R"({"ok":true,"seiten":2,"hinweise":[]})");
  // The hints appear in the order of the flags, whichever of them are set.
  EXPECT_EQ(druck_antwort(1, {true, true, true}),
            R"({"ok":true,"seiten":1,"hinweise":["papier_treiber","papier_gedreht","kopien_einzeln"]})");
  EXPECT_EQ(druck_antwort(5, {false, false, true}),
            R"({"ok":true,"seiten":5,"hinweise":["kopien_einzeln"]})");
}

}  // namespace
}  // namespace quorva::druckhelfer
