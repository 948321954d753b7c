#include "main/fehlerbericht.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace quorva::main;

namespace {

struct Box {
  std::string titel, text;
  bool fehler = false;
  int anzahl = 0;
};

std::string lesen(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Fehlerbericht, Einmalzelle) {
  Einmalzelle<std::string> zelle;
  EXPECT_EQ(zelle.lesen(), nullptr);
  EXPECT_TRUE(zelle.setzen("de"));
  EXPECT_FALSE(zelle.setzen("fr"));
  EXPECT_EQ(*zelle.lesen(), "de");
}

TEST(Fehlerbericht, Berichtzeile) {
  EXPECT_EQ(berichtzeile("2026-01-02T03:04:05.006+01:00", "abbruch.fehler", "zeile 1\nzeile 2"),
            "2026-01-02T03:04:05.006+01:00 fehler abbruch.fehler zeile 1 zeile 2");
}

// One process-wide order: before the cells are set, then after.
TEST(Fehlerbericht, VorUndNachDemEinrichten) {
  Box box;
  meldungsweg_setzen([&](const std::string& t, const std::string& x, bool f) {
    box = {t, x, f, box.anzahl + 1};
  });

  // Before the setup: language chosen on the spot, nothing logged.
  ::setenv("LANGUAGE", "fr_FR", 1);
  start_fehler_melden("kein Ordner");
  EXPECT_EQ(box.anzahl, 1);
  EXPECT_TRUE(box.fehler);
  EXPECT_NE(box.text.find("kein Ordner"), std::string::npos);
  const std::string titel_fr = box.titel;
  const std::string text_fr = box.text;
  EXPECT_EQ(bericht_sprache(), "fr");

  char vorlage[] = "/tmp/fehlerbericht-XXXXXX";
  const std::filesystem::path ordner(::mkdtemp(vorlage));
  ASSERT_TRUE(DATENORDNER.setzen(ordner));
  ASSERT_TRUE(SPRACHE.setzen("de"));
  panik_melden("Zeile eins\nZeile zwei");
  EXPECT_EQ(box.anzahl, 2);
  EXPECT_NE(box.text.find("Zeile eins\nZeile zwei"), std::string::npos);  // the box keeps the line feed
  EXPECT_NE(box.text, text_fr);
  const std::string log = lesen(ordner / "protokoll.log");
  EXPECT_NE(log.find(" fehler abbruch.fehler Zeile eins Zeile zwei\n"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  (void)titel_fr;
  std::filesystem::remove_all(ordner);
}

}  // namespace
