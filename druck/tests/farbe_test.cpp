// Colour as CUPS reports it of a queue, the choice the helper makes from it, and the spooler's
// own test page printed in colour on colour queues and in grey on a grey one, by the job itself
// and, twice over, by the page workers. Against a private scheduler of its own, which also holds
// the queue Grau (A4, a PostScript driver without colour).

#include <cups/cups.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "drucker/farbe.hpp"
#include "helfer_lauf.hpp"

namespace quorva::druckhelfer::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* TESTSEITE = "/usr/share/cups/data/default-testpage.pdf";

TEST(Farbwahl, ColourWhereverTheQueueCanPrintItWithTheModeItNames) {
  using Modi = std::optional<std::vector<std::string>>;
  const struct {
    Modi modi;
    bool treiber_farbig;
    bool farbig;
    std::string modus;
  } faelle[] = {
      {Modi({"monochrome", "color"}), true, true, "color"},
      {Modi({"color"}), false, true, "color"},  // the modes decide where the queue names them
      {Modi({"monochrome"}), true, false, "monochrome"},
      {Modi({"auto", "monochrome"}), false, false, "monochrome"},
      {Modi(std::vector<std::string>{}), true, false, ""},
      {std::nullopt, true, true, ""},  // no modes reported: the driver decides, no mode is sent
      {std::nullopt, false, false, ""},
  };
  for (const auto& f : faelle) {
    const Farbwahl w = farbe_waehlen({f.modi, f.treiber_farbig});
    EXPECT_EQ(w.farbig, f.farbig) << f.modus << " " << f.treiber_farbig;
    EXPECT_EQ(w.modus, f.modus) << f.modus << " " << f.treiber_farbig;
  }
}

// Pixels with colour in an image of Ghostscript's ppmraw device.
std::size_t bunte_pixel(const fs::path& ppm) {
  std::ifstream ein(ppm, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
  std::smatch kopf;
  if (!std::regex_search(d, kopf, std::regex("^P6\\s+(?:#[^\\n]*\\n\\s*)*(\\d+)\\s+(\\d+)\\s+\\d+\\s"))) {
    return 0;
  }
  std::size_t bunt = 0;
  for (std::size_t i = static_cast<std::size_t>(kopf.length(0)); i + 2 < d.size(); i += 3) {
    const int r = static_cast<unsigned char>(d[i]);
    const int g = static_cast<unsigned char>(d[i + 1]);
    const int b = static_cast<unsigned char>(d[i + 2]);
    if (std::abs(r - g) > 40 || std::abs(g - b) > 40 || std::abs(r - b) > 40) ++bunt;
  }
  return bunt;
}

class CupsFarbe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new EigenerCupsServer("druck-farbe", {"grau"});
    ASSERT_TRUE(server_->bereit());
  }
  static void TearDownTestSuite() { delete server_; }
  static const fs::path& ordner() { return server_->ordner(); }
  static std::string sockel() { return server_->sockel(); }
  static fs::path ausgabe(const std::string& schlange) { return ordner() / "ausgabe" / schlange; }

  // Waits until the queue has spooled its jobs; then the coloured pixels of its output, read
  // at 50 dpi.
  static std::size_t bunt_gedruckt(const std::string& schlange) {
    for (int i = 0; i < 1200; ++i) {
      const std::string offen = befehl_ausgabe("lpstat -h " + sockel() + " -o " + schlange + " 2>&1");
      if (offen.empty() && fs::exists(ausgabe(schlange))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One image a page: the images of one file would follow each other, headers and all.
    const auto bild = [&](int seite) {
      return ordner() / (schlange + "-" + std::to_string(seite) + ".ppm");
    };
    for (int seite = 1; fs::exists(bild(seite)); ++seite) fs::remove(bild(seite));
    befehl_ausgabe("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r50 -sOutputFile=" +
                   (ordner() / (schlange + "-%d.ppm")).string() + " " +
                   ausgabe(schlange).string() + " 2>&1");
    std::size_t bunt = 0;
    for (int seite = 1; fs::exists(bild(seite)); ++seite) bunt += bunte_pixel(bild(seite));
    return bunt;
  }

  // The print-color-mode of the queue's last job, as the scheduler keeps it; empty when none.
  static std::string farbmodus_des_letzten_auftrags(const std::string& schlange) {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                30000, nullptr);
    cups_job_t* auftraege = nullptr;
    const int n = cupsGetJobs2(http, &auftraege, schlange.c_str(), 0, CUPS_WHICHJOBS_ALL);
    int letzter = 0;
    for (int i = 0; i < n; ++i) letzter = std::max(letzter, auftraege[i].id);
    cupsFreeJobs(n, auftraege);
    ipp_t* anfrage = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(letzter);
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ipp_t* antwort = cupsDoRequest(http, anfrage, "/");
    std::string modus;
    if (ipp_attribute_t* a = ippFindAttribute(antwort, "print-color-mode", IPP_TAG_KEYWORD)) {
      modus = ippGetString(a, 0, nullptr);
    }
    ippDelete(antwort);
    httpClose(http);
    return modus;
  }

  static EigenerCupsServer* server_;
};
EigenerCupsServer* CupsFarbe::server_ = nullptr;

