// Paper as CUPS reports it: sizes in rounded tenths of a millimetre, and a queue whose driver
// names no default paper, whose sheet stays unknown. Against a private scheduler of its own,
// which also holds the queue Rolle (labels of 50 × 25, 62 × 29 and 100 × 50 mm, no default).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "auftrag/papierwahl.hpp"
#include "drucker/medien.hpp"
#include "drucker/spooler.hpp"
#include "helfer_lauf.hpp"
#include "pdf/pdf_schreiber.hpp"

namespace quorva::druckhelfer::test {
namespace {

namespace fs = std::filesystem;
using Groesse = std::pair<std::int32_t, std::int32_t>;

// Inputs are hundredths of a millimetre. A nominal size within 1 mm replaces the measured one:
// 20990 × 29704 becomes 21000 × 29700, so 2100 × 2970 tenths. Without one the measured value is
// rounded: 9845 is 984.5 tenths and gives 985.
TEST(Papiergroesse, HundredthsBecomeRoundedTenthsAndNamedSizesTheirNominalOne) {
  const struct {
    std::int32_t breite, laenge;
    std::optional<Groesse> nenn;
    Groesse erwartet;
  } faelle[] = {
      {20990, 29704, Groesse{21000, 29700}, {2100, 2970}},  // A4 of a driver in whole points
      {14817, 20990, Groesse{14800, 21000}, {1480, 2100}},  // A5 likewise
      {20990, 29704, std::nullopt, {2099, 2970}},           // no name that gives a size
      {9843, 19050, std::nullopt, {984, 1905}},
      {9845, 19055, std::nullopt, {985, 1906}},  // halves away from zero, never cut off
      {6202, 2900, Groesse{6202, 2900}, {620, 290}},
      {10000, 15000, Groesse{12000, 15000}, {1000, 1500}},  // a name more than 1 mm off is not taken
      {0, 0, std::nullopt, {0, 0}},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(papiergroesse(f.breite, f.laenge, f.nenn), f.erwartet) << f.breite << " x " << f.laenge;
  }
  // Negative halves also go away from zero: -1.5 becomes -2, where integer division would give -1.
  EXPECT_EQ(hundertstel_zu_zehntel(-15), -2);
}

// One scheduler serves the whole suite, so its queues, jobs and files carry over from test to
// test. Calls within this process find it through the CUPS_SERVER its constructor sets.
class CupsPapier : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new EigenerCupsServer("druck-papier", {"rolle"});
    ASSERT_TRUE(server_->bereit());
  }
  static void TearDownTestSuite() { delete server_; }
  static const fs::path& ordner() { return server_->ordner(); }
  static std::string sockel() { return server_->sockel(); }

  // A failed opening is recorded here and handed on as null; each test must check the pointer
  // before using it.
  static std::unique_ptr<Druckerzugang> oeffnen(const std::string& name) {
    auto zugang = cups_spooler()->drucker_oeffnen(name);
    EXPECT_TRUE(zugang) << name;
    return zugang ? std::move(*zugang) : nullptr;
  }

  // The helper gets its environment from this list, so the scheduler's socket has to be named
  // explicitly. HOME leads into the private folder, which keeps a user's own CUPS options out of
  // the run.
  Lauf helfer(std::vector<std::string> argumente) {
    return helfer_starten({std::move(argumente), {"CUPS_SERVER=" + sockel(), "HOME=" + ordner().string()},
                           {}, {}, std::chrono::seconds(60)});
  }

  static EigenerCupsServer* server_;
};
EigenerCupsServer* CupsPapier::server_ = nullptr;

Groesse groesse_von(const std::vector<Papier>& liste, const std::string& name) {
  for (const Papier& p : liste) {
    if (p.name == name) return {p.breite, p.hoehe};
  }
  // A missing name gives a size that no expected paper has, so the comparison fails instead of
  // passing by chance.
  return {-1, -1};
}

TEST_F(CupsPapier, SizesReadAsRoundedTenthsOfAMillimetre) {
  const auto a4 = oeffnen("A4");
  ASSERT_TRUE(a4);
  const std::vector<Papier> liste = a4->papierliste();
  EXPECT_EQ(groesse_von(liste, "A4"), (Groesse{2100, 2970}));
  EXPECT_EQ(groesse_von(liste, "A5"), (Groesse{1480, 2100}));
  // Inch sizes check the conversion: 8.5 inches are 215.9 mm, hence 2159 tenths, and 11 inches are
  // 279.4 mm, hence 2794.
  EXPECT_EQ(groesse_von(liste, "Letter"), (Groesse{2159, 2794}));
  EXPECT_EQ(groesse_von(liste, "Legal"), (Groesse{2159, 3556}));

  const auto rolle = oeffnen("Rolle");
  ASSERT_TRUE(rolle);
  std::vector<Groesse> groessen;
  for (const Papier& p : rolle->papierliste()) groessen.emplace_back(p.breite, p.hoehe);
  // Comparing whole vectors also fixes the order and rules out extra entries.
  EXPECT_EQ(groessen, (std::vector<Groesse>{{500, 250}, {620, 290}, {1000, 500}}));
}

