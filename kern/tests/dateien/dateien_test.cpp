#include "dateien/dateien.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

namespace quorva::dateien {
namespace {

namespace fs = std::filesystem;

class Ordner : public testing::Test {
 protected:
  void SetUp() override {
    pfad_ = fs::temp_directory_path() /
            ("dateien-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(pfad_);
    fs::create_directories(pfad_);
  }
  void TearDown() override { fs::remove_all(pfad_); }

  static std::string lesen(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static void schreiben(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
  }
  std::vector<std::string> namen() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(pfad_)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }

  fs::path pfad_;
};

TEST_F(Ordner, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
  const auto ziel = pfad_ / "einstellungen.json";
  EXPECT_EQ(temporaerer_pfad(ziel).filename(),
            "einstellungen.json." + std::to_string(::getpid()) + ".tmp");
  ASSERT_TRUE(atomar_schreiben(ziel, "alt").ok());
  ASSERT_TRUE(atomar_schreiben(ziel, "neu").ok());
  EXPECT_EQ(lesen(ziel), "neu");
  EXPECT_EQ(namen(), std::vector<std::string>{"einstellungen.json"});
  EXPECT_EQ(fs::status(ziel).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Ordner, AtomicWriteFailuresKeepTheTargetAndRemoveTheTemporaryFile) {
  // Missing folder: fails when the temporary file is created, nothing is left.
  auto fehlt = atomar_schreiben(pfad_ / "fehlt" / "x.json", "x");
  ASSERT_FALSE(fehlt.ok());
  EXPECT_NE(fehlt.fehler().text.find("anlegen"), std::string::npos);
  EXPECT_TRUE(namen().empty());

  // The move fails: the target is a folder that is not empty.
  const auto ziel = pfad_ / "ziel";
  fs::create_directories(ziel / "inhalt");
  auto bewegt = atomar_schreiben(ziel, "x");
  ASSERT_FALSE(bewegt.ok());
  EXPECT_NE(bewegt.fehler().text.find("ersetzen"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(ziel / "inhalt"));
  EXPECT_EQ(namen(), std::vector<std::string>{"ziel"});
}

TEST_F(Ordner, KilledWriterLeavesOldOrWholeNewContent) {
  const auto ziel = pfad_ / "anmeldung.json";
  const std::string alt(300000, 'a');
  ASSERT_TRUE(atomar_schreiben(ziel, alt).ok());
  std::mt19937 zufall(7);
  for (int runde = 0; runde < 12; ++runde) {
    const char zeichen = static_cast<char>('b' + runde);
    const std::string neu(300000 + runde, zeichen);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
      for (;;) (void)atomar_schreiben(ziel, neu);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200 + zufall() % 3000));
    ::kill(kind, SIGKILL);
    int status = 0;
    ::waitpid(kind, &status, 0);
    const std::string jetzt = lesen(ziel);
    // Whole content of this or an earlier round, or the first content.
    const bool ganz = !jetzt.empty() && jetzt.find_first_not_of(jetzt[0]) == std::string::npos &&
                      jetzt.size() == 300000u + (jetzt[0] == 'a' ? 0u : std::size_t(jetzt[0] - 'b'));
    EXPECT_TRUE(ganz) << "runde " << runde << ", " << jetzt.size() << " Byte";
  }
  // The next successful write clears what the killed writers left behind.
  ASSERT_TRUE(atomar_schreiben(ziel, "fertig").ok());
  EXPECT_EQ(namen(), std::vector<std::string>{"anmeldung.json"});
  EXPECT_EQ(lesen(ziel), "fertig");
}

TEST_F(Ordner, ReadingIsBoundedAndRefusesWhatIsNoRegularFile) {
  schreiben(pfad_ / "klein", "1234");
  EXPECT_EQ(*datei_lesen(pfad_ / "klein", 4), "1234");
  EXPECT_FALSE(datei_lesen(pfad_ / "klein", 3).ok());
  EXPECT_FALSE(datei_lesen(pfad_ / "fehlt").ok());
  fs::create_directory(pfad_ / "ordner");
  EXPECT_FALSE(datei_lesen(pfad_ / "ordner").ok());
  ASSERT_EQ(::mkfifo((pfad_ / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(datei_lesen(pfad_ / "fifo").ok());  // returns at once, never waits for a writer
  fs::create_symlink(pfad_ / "fehlt", pfad_ / "haengt");
  EXPECT_FALSE(datei_lesen(pfad_ / "haengt").ok());
}

// A log of `groesse` bytes: lines of 99 'x' and a line feed, with a line feed placed at
// `lf` when given, or no line feed at all when `ohne_lf`.
std::string protokoll(std::size_t groesse, bool ohne_lf = false) {
  std::string s(groesse, 'x');
  if (!ohne_lf) {
    for (std::size_t i = 99; i < groesse; i += 100) s[i] = '\n';
  }
  return s;
}

TEST_F(Ordner, AppendCutsTheLogAtTheLimitAndStartsOnALineOfItsOwn) {
  const auto log = pfad_ / "protokoll.log";
  struct Fall {
    const char* name;
    std::string inhalt;
    std::string erwartet;  // the whole file after appending "neu"
  };
  // Exactly at the limit: no cut.
  std::string genau = protokoll(0xFFFFF);
  genau.back() = '\n';
  // 0x100000 bytes with a line feed just before the kept half: exactly the last half.
  std::string auf_lf(0x100000, 'x');
  auf_lf[524287] = '\n';
  auf_lf[700000] = '\n';
  auf_lf.back() = '\n';
  // 0x100001 bytes: the half is rounded down and starts inside a line; the last line was cut
  // off by a writer that died and is closed before the new line.
  std::string im_satz(0x100001, 'y');
  im_satz[600000] = '\n';
  // No line feed in the second half: rewritten empty, the cut-off line goes with it.
  std::string ohne(0x100000, 'z');
  ohne[10] = '\n';
  const Fall faelle[] = {
      {"genau an der Grenze", genau, genau + "neu\n"},
      {"Schnitt auf Zeilenende", auf_lf, auf_lf.substr(0x100000 - 524288) + "neu\n"},
      {"Schnitt in der Zeile, letzte Zeile offen", im_satz, im_satz.substr(600001) + "\nneu\n"},
      {"kein Zeilenende", ohne, "neu\n"},
      {"letzte Zeile offen", "alt\nhal", "alt\nhal\nneu\n"},
      {"letzte Zeile ganz", "alt\n", "alt\nneu\n"},
      {"nur ein Zeilenende", "\n", "\nneu\n"},
      {"leer", "", "neu\n"},
  };
  for (const auto& f : faelle) {
    schreiben(log, f.inhalt);
    ASSERT_TRUE(protokoll_anhaengen(log, "neu").ok()) << f.name;
    const std::string jetzt = lesen(log);
    EXPECT_EQ(jetzt.size(), f.erwartet.size()) << f.name;
    // Compared whole, reported by its end only: the files are a megabyte long.
    const std::string ende = jetzt.substr(jetzt.size() - std::min<std::size_t>(jetzt.size(), 12));
    EXPECT_TRUE(jetzt == f.erwartet) << f.name << ": endet auf " << testing::PrintToString(ende);
  }
  fs::remove(log);
  ASSERT_TRUE(protokoll_anhaengen(log, "erste").ok());
  ASSERT_TRUE(protokoll_anhaengen(log, "zweite").ok());
  EXPECT_EQ(lesen(log), "erste\nzweite\n");
}

TEST_F(Ordner, AppendReportsFailures) {
  fs::create_directory(pfad_ / "ordner");
  EXPECT_FALSE(protokoll_anhaengen(pfad_ / "ordner", "x").ok());
  EXPECT_FALSE(protokoll_anhaengen(pfad_ / "fehlt" / "x.log", "x").ok());
  // A FIFO in place of the log is refused at once instead of swallowing the line.
  ASSERT_EQ(::mkfifo((pfad_ / "fifo").c_str(), 0600), 0);
  const auto fifo = protokoll_anhaengen(pfad_ / "fifo", "x");
  ASSERT_FALSE(fifo.ok());
  EXPECT_NE(fifo.fehler().text.find("keine regulaere Datei"), std::string::npos);
}

TEST(Protokoll, CleaningTurnsEachControlRunIntoOneSpace) {
  struct Fall {
    std::string ein, aus;
  };
  const Fall faelle[] = {
      {"a\r\nb", "a b"},
      {"a \n b", "a   b"},
      {std::string("a\0b", 3), "a b"},
      {"a\x1f\x7f\x01z", "a z"},
      {"a\u2028b\u2029c", "a b c"},
      {"a\u2028\u2029\tb", "a b"},
      {"\u00A0x\u00A0", "x"},
      {"\uFEFFx", "x"},
      {"\u0085x\u0085", "\u0085x\u0085"},
      {"\n\t\u2028 ", ""},
      {"gr\u00FC\u00DFe \u20AC/", "gr\u00FC\u00DFe \u20AC/"},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(protokoll_bereinigen(f.ein), f.aus) << testing::PrintToString(f.ein);
  }
}

TEST(Protokoll, LineForm) {
  EXPECT_EQ(protokollzeile("2026-03-05T09:05:07.045+01:00", "start", "Buero 1.0"),
            "2026-03-05T09:05:07.045+01:00 start Buero 1.0");
  EXPECT_EQ(protokollzeile("T", "druck", ""), "T druck");
  EXPECT_EQ(protokollzeile("T", "druck", "\r\n\u2029 "), "T druck");
  EXPECT_EQ(protokollzeile("T", "zwei\tworte", "x"), "T zwei worte x");
  EXPECT_EQ(protokollzeile("", "fehler", "x"), " fehler x");
}

TEST(Protokoll, JsonFormatters) {
  EXPECT_EQ(json_text("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(json_text("\x01\x1f\b\t\n\f\r"), "\"\\u0001\\u001f\\b\\t\\n\\f\\r\"");
  EXPECT_EQ(json_text("\u00E4\u20AC/\x7f"), "\"\u00E4\u20AC/\x7f\"");
  EXPECT_EQ(json_text("a\xE2\x82"), "\"a\uFFFD\"");
  EXPECT_EQ(json_zahl_oder_null(std::nullopt), "null");
  EXPECT_EQ(json_zahl_oder_null(0), "0");
  EXPECT_EQ(json_zahl_oder_null(18446744073709551615u), "18446744073709551615");
}

TEST(Protokoll, MinutesSinceEpoch) {
  struct Fall {
    Kalenderzeit zeit;
    std::int64_t minuten;
  };
  const Fall faelle[] = {
      {{1970, 1, 1, 0, 0}, 0},
      {{2000, 3, 1, 0, 0}, 15864480},
      {{1969, 12, 31, 23, 59}, -1},
      {{1600, 2, 29, 23, 59}, -194515201},
      {{2026, 3, 5, 9, 5}, 29545025},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(minuten_seit_epoche(f.zeit), f.minuten) << f.zeit.year << "-" << f.zeit.month;
  }
}

}  // namespace
}  // namespace quorva::dateien
