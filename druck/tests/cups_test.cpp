// The built helper against the private CUPS server: the printer list, the printer check and
// the loading of PDFium from the helper's own folder, and the time limit of a hanging job.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "helfer_lauf.hpp"

namespace quorva::druckhelfer::test {
namespace {

namespace fs = std::filesystem;

// Each queue with its printer-info: the description given to lpadmin, else the queue's name.
const std::string LISTE =
    R"({"ok":true,"drucker":[{"name":"A4","standard":true,"beschreibung":"A4"},)"
    R"({"name":"B\u00fcro","standard":false,"beschreibung":"B\u00fcro"},)"
    R"({"name":"Etikett","standard":false,"beschreibung":"Etiketten Lager Halle 3"},)"
    R"({"name":"PDF","standard":false,"beschreibung":"PDF"},)"
    R"({"name":"Versand","standard":false,"beschreibung":"Versand Rampe 2"}],"ausgelassen":2,"hinweise":[]})"
    "\n";
// Compared byte for byte with the helper's output, so a new helper version or another PDFium
// package has to be entered here as well.
const std::string VERSION_ZEILE =
    R"({"ok":true,"version":"0.1.0","plattform":"linux","pdfium":"@craftlions/pdfium-rs-linux-x64-gnu@0.0.15"})"
    "\n";
// The smallest file that passes the file checks is no document PDFium can read.
const std::string NICHT_LESBAR =
    R"x({"ok":false,"grund":"kein_pdf","text":"PDF nicht lesbar (PDFium-Fehler 3)"})x"
    "\n";

std::string fehlerzeile(const std::string& grund, const std::string& text) {
  return R"({"ok":false,"grund":")" + grund + R"(","text":")" + text + "\"}\n";
}

fs::path attrappe(const std::string& variante) {
  return attrappen_ordner() / ("libpdfium_" + variante + ".so");
}

// Each test gets a fresh folder, which serves as HOME of the helper and holds the input files. The
// CUPS server is shared by the tests, so they must leave its queues as they found them.
class Cups : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("CUPS_SERVER");
    // Has to come before the assignment: a std::string must not be built from a null pointer. A
    // failure here returns from SetUp, and the test body is not run.
    ASSERT_NE(server, nullptr) << "CUPS_SERVER must name the private server's socket";
    server_ = server;
    ordner_ = neuer_ordner("druck-cups");
    // Good enough to get a job past the file check, the printer check and the loading of the
    // library, yet it ends at NICHT_LESBAR, so nothing is printed.
    std::ofstream(ordner_ / "gut.pdf") << "%PDF-1.4\n%%EOF\n";
    std::ofstream(ordner_ / "text.pdf") << "Hallo";
  }
  void TearDown() override { fs::remove_all(ordner_); }

  std::vector<std::string> umgebung(std::vector<std::string> mehr = {}) const {
    mehr.push_back("CUPS_SERVER=" + server_);
    mehr.push_back("HOME=" + ordner_.string());
    return mehr;
  }
  // Callers pass only what differs from the plain run: umgebung adds the server and HOME to mehr.
  Lauf starten(std::vector<std::string> argumente, fs::path programm = {},
               std::vector<std::string> mehr = {}, fs::path arbeitsordner = {}) const {
    return helfer_starten({std::move(argumente), umgebung(std::move(mehr)), std::move(programm),
                           std::move(arbeitsordner), std::chrono::seconds(60)});
  }
  // Only builds the arguments and runs nothing; datei is a name inside ordner_.
  std::vector<std::string> drucken(const std::string& drucker, const std::string& datei = "gut.pdf") {
    return {"drucken", "--drucker", drucker, "--datei", (ordner_ / datei).string()};
  }

  std::string server_;
  fs::path ordner_;
};

TEST_F(Cups, ListSkipsBadNamesAndMarksTheDefault) {
  const Lauf lauf = starten({"drucker"});
  EXPECT_EQ(lauf.ausgabe, LISTE);
  EXPECT_EQ(lauf.code, 0);
}

