/*
 * Checks the installation id from random bytes to the stored file: its text form, the JSON around
 * it, and loading it from the data folder. kennung_laden returns a valid stored id unchanged;
 * otherwise it draws a new one from the random source and tries to store it. A failed write still
 * yields the new id, while a failed random source yields none and leaves the file as it was. A
 * counting random source shows whether an id was read or newly made, because the returned text
 * alone need not tell.
 */
#include "installation/installation.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "dateien/dateien.hpp"

namespace fs = std::filesystem;
using namespace quorva::installation;

namespace {

// Version digit 4 opens the third group and variant digit 9 the fourth; the invalid ids in the
// tables mostly differ from this one in a single respect.
const std::string GUELTIG = "3f2a9c1e-7b4d-4e8f-9a0b-1c2d3e4f5a6b";

// Gives each test a fresh root folder. The data folder below it is named but not created, so a
// test starts in the state of a first run unless it calls ablegen.
class Ordner : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string muster = (fs::temp_directory_path() / "installation-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer.
    ASSERT_NE(::mkdtemp(muster.data()), nullptr);
    wurzel_ = muster;
    ordner_ = wurzel_ / "daten";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    fs::remove_all(wurzel_, ec);
  }
  fs::path datei() const { return ordner_ / INSTALLATION_DATEI; }
  void ablegen(const std::string& inhalt) {
    fs::create_directories(ordner_);
    std::ofstream(datei(), std::ios::binary) << inhalt;
  }
  // Returns an empty string for a missing file too, so it cannot tell a missing file from an empty
  // one.
  std::string inhalt() const {
    std::ifstream ein(datei(), std::ios::binary);
    std::stringstream s;
    s << ein.rdbuf();
    return s.str();
  }

  fs::path wurzel_;
  fs::path ordner_;
};

// A random source that counts its calls and can be fixed or made to fail.
struct Quelle {
  int aufrufe = 0;
  bool fehler = false;
  std::uint8_t fuellung = 0xFF;
  // The function holds a pointer to this object, so the object must outlive it. In return, changes
  // to fehler and fuellung take effect on functions already handed out.
  Zufallsquelle funktion() {
    return [this](std::span<std::uint8_t> ziel) {
      // Counted before the failure check, so failed calls are included.
      ++aufrufe;
      if (fehler) return false;
      for (auto& b : ziel) b = fuellung;
      return true;
    };
  }
};

}  // namespace

