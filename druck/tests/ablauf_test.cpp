// The time limit, the PDF file checks, the printer list and the worker's steps.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "drucker/druckerliste.hpp"
#include "main/ausfuehren.hpp"
#include "main/frist.hpp"
#include "main/pdf_datei.hpp"
#include "pdfium/pdfium.hpp"
#include "spooler_attrappe.hpp"

namespace quorva::druckhelfer {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

TEST(Zeitlimit, FromTheEnvironment) {
  const struct {
    std::optional<std::string_view> wert;
    long long ms;
  } faelle[] = {
      {std::nullopt, 120000}, {"", 120000},      {" \t ", 120000},   {" +500 ", 500},
      {"1", 1},               {"119999", 119999}, {"120000", 120000}, {"120001", 120000},
      {"0", 120000},          {"-5", 120000},     {"+", 120000},      {"-", 120000},
      {"++5", 120000},        {"1e3", 120000},    {"abc", 120000},    {"5 0", 120000},
      {"\u3000250\u00a0", 250}, {"\xff", 120000}, {"99999999999999999999", 120000},
      {"\uff15", 120000},
  };
  for (const auto& f : faelle) {
    // `value_or` gives the unset case a readable label, as the empty optional has no text to print
    // on a failure.
    EXPECT_EQ(zeitlimit_lesen(f.wert).count(), f.ms) << f.wert.value_or("(unset)");
  }
}

TEST(Zeitlimit, DeadlineCheck) {
  EXPECT_TRUE(frist_pruefen(Uhr::now() + std::chrono::hours(1)));
  // The clock may not have moved between this reading and the one inside the check, so a deadline
  // equal to the present must already count as passed.
  const auto f = frist_pruefen(Uhr::now());
  ASSERT_FALSE(f);
  EXPECT_EQ(f.fehler().art, Fehlerart::zeitlimit);
  EXPECT_EQ(f.fehler().text, "Zeitlimit von 2 Minuten überschritten");
}

class PdfDatei : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    ordner_ = fs::temp_directory_path() / ("druck-datei-" + std::to_string(::getpid()));
    // A folder left by an aborted run with the same process id goes first; its links and FIFO
    // would make `create_symlink` and `mkfifo` fail on names that exist.
    fs::remove_all(ordner_);
    fs::create_directories(ordner_);
  }
  void TearDown() override { fs::remove_all(ordner_); }

  std::string datei(const std::string& name, const std::string& inhalt) {
    const auto pfad = ordner_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned.
    std::ofstream(pfad, std::ios::binary) << inhalt;
    return pfad.string();
  }
  std::string leer_mit_groesse(const std::string& name, std::uint64_t groesse) {
    const auto pfad = datei(name, "%PDF-1.7\n");
    // Growing the file fills it with zero bytes after the signature written above, so a file of
    // the limit's size passes the signature check and only its size decides.
    fs::resize_file(pfad, groesse);
    return pfad;
  }

  fs::path ordner_;
};

// Returns void because ASSERT_FALSE needs it. A failed assertion leaves only this helper and the
// calling test goes on; the expected text is printed with it to show which call failed.
void erwarte_fehler(const Ergebnis<std::vector<unsigned char>>& e, Fehlerart art,
                    const std::string& text) {
  ASSERT_FALSE(e) << text;
  EXPECT_EQ(e.fehler().art, art) << text;
  EXPECT_EQ(e.fehler().text, text);
}