TEST_F(Cups, PrinterMustBeListedExactly) {
  // Differs from the existing queue A4 in case alone.
  const Lauf klein = starten(drucken("a4"));
  EXPECT_EQ(klein.ausgabe, fehlerzeile("kein_drucker", "Drucker \\u201ea4\\u201c nicht gefunden"));
  EXPECT_EQ(klein.code, 3);
  const Lauf probe = starten({"probedruck", "--drucker", "Fehlt", "--format", "versand"});
  EXPECT_EQ(probe.ausgabe, fehlerzeile("kein_drucker", "Drucker \\u201eFehlt\\u201c nicht gefunden"));
  EXPECT_EQ(probe.code, 3);
  // The file is checked first.
  const Lauf datei = starten(drucken("Fehlt", "text.pdf"));
  // Printer and file are both wrong here, so the answer shows which check comes first.
  EXPECT_EQ(datei.ausgabe, fehlerzeile("kein_pdf", "Datei beginnt nicht mit %PDF-"));
}

TEST_F(Cups, ThePinnedLibraryBesideTheBuiltHelperBindsCompletely) {
  // The error number in the expected answer is PDFium's own. Getting it means the library was
  // loaded, bound and called; a missing file or name would have ended with code 7.
  const Lauf lauf = starten(drucken("B\u00fcro"));
  EXPECT_EQ(lauf.ausgabe, NICHT_LESBAR);
  EXPECT_EQ(lauf.code, 5);
}

TEST_F(Cups, LibraryIsLoadedOnlyWhenNeededAndOnlyFromTheProgramFolder) {
  const fs::path ohne = ordner_ / "ohne";
  // With no library given, the copy stands in a folder without libpdfium.so.
  const fs::path helfer = helfer_kopieren(ohne, {});
  const std::string fehlt =
      fehlerzeile("pdfium", (ohne / "libpdfium.so").string() + " fehlt oder l\\u00e4sst sich nicht laden");

  EXPECT_EQ(starten({"version"}, helfer).ausgabe, VERSION_ZEILE);
  EXPECT_EQ(starten({"drucker"}, helfer).ausgabe, LISTE);
  // The printer is checked before the library is looked for.
  EXPECT_EQ(starten(drucken("Fehlt"), helfer).code, 3);

  const Lauf lauf = starten(drucken("A4"), helfer);
  EXPECT_EQ(lauf.ausgabe, fehlt);
  EXPECT_EQ(lauf.code, 7);

  // A complete library in the working folder and on the search path is never used.
  const fs::path fremd = ordner_ / "fremd";
  fs::create_directories(fremd);
  fs::copy_file(attrappe("komplett"), fremd / "libpdfium.so");
  const Lauf fremd_lauf =
      starten(drucken("A4"), helfer, {"LD_LIBRARY_PATH=" + fremd.string()}, fremd);
  EXPECT_EQ(fremd_lauf.ausgabe, fehlt);
  EXPECT_EQ(fremd_lauf.code, 7);

  // A file that is no library: the same answer, and the other commands still work.
  std::ofstream(ohne / "libpdfium.so") << "kein ELF";
  EXPECT_EQ(starten(drucken("A4"), helfer).ausgabe, fehlt);
  EXPECT_EQ(starten({"version"}, helfer).ausgabe, VERSION_ZEILE);
  EXPECT_EQ(starten({"drucker"}, helfer).ausgabe, LISTE);
}

TEST_F(Cups, EveryNameMustBeBound) {
  const struct {
    std::string variante;
    std::string name;
  } faelle[] = {
      {"ohne_init", "FPDF_InitLibrary"},
      {"ohne_bitmap_destroy", "FPDFBitmap_Destroy"},
      // The first missing name in binding order is reported.
      {"ohne_zwei", "FPDF_LoadPage"},
  };
  for (const auto& f : faelle) {
    // A folder for each variant, so that no run finds the library of the one before.
    const fs::path helfer = helfer_kopieren(ordner_ / f.variante, attrappe(f.variante));
    const Lauf lauf = starten({"probedruck", "--drucker", "Etikett", "--format", "etikett"}, helfer);
    EXPECT_EQ(lauf.ausgabe, fehlerzeile("pdfium", "PDFium ohne " + f.name)) << f.variante;
    EXPECT_EQ(lauf.code, 7) << f.variante;
  }
  // The counter-check: with every name present the same setup gets as far as the document, so the
  // failures above come from the missing names.
  const fs::path komplett = helfer_kopieren(ordner_ / "komplett", attrappe("komplett"));
  EXPECT_EQ(starten(drucken("A4"), komplett).ausgabe, NICHT_LESBAR);
}

