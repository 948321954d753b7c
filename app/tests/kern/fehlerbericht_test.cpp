#include "main/fehlerbericht.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sprache/tabelle.hpp"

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
  // Caption from app.name, text from start.fehler with the detail, both in French.
  EXPECT_EQ(box.titel, quorva::sprache::text_holen("fr", "app.name"));
  EXPECT_EQ(box.text, quorva::sprache::text_holen("fr", "start.fehler", {{"fehler", "kein Ordner"}}));
  EXPECT_TRUE(box.text.starts_with("Impossible de d")) << box.text;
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
  EXPECT_EQ(box.text, quorva::sprache::text_holen("de", "abbruch.fehler", {{"fehler", "Zeile eins\nZeile zwei"}}));

  // A start failure after the setup: the German box and its own line.
  start_fehler_melden("Fenster main: nicht erstellt");
  EXPECT_EQ(box.anzahl, 3);
  EXPECT_EQ(box.titel, quorva::sprache::text_holen("de", "app.name"));
  EXPECT_EQ(box.text, quorva::sprache::text_holen("de", "start.fehler", {{"fehler", "Fenster main: nicht erstellt"}}));
  EXPECT_NE(lesen(ordner / "protokoll.log").find(" fehler start.fehler Fenster main: nicht erstellt\n"),
            std::string::npos);

  // A box that fails is ignored: the report returns to its caller (a fault handler among them)
  // and its line is written.
  meldungsweg_setzen([](const std::string&, const std::string&, bool) { throw std::runtime_error("keine Box"); });
  EXPECT_NO_THROW(panik_melden("dritter Fehler"));
  EXPECT_NE(lesen(ordner / "protokoll.log").find(" fehler abbruch.fehler dritter Fehler\n"), std::string::npos);
  (void)titel_fr;
  std::filesystem::remove_all(ordner);
}

}  // namespace