TEST_F(PdfDatei, ChecksInOrder) {
  const auto pdf = datei("gut.pdf", "%PDF-1.4\n%%EOF\n");
  // The 15 bytes are 9 for the header line and 6 for the "%%EOF" line, newlines included.
  EXPECT_EQ(pdf_datei_lesen(pdf)->size(), 15U);
  // The signature alone is enough here: the content after it is not looked at in this step.
  EXPECT_EQ(pdf_datei_lesen(datei("fuenf.pdf", "%PDF-"))->size(), 5U);

  erwarte_fehler(pdf_datei_lesen((ordner_ / "fehlt.pdf").string()), Fehlerart::datei,
                 "Datei nicht gefunden");
  // A path below a regular file fails with ENOTDIR instead of ENOENT on Linux, yet must give the
  // same text.
  erwarte_fehler(pdf_datei_lesen(pdf + "/unter.pdf"), Fehlerart::datei, "Datei nicht gefunden");
  erwarte_fehler(pdf_datei_lesen(ordner_.string()), Fehlerart::datei, "keine reguläre Datei");

  // The link leads to a good PDF, so the refusal comes from the link itself and not from its
  // target.
  fs::create_symlink(pdf, ordner_ / "link.pdf");
  erwarte_fehler(pdf_datei_lesen((ordner_ / "link.pdf").string()), Fehlerart::datei,
                 "Verknüpfung statt Datei");
  // A dangling link must be reported as a link too; a check that followed it would say that the
  // file was not found.
  fs::create_symlink(ordner_ / "nirgends.pdf", ordner_ / "tot.pdf");
  erwarte_fehler(pdf_datei_lesen((ordner_ / "tot.pdf").string()), Fehlerart::datei,
                 "Verknüpfung statt Datei");

  // A FIFO would block a reader forever; it is refused without being opened.
  const auto fifo = ordner_ / "fifo.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  erwarte_fehler(pdf_datei_lesen(fifo.string()), Fehlerart::datei, "keine reguläre Datei");
  // A device that never ends: only the check of the file type keeps it from being read.
  erwarte_fehler(pdf_datei_lesen("/dev/zero"), Fehlerart::datei, "keine reguläre Datei");

  erwarte_fehler(pdf_datei_lesen(datei("leer.pdf", "")), Fehlerart::kein_pdf, "Datei ist leer");
  // Four bytes, one short of the signature: not empty, so it gets the signature's message.
  erwarte_fehler(pdf_datei_lesen(datei("kurz.pdf", "%PDF")), Fehlerart::kein_pdf,
                 "Datei beginnt nicht mit %PDF-");
  erwarte_fehler(pdf_datei_lesen(datei("text.pdf", "Hallo, Welt")), Fehlerart::kein_pdf,
                 "Datei beginnt nicht mit %PDF-");
}

TEST_F(PdfDatei, SizeLimitIs50MiB) {
  // The limit is inclusive: a file of exactly this size is read whole, one byte more is refused.
  EXPECT_EQ(pdf_datei_lesen(leer_mit_groesse("grenze.pdf", PDF_HOECHSTGROESSE))->size(),
            PDF_HOECHSTGROESSE);
  erwarte_fehler(pdf_datei_lesen(leer_mit_groesse("gross.pdf", PDF_HOECHSTGROESSE + 1)),
                 Fehlerart::zu_gross, "Datei größer als 50 MiB");
}

TEST(Dateifehler, Texts) {
  EXPECT_EQ(dateifehler_text(ENOENT), "Datei nicht gefunden");
  EXPECT_EQ(dateifehler_text(EACCES), "Datei: keine Berechtigung");
  // Codes without a wording of their own carry the system's text and number. EIO is 5 on Linux,
  // and the English wording is glibc's.
  EXPECT_EQ(dateifehler_text(EIO), "Datei nicht lesbar: Input/output error (os error 5)");
}

TEST(Druckerliste, SkipsUnusableNamesAndMarksTheDefault) {
  Druckerabfrage abfrage;
  // Of these ten names four are kept, in the order of their first appearance. Five are unusable
  // and counted: the trailing space, the leading minus, the comma, the single leading backslash
  // and the invalid byte. The second "Büro" is dropped without being counted, so 4 + 5 + 1 = 10.
  abfrage.namen = {"Büro",      "A4 ",  "-Minus", "Lager,Alt", "\\einzeln", "\\\\srv\\Etikett",
                   "Etikett\xff", "A4",  "Büro",   "PDF"};
  abfrage.standard = "A4";
  const auto liste = druckerliste_bilden(abfrage);
  const std::vector<Druckereintrag> erwartet = {
      {"Büro", false, ""}, {"\\\\srv\\Etikett", false, ""}, {"A4", true, ""}, {"PDF", false, ""}};
  EXPECT_EQ(liste.eintraege, erwartet);
  EXPECT_EQ(liste.ausgelassen, 5U);

  // A default whose name breaks the rule marks nothing.
  abfrage.standard = "Lager,Alt";
  for (const auto& e : druckerliste_bilden(abfrage).eintraege) EXPECT_FALSE(e.standard);

  // Descriptions by queue name, cleaned as messages are; a queue without one has none.
  Druckerabfrage beschrieben;
  beschrieben.namen = {"Zebra_ZD421", "A4", "PDF"};
  // An invalid byte in a description is replaced by U+FFFD, while in a name it drops the printer.
  // "Fremd" is not among the names, so its description creates no entry.
  beschrieben.beschreibungen = {{"Zebra_ZD421", "  Etiketten\tLager\r\nHalle 3 "}, {"PDF", "Ablage\xff"},
                                {"Fremd", "nicht gelistet"}};
  const std::vector<Druckereintrag> mit_beschreibung = {
      {"Zebra_ZD421", false, "Etiketten Lager Halle 3"}, {"A4", false, ""}, {"PDF", false, "Ablage\uFFFD"}};
  EXPECT_EQ(druckerliste_bilden(beschrieben).eintraege, mit_beschreibung);

  const auto leer = druckerliste_bilden({});
  EXPECT_TRUE(leer.eintraege.empty());
  EXPECT_EQ(leer.ausgelassen, 0U);
}