TEST_F(Cups, AFaultOnTheWorkerIsAnInternalError) {
  const fs::path helfer = helfer_kopieren(ordner_ / "wirft", attrappe("wirft"));
  const Lauf lauf = starten(drucken("A4"), helfer);
  EXPECT_EQ(lauf.ausgabe, fehlerzeile("intern", "interner Fehler im Druckhelfer"));
  EXPECT_EQ(lauf.code, 10);
}

TEST_F(Cups, AHangingJobEndsInTheTimeLimitAndLeavesNothingBehind) {
  // Orphans of the helper would become our children: after it ended, none may be left.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const fs::path helfer = helfer_kopieren(ordner_ / "blockiert", attrappe("blockiert"));
  // Called directly because starten has a fixed 60 seconds. The limit is given with blanks and a
  // plus sign and must still count as 300 ms.
  const Lauf lauf = helfer_starten({drucken("A4"),
                                    umgebung({"QUORVA_DRUCK_ZEITLIMIT_MS= +300 "}),
                                    helfer,
                                    {},
                                    std::chrono::seconds(30)});
  // The text names two minutes whatever limit is set.
  EXPECT_EQ(lauf.ausgabe,
            fehlerzeile("zeitlimit", "Zeitlimit von 2 Minuten \\u00fcberschritten"));
  EXPECT_EQ(lauf.code, 9);
  // It waited the limit and the grace of 400 ms, not the default of two minutes.
  EXPECT_GE(lauf.dauer.count(), 700);
  // Signal 0 delivers nothing and only asks whether the process exists. A zombie would still be
  // found, so ESRCH also shows that the helper was reaped.
  EXPECT_EQ(::kill(lauf.pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  int status = 0;
  // With WNOHANG a child that is still running would give 0, and one that had ended would give its
  // pid. Only -1 with ECHILD proves that there is none.
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(Cups, AStoppedServerGivesTheErrorAnswer) {
  const std::string skript = QUORVA_CUPS_PRIVAT;
  // A server of its own, since stopping the shared one would break the other tests.
  const fs::path eigener = neuer_ordner("druck-cups-eigen");
  const std::string sockel = "CUPS_SERVER=" + (eigener / "cups.sock").string();
  ASSERT_EQ(std::system((skript + " start " + eigener.string() + " >/dev/null").c_str()), 0);
  // Not through starten, which would add the shared server's address. The full list first shows
  // that this server works, so the later error is due to the stop.
  const Lauf laeuft = helfer_starten({{"drucker"}, {sockel, "HOME=" + ordner_.string()}, {}, {},
                                      std::chrono::seconds(60)});
  EXPECT_EQ(laeuft.ausgabe, LISTE);
  ASSERT_EQ(std::system((skript + " stop " + eigener.string()).c_str()), 0);
  const Lauf gestoppt = helfer_starten({{"drucker"}, {sockel, "HOME=" + ordner_.string()}, {}, {},
                                        std::chrono::seconds(60)});
  // A failed query must not pass for an empty printer list. 1282 is 0x0502, the IPP status named
  // after it.
  EXPECT_EQ(gestoppt.ausgabe,
            fehlerzeile("druck", "cupsEnumDests fehlgeschlagen (CUPS-Fehler 1282: "
                                 "server-error-service-unavailable)"));
  EXPECT_EQ(gestoppt.code, 8);
}

}  // namespace
}  // namespace quorva::druckhelfer::test