// The facts the helper's choice rests on: the generic PDF driver prints colour, and CUPS reports
// its queue's default colour mode as monochrome all the same; the modes a queue names follow
// its driver's ColorDevice, as does the colour bit of its printer type.
TEST_F(CupsFarbe, QueuesNameTheModesTheirDriversPrintWhateverTheirDefault) {
  std::ifstream ppd(ordner() / "etc" / "ppd" / "PDF.ppd");
  const std::string treiber((std::istreambuf_iterator<char>(ppd)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(std::regex_search(treiber, std::regex("\\*ColorDevice:\\s*True")));
  EXPECT_TRUE(std::regex_search(treiber, std::regex("\\*DefaultColorModel:\\s*color")));
  const struct {
    std::string schlange, standard, unterstuetzt;
    bool farbbit;
  } faelle[] = {{"PDF", "monochrome", "monochrome color", true},
                {"A4", "color", "monochrome color", true},
                {"Grau", "monochrome", "monochrome", false}};
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              30000, nullptr);
  ASSERT_NE(http, nullptr);
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.schlange);
    cups_dest_t* ziel = cupsGetNamedDest(http, f.schlange.c_str(), nullptr);
    ASSERT_NE(ziel, nullptr);
    cups_dinfo_t* info = cupsCopyDestInfo(http, ziel);
    ASSERT_NE(info, nullptr);
    ipp_attribute_t* standard = cupsFindDestDefault(http, ziel, info, "print-color-mode");
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(std::string(ippGetString(standard, 0, nullptr)), f.standard);
    std::string modi;
    ipp_attribute_t* a = cupsFindDestSupported(http, ziel, info, "print-color-mode");
    for (int i = 0; a != nullptr && i < ippGetCount(a); ++i) {
      modi += (i > 0 ? " " : "") + std::string(ippGetString(a, i, nullptr));
    }
    EXPECT_EQ(modi, f.unterstuetzt);
    const char* typ = cupsGetOption("printer-type", ziel->num_options, ziel->options);
    ASSERT_NE(typ, nullptr);
    EXPECT_EQ((std::strtoul(typ, nullptr, 10) & CUPS_PRINTER_COLOR) != 0, f.farbbit);
    cupsFreeDestInfo(info);
    cupsFreeDests(1, ziel);
  }
  httpClose(http);
  // Through lp the test page comes out of the PDF queue in colour.
  fs::remove(ausgabe("PDF"));
  befehl_ausgabe("lp -h " + sockel() + " -d PDF " + TESTSEITE + " 2>&1");
  EXPECT_GT(bunt_gedruckt("PDF"), 1000U);
}

TEST_F(CupsFarbe, TheSpoolersTestPagePrintsInColourOnColourQueuesAndInGreyOnAGreyOne) {
  const struct {
    std::string schlange;
    bool farbig;
  } faelle[] = {{"A4", true}, {"PDF", true}, {"Grau", false}};
  // Twice over, the pages are drawn by the page workers.
  const fs::path zweimal = ordner() / "testseite-zweimal.pdf";
  befehl_ausgabe(std::string("qpdf --empty --pages ") + TESTSEITE + " " + TESTSEITE + " -- " +
                 zweimal.string());
  ASSERT_TRUE(fs::exists(zweimal));
  for (const auto& f : faelle) {
    for (const auto& [datei, seiten] : {std::pair{fs::path(TESTSEITE), 1}, std::pair{zweimal, 2}}) {
      SCOPED_TRACE(f.schlange + ", " + std::to_string(seiten) + " pages");
      fs::remove(ausgabe(f.schlange));
      const Lauf lauf = helfer_starten(
          {{"drucken", "--drucker", f.schlange, "--datei", datei.string()},
           {"CUPS_SERVER=" + sockel(), "HOME=" + ordner().string()}, {}, {}, std::chrono::seconds(120)});
      EXPECT_EQ(lauf.ausgabe, R"({"ok":true,"seiten":)" + std::to_string(seiten) + R"(,"hinweise":[]})" "\n");
      const std::size_t bunt = bunt_gedruckt(f.schlange);
      if (f.farbig) {
        EXPECT_GT(bunt, 1000U);
      } else {
        EXPECT_EQ(bunt, 0U);
      }
      EXPECT_EQ(farbmodus_des_letzten_auftrags(f.schlange), f.farbig ? "color" : "monochrome");
    }
  }
}

}  // namespace
}  // namespace quorva::druckhelfer::test
