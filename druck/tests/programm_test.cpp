// The built helper as a black box, without a print server: every message of the command line,
// the file errors, an unreachable server, and the answer line's form.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "helfer_lauf.hpp"

namespace quorva::druckhelfer::test {
namespace {

namespace fs = std::filesystem;

struct Fall {
  std::vector<std::string> argumente;  // "@" stands for the test's file folder
  std::string grund;                   // empty: a success line
  std::string text;                    // the error text as written in the line (escaped)
  int code;
};

std::string fehlerzeile(const std::string& grund, const std::string& text) {
  return R"({"ok":false,"grund":")" + grund + R"(","text":")" + text + "\"}\n";
}

const std::string SERVER_WEG =
    "cupsEnumDests fehlgeschlagen (CUPS-Fehler 1282: server-error-service-unavailable)";

class Programm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ordner_ = neuer_ordner("druck-programm");
    std::ofstream(ordner_ / "gut.pdf") << "%PDF-1.4\n%%EOF\n";
    std::ofstream(ordner_ / "leer.pdf");
    std::ofstream(ordner_ / "kurz.pdf") << "%PDF";
    std::ofstream(ordner_ / "text.pdf") << "Hallo";
    fs::create_symlink(ordner_ / "gut.pdf", ordner_ / "link.pdf");
    ::mkfifo((ordner_ / "fifo.pdf").c_str(), 0600);
    fs::create_directory(ordner_ / "ordner.pdf");
    std::ofstream(ordner_ / "gross.pdf") << "%PDF-1.4\n";
    fs::resize_file(ordner_ / "gross.pdf", 52428801);
  }
  static void TearDownTestSuite() { fs::remove_all(ordner_); }

  static std::vector<std::string> umgebung() {
    return {"CUPS_SERVER=" + (ordner_ / "kein-server.sock").string(), "HOME=" + ordner_.string()};
  }

  static void pruefen(const std::vector<Fall>& faelle) {
    for (const auto& f : faelle) {
      std::vector<std::string> argumente;
      std::string beschreibung;
      for (auto a : f.argumente) {
        if (const auto stelle = a.find('@'); stelle != std::string::npos) {
          a.replace(stelle, 1, ordner_.string());
        }
        beschreibung += " [" + a + "]";
        argumente.push_back(a);
      }
      const Lauf lauf = helfer_starten({argumente, umgebung(), {}, {}, std::chrono::seconds(60)});
      EXPECT_EQ(lauf.ausgabe, fehlerzeile(f.grund, f.text)) << beschreibung;
      EXPECT_EQ(lauf.code, f.code) << beschreibung;
    }
  }

  static fs::path ordner_;
};

fs::path Programm::ordner_;

