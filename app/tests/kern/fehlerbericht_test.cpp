#include "main/fehlerbericht.hpp"

#include <gtest/gtest.h>

#include <csignal>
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

// The fault in the box is worded in the report's language; only the program's own names (the
// signal's, the exception's type and message, the thread's) stay as they are.
TEST(Fehlerbericht, AbbruchtextInDerSprache) {
  quorva::plattform::Abbruch signal;
  signal.signal = 11;
  signal.signalname = "SIGSEGV";
  signal.adresse = 0x10;
  signal.thread = "pool-3";
  EXPECT_EQ(abbruch_text("zh", signal), "信号 11（SIGSEGV），地址 0x10\n线程：pool-3");
  EXPECT_EQ(abbruch_text("en", signal), "Signal 11 (SIGSEGV) at address 0x10\nThread: pool-3");
  signal.adresse.reset();  // sent by another process
  EXPECT_EQ(abbruch_text("fr", signal), "Signal 11 (SIGSEGV)\nThread : pool-3");
  quorva::plattform::Abbruch ausnahme;
  ausnahme.ausnahme = "std::out_of_range";
  ausnahme.meldung = "vector::at";
  ausnahme.thread = "quorva-huelle";
  EXPECT_EQ(abbruch_text("cs", ausnahme), "Nezachycená výjimka typu std::out_of_range\nvector::at\nVlákno: quorva-huelle");
  ausnahme.ausnahme.reset();
  EXPECT_EQ(abbruch_text("es", ausnahme), "Programa interrumpido sin excepción\nHilo: quorva-huelle");
  // The log's own words.
  EXPECT_EQ(quorva::plattform::abbruch_beschreiben(signal), "Signal 11 (SIGSEGV) (Thread pool-3)");
  EXPECT_EQ(quorva::plattform::signalname(SIGBUS), "SIGBUS");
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
  quorva::plattform::Abbruch ausnahme;
  ausnahme.ausnahme = "std::runtime_error";
  ausnahme.meldung = "Zeile eins\nZeile zwei";
  ausnahme.thread = "arbeiter";
  panik_melden(ausnahme);
  EXPECT_EQ(box.anzahl, 2);
  EXPECT_NE(box.text.find("Zeile eins\nZeile zwei"), std::string::npos);  // the box keeps the line feed
  EXPECT_NE(box.text, text_fr);
  const std::string log = lesen(ordner / "protokoll.log");
  EXPECT_NE(log.find(" fehler abbruch.fehler terminate called after throwing an instance of 'std::runtime_error'   "
                     "what():  Zeile eins Zeile zwei (Thread arbeiter)\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_EQ(box.text, quorva::sprache::text_holen("de", "abbruch.fehler", {{"fehler", abbruch_text("de", ausnahme)}}));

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
  ausnahme.meldung = "dritter Fehler";
  EXPECT_NO_THROW(panik_melden(ausnahme));
  EXPECT_NE(lesen(ordner / "protokoll.log").find("what():  dritter Fehler (Thread arbeiter)\n"), std::string::npos);
  (void)titel_fr;
  std::filesystem::remove_all(ordner);
}

}  // namespace