TEST_F(CupsPapier, AQueueWithoutADefaultPaperHasAnUnknownSheet) {
  const auto rolle = oeffnen("Rolle");
  ASSERT_TRUE(rolle);
  const auto standard = rolle->standard_einstellung();
  ASSERT_TRUE(standard);
  // None of the three bits may be set: the settings must show the paper as unknown rather than
  // carry a made-up size.
  EXPECT_EQ(standard->felder & (FELD_PAPIER | FELD_LAENGE | FELD_BREITE), 0U);
  auto geraet = rolle->geraet_erstellen(*standard);
  ASSERT_TRUE(geraet);
  // Creating the device still succeeds; the missing sheet shows only in its measurements, so
  // callers have to check these before computing with them.
  EXPECT_FALSE(masse_brauchbar((*geraet)->masse()));

  // A queue that names its default reports that sheet.
  const auto etikett = oeffnen("Etikett");
  ASSERT_TRUE(etikett);
  const auto e = etikett->standard_einstellung();
  ASSERT_TRUE(e);
  auto g = etikett->geraet_erstellen(*e);
  ASSERT_TRUE(g);
  const Geraetemasse m = (*g)->masse();
  ASSERT_TRUE(masse_brauchbar(m));
  // Pixels divided by pixels per inch, times 25.4, give millimetres: at 300 per inch, 732 pixels
  // are about 61.98 mm, within the tolerance.
  EXPECT_NEAR(m.breite * 25.4 / m.pixel_x, 62.0, 0.1);
  EXPECT_NEAR(m.hoehe * 25.4 / m.pixel_y, 29.0, 0.1);
}

TEST_F(CupsPapier, TheLabelTestPageOnAQueueWithoutADefaultPaperIs62By29Mm) {
  const fs::path ausgabe = ordner() / "ausgabe" / "Rolle";
  const Lauf lauf = helfer({"probedruck", "--drucker", "Rolle", "--format", "etikett"});
  EXPECT_EQ(lauf.ausgabe, "{\"ok\":true,\"seiten\":1,\"hinweise\":[]}\n");
  // Printing goes on after the helper has answered, so this waits up to 600 × 50 ms, or 30 s,
  // until the queue is empty and the output file exists. With 2>&1 an error message from lpstat
  // does not count as an empty queue.
  for (int i = 0; i < 600; ++i) {
    if (befehl_ausgabe("lpstat -h " + sockel() + " -o Rolle 2>&1").empty() && fs::exists(ausgabe)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The sheet of the spooled page, read back by Ghostscript at 72 dpi: one pixel per point.
  const fs::path bild = ordner() / "rolle.pgm";
  EXPECT_EQ(befehl_ausgabe("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pgmraw -r72 -sOutputFile=" +
                           bild.string() + " " + ausgabe.string() + " 2>&1"),
            "");
  std::ifstream ein(bild, std::ios::binary);
  std::string kennung;
  ein >> kennung;
  // A PGM header may hold comment lines between the P5 mark and the dimensions. The white space
  // must be skipped before peeking, or the line break would hide the '#'.
  while (ein >> std::ws && ein.peek() == '#') {
    std::string kommentar;
    std::getline(ein, kommentar);
  }
  int breite = 0;
  int hoehe = 0;
  ein >> breite >> hoehe;
  EXPECT_EQ(kennung, "P5");
  // One pixel is about 0.35 mm here, so the tolerance of 0.5 mm covers rounding to whole pixels:
  // 62 mm are 175.7 points, and 176 pixels read back as 62.09 mm.
  EXPECT_NEAR(breite * 25.4 / 72, 62.0, 0.5);
  EXPECT_NEAR(hoehe * 25.4 / 72, 29.0, 0.5);
}

// The page of 200 × 300 points is about 70.6 × 105.8 mm, too large for even the 100 × 50 mm label,
// upright or turned. With no default sheet to fall back on, the helper must refuse.
TEST_F(CupsPapier, APageNoPaperTakesOnAnUnknownSheetIsNotPrintedOnAGuess) {
  const fs::path datei = ordner() / "frei.pdf";
  std::ofstream(datei, std::ios::binary) << pdf_dokument({{200, 300, "0 G 1 w 10 10 m 100 100 l S"}}, "Frei");
  const Lauf lauf = helfer({"drucken", "--drucker", "Rolle", "--datei", datei.string()});
  EXPECT_EQ(lauf.ausgabe,
            "{\"ok\":false,\"grund\":\"druck\",\"text\":\"Treiber meldet keine Papiergr\\u00f6\\u00dfe\"}\n");
  EXPECT_EQ(lauf.code, 8);
  // An empty job list shows that the refusal left no job waiting in the queue.
  EXPECT_EQ(befehl_ausgabe("lpstat -h " + sockel() + " -o Rolle 2>&1"), "");
}

}  // namespace
}  // namespace quorva::druckhelfer::test