TEST(Kennung, Pruefen) {
  struct Fall { std::string text; bool gut; };
  // The variant digit must be 8, 9, a or b, whose top two bits are 10; c (1100) and 7 (0111) are
  // therefore refused. The row with the hyphen one place early still has 36 characters, so a
  // length check alone would let it through.
  const std::vector<Fall> faelle = {
      {GUELTIG, true},
      {"00000000-0000-4000-8000-000000000000", true},
      {"ffffffff-ffff-4fff-bfff-ffffffffffff", true},
      {"3F2A9C1E-7B4D-4E8F-9A0B-1C2D3E4F5A6B", false},
      {"{" + GUELTIG + "}", false},
      {"3f2a9c1e7b4d4e8f9a0b1c2d3e4f5a6b", false},
      {"3f2a9c1e-7b4d-1e8f-9a0b-1c2d3e4f5a6b", false},  // version 1
      {"3f2a9c1e-7b4d-4e8f-ca0b-1c2d3e4f5a6b", false},  // variant c
      {"3f2a9c1e-7b4d-4e8f-7a0b-1c2d3e4f5a6b", false},
      {"3f2a9c1e-7b4d-4e8f-9a0b-1c2d3e4f5a6", false},
      {"3f2a9c1e-7b4d-4e8f-9a0b-1c2d3e4f5a6bb", false},
      {"3f2a9c1-e7b4d-4e8f-9a0b-1c2d3e4f5a6b", false},
      {"3f2a9c1g-7b4d-4e8f-9a0b-1c2d3e4f5a6b", false},
      {"", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(kennung_pruefen(f.text), f.gut) << f.text;
}

TEST(Kennung, AusBytesSetztVersionUndVariante) {
  std::array<std::uint8_t, 16> bytes{};
  // Gives 00, 11, 22 up to ff, so each byte can be recognised in the text. Byte 6 turns from 66
  // into 46 for the version, while byte 8 stays 88 because its top two bits are 10 already.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 17);
  EXPECT_EQ(kennung_aus_bytes(bytes), "00112233-4455-4677-8899-aabbccddeeff");
  // All ones and all zeros show which bits are forced: FF becomes 4f and bf, 00 becomes 40 and 80.
  bytes.fill(0xFF);
  EXPECT_EQ(kennung_aus_bytes(bytes), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  bytes.fill(0x00);
  EXPECT_EQ(kennung_aus_bytes(bytes), "00000000-0000-4000-8000-000000000000");
}

// Uses the default random source; the set drops duplicates, so 200 entries mean 200 different ids.
TEST(Kennung, NeueKennungenSindGueltigUndVerschieden) {
  std::set<std::string> gesehen;
  for (int i = 0; i < 200; ++i) {
    auto k = kennung_erzeugen();
    ASSERT_TRUE(k);
    EXPECT_TRUE(kennung_pruefen(*k)) << *k;
    gesehen.insert(*k);
  }
  EXPECT_EQ(gesehen.size(), 200u);
  Quelle q;
  q.fehler = true;
  EXPECT_EQ(kennung_erzeugen(q.funktion()), std::nullopt);
}

// Three groups of one to nine digits, with leading zeros allowed: 123456789 passes and 1234567890,
// with ten digits, does not.
TEST(Version, Pruefen) {
  for (const char* gut : {"0.1.0", "1.2.3", "01.002.0003", "123456789.0.0"})
    EXPECT_TRUE(version_pruefen(gut)) << gut;
  for (const char* schlecht : {"1.2", "1.2.3.4", "1.2.3-beta", "1.2.3+5", "1..3", ".1.2", "1.2.",
                               "1234567890.0.0", "a.b.c", " 1.2.3", "1.2.3 ", "", "1.-2.3"})
    EXPECT_FALSE(version_pruefen(schlecht)) << schlecht;
}

TEST(InstallationJson, Form) {
  // Pins the exact bytes, line breaks included, because the loading tests compare whole files with
  // this function's output.
  EXPECT_EQ(installation_json(GUELTIG), "{\n  \"kennung\": \"" + GUELTIG + "\"\n}\n");
  EXPECT_EQ(kennung_lesen(std::string(installation_json(GUELTIG))), GUELTIG);
}

TEST(InstallationJson, GespeicherteDateien) {
  struct Fall { std::string inhalt; bool gilt; };
  // Further members are accepted, but a byte-order mark, trailing text or a repeated name makes
  // the file invalid even though the id in it is good.
  const std::vector<Fall> faelle = {
      {installation_json(GUELTIG), true},
      {"{\"kennung\":\"" + GUELTIG + "\"}", true},
      {"{\"kennung\":\"" + GUELTIG + "\",\"mehr\":[1,2]}", true},
      {"", false},
      {"{", false},
      {"\xEF\xBB\xBF{\"kennung\":\"" + GUELTIG + "\"}", false},
      {"{\"kennung\":\"" + GUELTIG + "\",\"kennung\":\"" + GUELTIG + "\"}", false},
      {"{\"kennung\":\"" + GUELTIG + "\"} x", false},
      {"[\"" + GUELTIG + "\"]", false},
      {"\"" + GUELTIG + "\"", false},
      {"{}", false},
      {"{\"kennung\":null}", false},
      {"{\"kennung\":42}", false},
      {"{\"Kennung\":\"" + GUELTIG + "\"}", false},
      {"{\"kennung\":\"3F2A9C1E-7B4D-4E8F-9A0B-1C2D3E4F5A6B\"}", false},
  };
  for (const auto& f : faelle) {
    const auto k = kennung_lesen(std::string(f.inhalt));
    EXPECT_EQ(k.has_value(), f.gilt) << f.inhalt;
  }
  // A failed read is treated like a file without an id.
  EXPECT_EQ(kennung_lesen(quorva::fehlschlag(quorva::EAFehler{2, "fehlt"})), std::nullopt);
}

TEST_F(Ordner, GueltigeKennungBleibtUndDateiUnberuehrt) {
  // The spacing and the extra member differ from what installation_json writes, so a rewrite would
  // show in the content as well.
  const std::string gespeichert = "{\"kennung\": \"" + GUELTIG + "\", \"alt\": true}";
  ablegen(gespeichert);
  struct stat vorher {};
  ASSERT_EQ(::stat(datei().c_str(), &vorher), 0);
  Quelle q;
  for (int lauf = 0; lauf < 2; ++lauf) EXPECT_EQ(kennung_laden(ordner_, q.funktion()), GUELTIG);
  EXPECT_EQ(q.aufrufe, 0);
  EXPECT_EQ(inhalt(), gespeichert);
  struct stat nachher {};
  ASSERT_EQ(::stat(datei().c_str(), &nachher), 0);
  // The inode would change if the file were replaced by an identical copy, which the content
  // comparison cannot notice.
  EXPECT_EQ(nachher.st_ino, vorher.st_ino);
  EXPECT_EQ(nachher.st_mtim.tv_nsec, vorher.st_mtim.tv_nsec);
}

TEST_F(Ordner, FehlendeKennungWirdAngelegtUndUeberlebtNeustart) {
  Quelle q;
  const auto erste = kennung_laden(ordner_, q.funktion());
  ASSERT_TRUE(erste);
  EXPECT_EQ(*erste, "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(inhalt(), installation_json(*erste));
  // The folder that loading creates is open to its owner alone, mode 0700.
  EXPECT_EQ((fs::status(ordner_).permissions() & fs::perms::all), fs::perms::owner_all);
  // A second draw would now give an id of zeros, so an equal result shows that the id came from
  // the file.
  q.fuellung = 0x00;
  EXPECT_EQ(kennung_laden(ordner_, q.funktion()), erste);
  EXPECT_EQ(q.aufrufe, 1);
}

// Each of these contents has to cost exactly one draw and be overwritten with the new id. They
// range from an empty file to a good id behind a byte-order mark.
TEST_F(Ordner, UngueltigeKennungWirdErsetzt) {
  for (const std::string& alt : std::vector<std::string>{"", "{\"kennung\":\"3F2A9C1E-7B4D-4E8F-9A0B-1C2D3E4F5A6B\"}",
                                "{\"kennung\":\"{" + GUELTIG + "}\"}",
                                "{\"kennung\":\"3f2a9c1e-7b4d-1e8f-9a0b-1c2d3e4f5a6b\"}",
                                "{\"kennung\":\"3f2a9c1e-7b4d-4e8f-ca0b-1c2d3e4f5a6b\"}",
                                "\xEF\xBB\xBF{\"kennung\":\"" + GUELTIG + "\"}"}) {
    ablegen(alt);
    Quelle q;
    const auto neu = kennung_laden(ordner_, q.funktion());
    ASSERT_TRUE(neu) << alt;
    EXPECT_EQ(q.aufrufe, 1);
    EXPECT_EQ(inhalt(), installation_json(*neu)) << alt;
  }
}

TEST_F(Ordner, FehlgeschlagenesSchreibenLiefertDieNeueKennung) {
  // installation.json is a directory: reading and the atomic replacement both fail.
  fs::create_directories(datei() / "belegt");
  Quelle q;
  const auto erste = kennung_laden(ordner_, q.funktion());
  ASSERT_TRUE(erste);
  EXPECT_TRUE(kennung_pruefen(*erste));
  EXPECT_TRUE(fs::is_directory(datei()));
  // Nothing was stored, so the next start makes another id.
  q.fuellung = 0x11;
  const auto zweite = kennung_laden(ordner_, q.funktion());
  ASSERT_TRUE(zweite);
  EXPECT_NE(*zweite, *erste);
  EXPECT_EQ(q.aufrufe, 2);
  // No temporary file is left behind.
  for (const auto& e : fs::directory_iterator(ordner_))
    EXPECT_EQ(e.path().filename(), INSTALLATION_DATEI) << e.path();
}

// A regular file stands where a parent folder would be needed, so the data folder cannot be
// created, yet an id is still returned.
TEST_F(Ordner, DatenordnerNichtAnlegbar) {
  std::ofstream(wurzel_ / "datei") << "x";
  Quelle q;
  const auto k = kennung_laden(wurzel_ / "datei" / "daten", q.funktion());
  ASSERT_TRUE(k);
  EXPECT_TRUE(kennung_pruefen(*k));
}

// The stored text is invalid and due for replacement, but without random bytes there is nothing to
// replace it with, so it has to stay byte for byte.
TEST_F(Ordner, ZufallsfehlerLaesstDieDateiStehen) {
  const std::string kaputt = "{\"kennung\":\"kaputt\"}";
  ablegen(kaputt);
  Quelle q;
  q.fehler = true;
  EXPECT_EQ(kennung_laden(ordner_, q.funktion()), std::nullopt);
  EXPECT_EQ(inhalt(), kaputt);
}
