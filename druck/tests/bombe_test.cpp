// Decompression bombs printed by the built helper on the private CUPS server: an error answer
// and its exit code within the time limit, peak memory within the helper's bound, and no job
// left in the queue; and a job that the time limit cuts off while PDFium works is cancelled.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bombe_pdf.hpp"
#include "helfer_lauf.hpp"
#include "main/lauf.hpp"

namespace quorva::druckhelfer::test {
namespace {

namespace fs = std::filesystem;

TEST(Bombe, IsAnsweredWithThePageErrorWithinTheTimeLimitAndTheMemoryBound) {
  if (!ADRESSRAUM_BEGRENZT) GTEST_SKIP() << "no address-space limit under the sanitizers";
  const char* server = std::getenv("CUPS_SERVER");
  ASSERT_NE(server, nullptr) << "CUPS_SERVER must name the private server's socket";
  const fs::path ordner = neuer_ordner("druck-bombe");
  const struct {
    std::string name;
    std::vector<Bombenseite> seiten;
    std::string seite;
  } faelle[] = {
      {"1 GiB", {Bombenseite{GIB}}, "1"},
      {"40 GiB in 41 MB", {Bombenseite{40 * GIB}}, "1"},
      {"1 GiB on the second page", {Bombenseite{}, Bombenseite{GIB}}, "2"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const fs::path datei = ordner / "bombe.pdf";
    std::ofstream(datei, std::ios::binary) << bomben_pdf(f.seiten);
    const Lauf lauf = helfer_starten({{"drucken", "--drucker", "A4", "--datei", datei.string()},
                                      {"CUPS_SERVER=" + std::string(server), "HOME=" + ordner.string()},
                                      {},
                                      {},
                                      std::chrono::seconds(150)});
    EXPECT_EQ(lauf.ausgabe,
              R"({"ok":false,"grund":"kein_pdf","text":"Seite )" + f.seite + " nicht lesbar\"}\n");
    EXPECT_EQ(lauf.code, 5);
    EXPECT_LT(lauf.dauer, STANDARD_ZEITLIMIT);
    EXPECT_GT(lauf.spitze_kb, 0);
    EXPECT_LE(static_cast<std::uint64_t>(lauf.spitze_kb) * 1024, ADRESSRAUM);
    // The job the work had started is cancelled, not left waiting for its document.
    EXPECT_EQ(befehl_ausgabe("lpstat -h " + std::string(server) + " -o A4 2>&1"), "");
  }
  fs::remove_all(ordner);
}

TEST(Bombe, AJobCutOffByTheTimeLimitIsCancelled) {
  const char* server = std::getenv("CUPS_SERVER");
  ASSERT_NE(server, nullptr) << "CUPS_SERVER must name the private server's socket";
  const fs::path ordner = neuer_ordner("druck-frist");
  // Within the bound, but parsing each page takes a good part of a second on an idle machine:
  // the time limit ends the job while PDFium works on its pages, after the spool job was
  // started. Eight of them, so that a fast machine is not done before the limit.
  const fs::path datei = ordner / "langsam.pdf";
  std::ofstream(datei, std::ios::binary)
      << bomben_pdf(std::vector<Bombenseite>(8, Bombenseite{std::uint64_t{384} << 20}));
  const Lauf lauf = helfer_starten({{"drucken", "--drucker", "A4", "--datei", datei.string()},
                                    {"CUPS_SERVER=" + std::string(server), "HOME=" + ordner.string(),
                                     "QUORVA_DRUCK_ZEITLIMIT_MS=1000"},
                                    {},
                                    {},
                                    std::chrono::seconds(60)});
  EXPECT_EQ(lauf.ausgabe, R"({"ok":false,"grund":"zeitlimit","text":"Zeitlimit von 2 Minuten \u00fcberschritten"})"
                          "\n");
  EXPECT_EQ(lauf.code, 9);
  EXPECT_EQ(befehl_ausgabe("lpstat -h " + std::string(server) + " -o A4 2>&1"), "");
  fs::remove_all(ordner);
}

}  // namespace
}  // namespace quorva::druckhelfer::test