TEST_F(Programm, CommandWordsAndOptions) {
  pruefen({
      {{}, "argumente", "Befehl fehlt (drucker, drucken, probedruck, version)", 2},
      {{"\xff"}, "argumente", "Argument ist kein g\\u00fcltiger Unicode-Text", 2},
      {{"drucker", "\xc3"}, "argumente", "Argument ist kein g\\u00fcltiger Unicode-Text", 2},
      {{"drucker", "x"}, "argumente", "\\u201edrucker\\u201c nimmt keine weiteren Argumente", 2},
      {{"version", ""}, "argumente", "\\u201eversion\\u201c nimmt keine weiteren Argumente", 2},
      {{"Drucker"}, "argumente", "Unbekannter Befehl (drucker, drucken, probedruck, version)", 2},
      {{"--drucker"}, "argumente", "Unbekannter Befehl (drucker, drucken, probedruck, version)", 2},
      {{"drucken", "--format", "a4"}, "argumente",
       "Unbekannte Option oder \\u00fcberz\\u00e4hliges Argument", 2},
      {{"drucken", "--drucker", "A4", "drucken"}, "argumente",
       "Unbekannte Option oder \\u00fcberz\\u00e4hliges Argument", 2},
      {{"probedruck", "--drucker", "A4", "--format", "a4", "--kopien", "2"}, "argumente",
       "Unbekannte Option oder \\u00fcberz\\u00e4hliges Argument", 2},
      {{"drucken", "--drucker", "A4", "--drucker", "B"}, "argumente", "--drucker doppelt", 2},
      // The whole list is read first: a doubled option wins over a missing one.
      {{"drucken", "--datei", "/a.pdf", "--datei", "/b.pdf"}, "argumente", "--datei doppelt", 2},
      {{"drucken", "--datei"}, "argumente", "--datei: Wert fehlt", 2},
      {{"drucken", "--drucker", "--datei", "/a.pdf"}, "argumente", "--drucker: Wert fehlt", 2},
      {{"drucken", "--drucker", "--", "--datei", "/a.pdf"}, "argumente", "--drucker: Wert fehlt", 2},
      {{"drucken", "--drucker", "A4"}, "argumente", "--datei fehlt", 2},
      {{"drucken", "--datei", "/a.pdf"}, "argumente", "--drucker fehlt", 2},
      {{"probedruck", "--format", "a4"}, "argumente", "--drucker fehlt", 2},
      {{"probedruck", "--drucker", "A4"}, "argumente", "--format fehlt", 2},
      {{"probedruck", "--drucker", "A4", "--format", "A4"}, "argumente",
       "--format: nur a4, etikett oder versand", 2},
      // The name is checked before the format.
      {{"probedruck", "--format", "x", "--drucker", " A4"}, "argumente",
       "Druckername beginnt oder endet mit Leerraum", 2},
  });
}

TEST_F(Programm, ValueRules) {
  const std::string a201(201, 'a');
  pruefen({
      {{"drucken", "--drucker", "", "--datei", "/a.pdf"}, "argumente",
       "Druckername: 1 bis 200 Zeichen", 2},
      {{"drucken", "--drucker", a201, "--datei", "/a.pdf"}, "argumente",
       "Druckername: 1 bis 200 Zeichen", 2},
      {{"drucken", "--drucker", "A\u200b4", "--datei", "/a.pdf"}, "argumente",
       "Druckername enth\\u00e4lt Steuerzeichen", 2},
      {{"drucken", "--drucker", "A4 ", "--datei", "/a.pdf"}, "argumente",
       "Druckername beginnt oder endet mit Leerraum", 2},
      {{"drucken", "--drucker", "-", "--datei", "/a.pdf"}, "argumente",
       "Druckername beginnt mit \\u201e-\\u201c", 2},
      {{"drucken", "--drucker", "Lager,Alt", "--datei", "/a.pdf"}, "argumente",
       "Druckername enth\\u00e4lt ein Komma", 2},
      {{"drucken", "--drucker", "\\srv\\A4", "--datei", "/a.pdf"}, "argumente",
       "Druckername: R\\u00fcckstrich nur als \\\\\\\\Server\\\\Drucker", 2},
      {{"drucken", "--drucker", "A4", "--datei", ""}, "argumente",
       "--datei: Pfad fehlt oder ist zu lang", 2},
      {{"drucken", "--drucker", "A4", "--datei", "/" + std::string(4096, 'p')}, "argumente",
       "--datei: Pfad fehlt oder ist zu lang", 2},
      {{"drucken", "--drucker", "A4", "--datei", "/a\tb.pdf"}, "argumente",
       "--datei: Pfad enth\\u00e4lt Steuerzeichen", 2},
      {{"drucken", "--drucker", "A4", "--datei", "beleg.pdf"}, "argumente",
       "--datei: nur absoluter Pfad", 2},
      {{"drucken", "--drucker", "A4", "--datei", "/a.pdf", "--kopien", "11"}, "argumente",
       "--kopien: ganze Zahl von 1 bis 10", 2},
      {{"drucken", "--drucker", "A4", "--datei", "/a.pdf", "--kopien", "0"}, "argumente",
       "--kopien: ganze Zahl von 1 bis 10", 2},
      {{"drucken", "--drucker", "A4", "--datei", "/a.pdf", "--titel", "Rechnung\n4711"}, "argumente",
       "Titel enth\\u00e4lt Steuerzeichen", 2},
      {{"drucken", "--drucker", "A4", "--datei", "/a.pdf", "--titel", std::string(101, 't')},
       "argumente", "Titel: h\\u00f6chstens 100 Zeichen", 2},
  });
}

