/*
 * Tests the two logs kept in the data folder, protokoll.log with one text line per message and
 * startup.log with one JSON line per program start, plus the start measurement and the process
 * start time behind them. Each test builds a shell state on a temporary folder, raises events on
 * it and reads the files back as lines. For a start, startmessung_erstellen first decides what is
 * awaited: the page, the choice of a system, or neither. The window, page and choice events then
 * fill in the measurement, and the entry is written once, by the awaited event, the time limit or
 * the exit, whichever comes first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "huelle/protokoll.hpp"
#include "huelle/startzeit.hpp"
#include "testhilfe.hpp"

namespace quorva::huelle {
namespace {

namespace fs = std::filesystem;

// Matches exactly 29 characters, e.g. "2026-03-05T09:05:07.045+01:00", which is why the tests cut
// off that many. The offset must be numeric; a "Z" would not match.
const std::regex ZEITTEXT(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");

// A missing file gives an empty list, because lesen() then returns an empty text; tests use this
// to show that nothing was written. A last line without a newline still counts.
std::vector<std::string> zeilen(const fs::path& pfad) {
  std::vector<std::string> liste;
  std::istringstream text(lesen(pfad));
  for (std::string z; std::getline(text, z);) liste.push_back(z);
  return liste;
}

TEST(Protokoll, ZeileMitZeitKategorieUndBereinigterNachricht) {
  Testordner ordner;
  auto h = test_huelle(ordner.pfad());
  protokoll(*h, "druck", "a4 ok");
  // The newline and U+2028 each become one space and the trailing blanks go, so one message can
  // never spread over several lines.
  protokoll(*h, "fehler", "zwei\nZeilen\u2028hier  ");
  // With an empty message the line ends at the category, without a blank after it.
  protokoll(*h, "start", "");
  const auto z = zeilen(ordner.pfad() / "protokoll.log");
  ASSERT_EQ(z.size(), 3u);
  EXPECT_TRUE(std::regex_match(z[0], std::regex(R"(\S+ druck a4 ok)")));
  EXPECT_TRUE(std::regex_search(z[0].substr(0, 29), ZEITTEXT)) << z[0];
  EXPECT_TRUE(z[1].ends_with(" fehler zwei Zeilen hier")) << z[1];
  EXPECT_TRUE(z[2].ends_with(" start")) << z[2];
}

TEST(Protokoll, ZeileNachAbgeschnittenerZeileStehtFuerSich) {
  // The last lines of both logs were cut off by a process that was killed while writing them.
  Testordner ordner;
  {
    // Neither file ends in a newline, so a plain append would run into the torn text. The writer
    // has to end that line first, which makes three lines here: "T druck ganz", "T druck hal" and
    // the new one.
    std::ofstream(ordner.pfad() / "protokoll.log", std::ios::binary) << "T druck ganz\nT druck hal";
    std::ofstream(ordner.pfad() / "startup.log", std::ios::binary) << R"({"zeit":"2026-03-05T0)";
  }
  auto h = test_huelle(ordner.pfad());
  h->zustand_sperren()->start = startmessung_erstellen(std::nullopt, std::nullopt, false);
  protokoll(*h, "start", "neu");
  startprotokoll_schreiben(*h);
  const auto z = zeilen(ordner.pfad() / "protokoll.log");
  ASSERT_EQ(z.size(), 3u);
  EXPECT_EQ(z[1], "T druck hal");
  EXPECT_TRUE(z[2].ends_with(" start neu")) << z[2];
  EXPECT_TRUE(std::regex_search(z[2].substr(0, 29), ZEITTEXT)) << z[2];
  const auto s = zeilen(ordner.pfad() / "startup.log");
  ASSERT_EQ(s.size(), 2u);
  // Only the second line has to parse; the first is the torn entry, left as it was.
  EXPECT_TRUE(json::json_streng_lesen(s[1]).ok()) << s[1];
}

TEST(Protokoll, FehlenderOrdnerWirdGeschluckt) {
  auto h = test_huelle("/nonexistent/quorva-ordner");
  protokoll(*h, "fehler", "x");
  startprotokoll_schreiben(*h);
  // The flag is set although no file could be created: it records that the entry was dealt with,
  // not that it reached the disk.
  EXPECT_TRUE(h->zustand_sperren()->start.geschrieben);
}

// Covers the decision table. A production address alone awaits the page; with a test address and
// the offer switched on, the choice is awaited instead. The offer without a test address falls
// back to the page, and without a production address nothing is awaited, even if a test address
// exists.
TEST(Startmessung, Erstellung) {
  const std::optional<std::string> p = "https://erp.firma.example";
  const std::optional<std::string> t = "https://test.firma.example";
  const auto seite = startmessung_erstellen(p, t, false);
  EXPECT_TRUE(seite.seite_erwartet);
  EXPECT_FALSE(seite.wahl_erwartet);
  EXPECT_EQ(seite.server, p);
  EXPECT_TRUE(std::regex_match(seite.zeit, ZEITTEXT)) << seite.zeit;
  const auto wahl = startmessung_erstellen(p, t, true);
  EXPECT_TRUE(wahl.wahl_erwartet);
  EXPECT_FALSE(wahl.seite_erwartet);
  const auto ohne_test = startmessung_erstellen(p, std::nullopt, true);
  EXPECT_TRUE(ohne_test.seite_erwartet);
  const auto erststart = startmessung_erstellen(std::nullopt, t, true);
  EXPECT_FALSE(erststart.seite_erwartet || erststart.wahl_erwartet);
  EXPECT_FALSE(erststart.server || erststart.fenster_ms || erststart.seite_ms || erststart.geschrieben);
}

TEST(Startmessung, Zeile) {
  Startmessung s;
  s.zeit = "2026-03-05T09:05:07.045+01:00";
  s.server = "https://erp.firma.example";
  s.fenster_ms = 350;
  EXPECT_EQ(startprotokoll_zeile(s, "Buero", "1.0.0", "WebKitGTK 2.44.0"),
            R"({"zeit":"2026-03-05T09:05:07.045+01:00","variante":"Buero","version":"1.0.0",)"
            R"("engine":"WebKitGTK 2.44.0","server":"https://erp.firma.example","fenster_ms":350,)"
            R"("seite_ms":null})");
  // Unset values appear as null instead of being left out, so every line has the same members in
  // the same order. The closing brace in the searched text proves that seite_ms comes last.
  s.server.reset();
  s.seite_ms = 1200;
  EXPECT_NE(startprotokoll_zeile(s, "Buero", "1", "e").find(R"("server":null,"fenster_ms":350,"seite_ms":1200})"),
            std::string::npos);
  EXPECT_EQ(variante_gross(), "Buero");
}

// Call starten() before using h, which is null until then. The folder is declared before h, so h
// is destroyed first and the folder is still there while it goes.
class Startprotokoll : public ::testing::Test {
 protected:
  void starten(std::optional<std::string> server, std::optional<std::string> test, bool anbieten) {
    h = test_huelle(ordner.pfad());
    h->zustand_sperren()->start = startmessung_erstellen(server, test, anbieten);
  }
  std::vector<std::string> eintraege() { return zeilen(ordner.pfad() / "startup.log"); }
  json::Wert eintrag() {
    const auto z = eintraege();
    // EXPECT instead of ASSERT, since ASSERT can only be used in functions returning void. The
    // check for an empty list below therefore has to guard z[0] itself.
    EXPECT_EQ(z.size(), 1u);
    return z.empty() ? json::Wert() : json::json_streng_lesen(z[0]).wert();
  }

  Testordner ordner;
  std::unique_ptr<Huelle> h;
};

// The page is awaited here, so showing the window only records its duration. The first page load
// writes the entry; the second load and the exit must both leave the file at one line.
TEST_F(Startprotokoll, ProduktivseiteWirdMitBeidenDauernGeschrieben) {
  starten("https://erp.firma.example", std::nullopt, false);
  hauptfenster_gezeigt(*h);
  EXPECT_TRUE(eintraege().empty());
  seite_geladen(*h);
  seite_geladen(*h);  // a second load changes nothing
  const auto e = eintrag();
  EXPECT_EQ(e["server"], "https://erp.firma.example");
  EXPECT_TRUE(e["fenster_ms"].is_number_unsigned());
  EXPECT_TRUE(e["seite_ms"].is_number_unsigned());
  EXPECT_GE(e["seite_ms"].get<std::uint64_t>(), e["fenster_ms"].get<std::uint64_t>());
  EXPECT_EQ(e["variante"], "Buero");
  EXPECT_EQ(e["version"], "1.2.3");
  EXPECT_EQ(e["engine"], "WebKitGTK 2.44.0");
  startprotokoll_schreiben(*h);  // exit
  EXPECT_EQ(eintraege().size(), 1u);
}

TEST_F(Startprotokoll, WahlseiteNenntDasGewaehlteSystem) {
  starten("https://erp.firma.example", "https://test.firma.example", true);
  hauptfenster_gezeigt(*h);
  seite_geladen(*h);  // the page is not awaited
  EXPECT_TRUE(eintraege().empty());
  // The choice is the awaited event: it writes the entry and puts the chosen address in place of
  // the production address.
  system_gewaehlt(*h, "https://test.firma.example");
  const auto e = eintrag();
  EXPECT_EQ(e["server"], "https://test.firma.example");
  EXPECT_TRUE(e["seite_ms"].is_null());
}

TEST_F(Startprotokoll, OhneWahlNach60SekundenMitProduktivadresse) {
  starten("https://erp.firma.example", "https://test.firma.example", true);
  hauptfenster_gezeigt(*h);
  // The time limit takes a shared pointer, so ownership moves out of the fixture and h is null
  // from here on.
  std::shared_ptr<Huelle> geteilt(std::move(h));
  startprotokoll_spaetestens(geteilt, std::chrono::milliseconds(1));
  h.reset();
  // Read straight after the call, so the entry must already be on disk when
  // startprotokoll_spaetestens returns.
  const auto z = zeilen(ordner.pfad() / "startup.log");
  ASSERT_EQ(z.size(), 1u);
  const auto e = json::json_streng_lesen(z[0]).wert();
  EXPECT_EQ(e["server"], "https://erp.firma.example");
  EXPECT_TRUE(e["seite_ms"].is_null());
  EXPECT_FALSE(e["fenster_ms"].is_null());
}

// With no address there is neither a page nor a choice to wait for, so the window event writes at
// once.
TEST_F(Startprotokoll, ErststartSchreibtSobaldDasFensterDaIst) {
  starten(std::nullopt, std::nullopt, false);
  hauptfenster_gezeigt(*h);
  const auto e = eintrag();
  EXPECT_TRUE(e["server"].is_null());
  EXPECT_TRUE(e["seite_ms"].is_null());
  EXPECT_FALSE(e["fenster_ms"].is_null());
}

TEST_F(Startprotokoll, BeendenVorDerSeite) {
  starten("https://erp.firma.example", std::nullopt, false);
  startprotokoll_schreiben(*h);  // exit before the window was shown
  // Comes after the entry was written, so it must neither add a line nor fill in seite_ms.
  seite_geladen(*h);
  const auto e = eintrag();
  EXPECT_TRUE(e["fenster_ms"].is_null());
  EXPECT_TRUE(e["seite_ms"].is_null());
}

TEST(Startzeit, StatFeld22) {
  // Fields count from 1: the number, the name in parentheses, then the state as field 3. The
  // values 1 to 18 are fields 4 to 21, which puts 987654 in field 22.
  EXPECT_EQ(stat_startticks("1234 (quorva) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 987654 19 20"),
            987654u);
  // The command name may hold spaces and parentheses.
  EXPECT_EQ(stat_startticks("1 (a) b (c) R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 42 0"), 42u);
  // Too few fields, no parentheses at all or a negative value give no result rather than a zero
  // that would look like a real start time.
  EXPECT_EQ(stat_startticks("1 (kurz) S 1 2"), std::nullopt);
  EXPECT_EQ(stat_startticks("kein stat"), std::nullopt);
  EXPECT_EQ(stat_startticks("1 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 -5 0"), std::nullopt);
}

TEST(Startzeit, ProzessUndDauer) {
  const auto erstellt = prozess_erstellzeit();
  ASSERT_TRUE(erstellt);
  EXPECT_LE(*erstellt, std::chrono::system_clock::now());
  EXPECT_GT(*erstellt, std::chrono::system_clock::now() - std::chrono::hours(1));
  const auto a = ms_seit_start();
  const auto b = ms_seit_start();
  // Less or equal, because both calls can fall into the same millisecond.
  EXPECT_LE(a, b);
}

}  // namespace
}  // namespace quorva::huelle