TEST(Druckerliste, PrinterMustBeListedExactly) {
  SpoolerAttrappe spooler;
  spooler.abfrage.namen = {"Etikett", "A4"};
  EXPECT_TRUE(drucker_muss_existieren(spooler, "A4"));
  // Neither case, nor a trailing space, nor a mere beginning of a listed name may match.
  for (const char* name : {"a4", "A4 ", "Etik"}) {
    const auto e = drucker_muss_existieren(spooler, name);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.fehler().art, Fehlerart::kein_drucker);
    EXPECT_EQ(e.fehler().text, std::string("Drucker „") + name + "“ nicht gefunden");
  }
  // The spooler's own error must come through unchanged; turning it into `kein_drucker` would
  // claim that a printer is missing when nobody could look.
  spooler.fehler = fehler_aus_text(Fehlerart::druck, "cupsEnumDests fehlgeschlagen");
  const auto e = drucker_muss_existieren(spooler, "A4");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.fehler().art, Fehlerart::druck);
}

TEST(Befehl, ListAndVersionAnswers) {
  SpoolerAttrappe spooler;
  const Frist frist = Uhr::now() + std::chrono::hours(1);
  EXPECT_EQ(*befehl_ausfuehren(befehl::Drucker{}, frist, spooler),
            R"({"ok":true,"drucker":[],"ausgelassen":0,"hinweise":[]})");
  // The version never asks the spooler.
  EXPECT_EQ(*befehl_ausfuehren(befehl::Version{}, frist, spooler),
            R"({"ok":true,"version":"0.1.0","plattform":"linux","pdfium":")" +
                std::string(PDFIUM_BUILD) + "\"}");
  // One call after two commands: the list made it, the version added none.
  EXPECT_EQ(spooler.aufrufe, 1);
  // A spooler that cannot be asked is an error answer, never an empty list.
  spooler.fehler = fehler_aus_text(Fehlerart::druck, "cupsEnumDests fehlgeschlagen");
  EXPECT_EQ(befehl_ausfuehren(befehl::Drucker{}, frist, spooler).fehler().art, Fehlerart::druck);
}

TEST(Befehl, FileIsCheckedBeforeThePrinter) {
  SpoolerAttrappe spooler;
  const Frist frist = Uhr::now() + std::chrono::hours(1);
  // Both the file and the printer are missing here, so the kind of the error shows which check ran
  // first, and the untouched call count shows that the spooler was not asked at all.
  befehl::Drucken b;
  b.drucker = "A4";
  b.datei = "/gibt/es/nicht.pdf";
  const auto e = befehl_ausfuehren(b, frist, spooler);
  EXPECT_EQ(e.fehler().art, Fehlerart::datei);
  EXPECT_EQ(spooler.aufrufe, 0);
}

// Fakes for the page operations: page 2 (index 1) has no size, page 3 (index 2) cannot load.
int groesse_fake(FPDF_DOCUMENT, int index, FS_SIZEF* g) {
  // PDFium reports failure of this call by returning 0.
  if (index == 1) return 0;
  g->width = 595.0F + static_cast<float>(index);
  g->height = 842.0F;
  return 1;
}
FPDF_PAGE seite_fake(FPDF_DOCUMENT, int index) {
  // Only the address matters: it serves as a page handle that is not null, and the fakes never
  // read through it.
  static int seite = 0;
  return index == 2 ? nullptr : reinterpret_cast<FPDF_PAGE>(&seite);
}

TEST(PdfiumSeiten, SizesAndPagesCountFromOne) {
  PdfiumFunktionen f;
  f.FPDF_GetPageSizeByIndexF = groesse_fake;
  f.FPDF_LoadPage = seite_fake;
  // The fakes ignore the document, so a null one will do. With a count of 1 only index 0 is asked,
  // and the faulty pages stay out of reach.
  const auto eine = seitengroessen(f, nullptr, 1);
  ASSERT_TRUE(eine);
  ASSERT_EQ(eine->size(), 1U);
  EXPECT_DOUBLE_EQ((*eine)[0].first, 595.0);
  EXPECT_DOUBLE_EQ((*eine)[0].second, 842.0);
  // Index 1 fails, so the whole result is an error and the size of the first page is not handed
  // out; the message counts from 1 and names page 2.
  const auto drei = seitengroessen(f, nullptr, 3);
  ASSERT_FALSE(drei);
  EXPECT_EQ(drei.fehler().art, Fehlerart::kein_pdf);
  EXPECT_EQ(drei.fehler().text, "Seite 2 nicht lesbar");
  EXPECT_TRUE(seite_laden(f, nullptr, 0));
  EXPECT_EQ(seite_laden(f, nullptr, 2).fehler().text, "Seite 3 nicht lesbar");
}

}  // namespace
}  // namespace quorva::druckhelfer