TEST_F(Programm, FileErrorsComeBeforeThePrinter) {
  pruefen({
      {{"drucken", "--drucker", "A4", "--datei", "@/fehlt.pdf"}, "datei", "Datei nicht gefunden", 4},
      {{"drucken", "--drucker", "A4", "--datei", "@/ordner.pdf"}, "datei",
       "keine regul\\u00e4re Datei", 4},
      {{"drucken", "--drucker", "A4", "--datei", "@/fifo.pdf"}, "datei",
       "keine regul\\u00e4re Datei", 4},
      {{"drucken", "--drucker", "A4", "--datei", "@/link.pdf"}, "datei",
       "Verkn\\u00fcpfung statt Datei", 4},
      {{"drucken", "--drucker", "A4", "--datei", "@/leer.pdf"}, "kein_pdf", "Datei ist leer", 5},
      {{"drucken", "--drucker", "A4", "--datei", "@/kurz.pdf"}, "kein_pdf",
       "Datei beginnt nicht mit %PDF-", 5},
      {{"drucken", "--drucker", "A4", "--datei", "@/text.pdf"}, "kein_pdf",
       "Datei beginnt nicht mit %PDF-", 5},
      {{"drucken", "--drucker", "A4", "--datei", "@/gross.pdf"}, "zu_gross",
       "Datei gr\\u00f6\\u00dfer als 50 MiB", 6},
  });
}

TEST_F(Programm, AnUnreachableServerIsAnErrorNeverAnEmptyList) {
  pruefen({
      {{"drucker"}, "druck", SERVER_WEG, 8},
      // Accepted command lines reach the printer check, which needs the server.
      {{"drucken", "--drucker", "A4", "--datei", "@/gut.pdf"}, "druck", SERVER_WEG, 8},
      {{"drucken", "--drucker", "\\\\srv\\A4", "--datei", "@/gut.pdf", "--kopien", "10", "--titel",
        "  --Entwurf--  "},
       "druck", SERVER_WEG, 8},
      {{"drucken", "--titel", "-", "--datei", "@/gut.pdf", "--drucker", "B\u00fcro\u00a0Nord"},
       "druck", SERVER_WEG, 8},
      {{"probedruck", "--drucker", "A4", "--format", "etikett"}, "druck", SERVER_WEG, 8},
  });
}

TEST_F(Programm, VersionNeedsNothing) {
  const Lauf lauf = helfer_starten({{"version"}, {}, {}, {}, std::chrono::seconds(60)});
  EXPECT_EQ(lauf.ausgabe,
            R"({"ok":true,"version":"0.1.0","plattform":"linux","pdfium":"@craftlions/pdfium-rs-linux-x64-gnu@0.0.15"})"
            "\n");
  EXPECT_EQ(lauf.code, 0);
}

TEST_F(Programm, AClosedOutputStillGivesTheExitCode) {
  // The helper's standard output is a pipe whose reader has gone.
  int rohr[2];
  ASSERT_EQ(::pipe(rohr), 0);
  ::close(rohr[0]);
  const std::string befehl = "exec " + gebauter_helfer().string() + " drucken >&" +
                             std::to_string(rohr[1]);
  const int status = std::system(befehl.c_str());
  ::close(rohr[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace quorva::druckhelfer::test
