// The value rules of the command line.

#include <gtest/gtest.h>

#include <string>

#include "argumente/regeln.hpp"

namespace quorva::druckhelfer {
namespace {

std::string mal(const std::string& teil, int n) {
  std::string aus;
  for (int i = 0; i < n; ++i) aus += teil;
  return aus;
}

TEST(Druckername, Rule) {
  const std::string laenge = "Druckername: 1 bis 200 Zeichen";
  const std::string steuer = "Druckername enthält Steuerzeichen";
  const std::string leer = "Druckername beginnt oder endet mit Leerraum";
  const std::string minus = "Druckername beginnt mit „-“";
  const std::string komma = "Druckername enthält ein Komma";
  const std::string rueck = "Druckername: Rückstrich nur als \\\\Server\\Drucker";
  const struct {
    std::string name;
    std::string meldung;  // empty: accepted
  } faelle[] = {
      {"A4", ""},
      {mal("ä", 200), ""},
      {mal("ä", 201), laenge},
      {"", laenge},
      {"Etikett\tlinks", steuer},
      {"Etikett\u200b", steuer},
      {"Eti\u00adkett", steuer},
      {"Eti\ufeffkett", steuer},
      {"Büro\u00a0Nord", ""},
      {" A4", leer},
      {"A4 ", leer},
      {"A4\u3000", leer},
      {"-A4", minus},
      {"A4,alt", komma},
      {"\\\\server\\drucker", ""},
      {"\\\\server\\drucker\\zwei", rueck},
      {"\\\\\\drucker", rueck},
      {"\\\\server\\", rueck},
      {"\\server\\drucker", rueck},
      {"server\\drucker", rueck},
      // The checks run in order: the length first, then controls before blanks.
      {" \t", steuer},
  };
  for (const auto& f : faelle) {
    const auto meldung = druckername_regel(f.name);
    EXPECT_EQ(meldung.value_or(""), f.meldung) << f.name;
  }
}

TEST(Steuerzeichen, ExactlyTheListedRanges) {
  for (char32_t z : {U'\u0000', U'\u001f', U'\u007f', U'\u009f', U'\u00ad', U'\u061c', U'\u180e',
                     U'\u200b', U'\u200f', U'\u2028', U'\u202e', U'\u2060', U'\u206f', U'\ufeff',
                     U'\ufff9', U'\ufffb', U'\ufffd'}) {
    EXPECT_TRUE(ist_steuerzeichen(z)) << static_cast<unsigned>(z);
  }
  for (char32_t z : {U' ', U'a', U'\u00a0', U'\u2010', U'\u202f', U'\u2070',
                     U'\ufffc', U'\ufffe', U'\u4e2d', U'\U0001F5A8'}) {
    EXPECT_FALSE(ist_steuerzeichen(z)) << static_cast<unsigned>(z);
  }
}

TEST(Werte, FormatCopiesTitleAndPath) {
  EXPECT_EQ(format_lesen("a4"), Druckformat::a4);
  EXPECT_EQ(format_lesen("etikett"), Druckformat::etikett);
  EXPECT_EQ(format_lesen("versand"), Druckformat::versand);
  EXPECT_FALSE(format_lesen("A4"));

  for (const char* gut : {"1", "9", "10"}) EXPECT_TRUE(kopien_lesen(gut)) << gut;
  for (const char* schlecht : {"0", "01", "11", "+1", " 1", "1 ", "", "100", "x"}) {
    const auto k = kopien_lesen(schlecht);
    ASSERT_FALSE(k) << schlecht;
    EXPECT_EQ(k.fehler().text, "--kopien: ganze Zahl von 1 bis 10");
  }
  EXPECT_EQ(*kopien_lesen("10"), 10U);

  EXPECT_EQ(*titel_pruefen("  " + mal("t", 100) + " \u3000"), mal("t", 100));
  EXPECT_EQ(titel_pruefen(mal("t", 101)).fehler().text, "Titel: höchstens 100 Zeichen");
  EXPECT_EQ(*titel_pruefen("   "), "Quorva Suite");
  EXPECT_EQ(*titel_pruefen(""), "Quorva Suite");
  EXPECT_EQ(titel_pruefen("Rechnung\t4711").fehler().text, "Titel enthält Steuerzeichen");
  EXPECT_EQ(titel_pruefen("Rechnung\u200e").fehler().text, "Titel enthält Steuerzeichen");

  EXPECT_EQ(*datei_pruefen("/tmp/beleg.pdf"), "/tmp/beleg.pdf");
  EXPECT_EQ(*datei_pruefen("/tmp/\u00adweich.pdf"), "/tmp/\u00adweich.pdf");
  EXPECT_EQ(datei_pruefen("beleg.pdf").fehler().text, "--datei: nur absoluter Pfad");
  EXPECT_EQ(datei_pruefen("./beleg.pdf").fehler().text, "--datei: nur absoluter Pfad");
  EXPECT_EQ(datei_pruefen("C:\\beleg.pdf").fehler().text, "--datei: nur absoluter Pfad");
  EXPECT_EQ(datei_pruefen("/tmp/a\nb.pdf").fehler().text, "--datei: Pfad enthält Steuerzeichen");
  EXPECT_EQ(datei_pruefen("").fehler().text, "--datei: Pfad fehlt oder ist zu lang");
  EXPECT_TRUE(datei_pruefen("/" + mal("ä", 4095)));
  EXPECT_EQ(datei_pruefen("/" + mal("a", 4096)).fehler().text, "--datei: Pfad fehlt oder ist zu lang");
}

}  // namespace
}  // namespace quorva::druckhelfer
