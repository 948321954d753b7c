// Pages drawn by the page workers with the real PDFium against the pages drawn in the job's
// own process: the same PostScript, byte for byte, through the whole print job (colour and
// grey pages, a turned page, a second paper, copies in passes, a colour and a grey printer, a
// filled form);
// and a job whose workers die ends in an error and a cancelled document.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "auftrag/pdf_drucken.hpp"
#include "drucker/postscript.hpp"
#include "formular_pdf.hpp"
#include "pdf/pdf_schreiber.hpp"
#include "pdfium/pdfium.hpp"
#include "spooler_attrappe.hpp"

namespace quorva::druckhelfer {
namespace {

constexpr double MM = 72.0 / 25.4;

// What a job wrote and how its pages were drawn.
struct Druck {
  Ergebnis<std::string> antwort = fehlschlag(fehler_aus_text(Fehlerart::intern, "nicht gedruckt"));
  std::string text;
  int selbst = 0;      // pages drawn in the job's process
  int geliefert = 0;   // pages taken as text
  std::vector<std::string> protokoll;
};

// The device of the in-memory printer as a PostScript device: it writes the spool document's
// text as the helper's device does, drawing the pages itself or taking their text.
class TextGeraet final : public Geraet {
 public:
  TextGeraet(Treiberattrappe& t, Einstellung e, bool farbig, Druck& druck,
             std::function<void(int)> beim_lesen)
      : t_(t), e_(std::move(e)), farbig_(farbig), druck_(druck),
        ps_([&druck](std::string_view s) -> Ergebnis<void> {
              druck.text += s;
              return {};
            },
            farbig),
        beim_lesen_(std::move(beim_lesen)) {}

  Geraetemasse masse() override { return t_.masse_fuer(e_); }
  Ergebnis<void> dokument_beginnen(const std::string& titel) override { return ps_.kopf(titel); }
  Ergebnis<void> zuruecksetzen(const Einstellung& e) override {
    e_ = e;
    return {};
  }
  Ergebnis<void> seite_beginnen() override {
    const Geraetemasse m = masse();
    return ps_.seite_beginnen(m.breite * 72.0 / m.pixel_x, m.hoehe * 72.0 / m.pixel_y);
  }
  Ergebnis<void> seite_rastern(const Seitenbild& bild, const Bandquelle& quelle) override {
    ++druck_.selbst;
    return ps_.bild(bild, masse().pixel_x, masse().pixel_y, quelle);
  }
  std::optional<Rasterform> rasterform() override {
    const Geraetemasse m = masse();
    return Rasterform{static_cast<double>(m.pixel_x), static_cast<double>(m.pixel_y), farbig_,
                      m.hoehe * 72.0 / m.pixel_y};
  }
  Ergebnis<void> seite_rastertext(const Textlieferung& lesen) override {
    if (beim_lesen_) beim_lesen_(druck_.geliefert);
    ++druck_.geliefert;
    for (;;) {
      auto text = lesen();
      if (!text) return fehlschlag(text.fehler());
      if (text->empty()) return {};
      druck_.text += *text;
    }
  }
  Ergebnis<void> seite_beenden() override { return ps_.seite_beenden(); }
  Ergebnis<void> dokument_beenden() override { return ps_.ende(); }
  void abbrechen() override { t_.protokoll.push_back("abbrechen"); }

 private:
  Treiberattrappe& t_;
  Einstellung e_;
  bool farbig_;
  Druck& druck_;
  Postscript ps_;
  std::function<void(int)> beim_lesen_;
};

PdfBild logo() {
  PdfBild b{120, 45, {}};
  for (int y = 0; y < b.hoehe; ++y) {
    for (int x = 0; x < b.breite; ++x) {
      b.rgb.push_back(static_cast<char>(255 - x));
      b.rgb.push_back(static_cast<char>(40 + y * 3));
      b.rgb.push_back(static_cast<char>(x * 2));
    }
  }
  return b;
}

PdfSeite seite(double breite_mm, double hoehe_mm, const std::string& text, bool mit_logo) {
  const double b = breite_mm * MM;
  const double h = hoehe_mm * MM;
  std::string c = mit_logo ? "q 68 0 0 25.5 " + pdf_zahl(b - 90) + " " + pdf_zahl(h - 60) + " cm /Logo Do Q\n" : "";
  c += "0 g\n";
  for (int i = 0; i < 30; ++i) {
    c += "BT /F1 9 Tf " + pdf_zahl(20 * MM) + " " + pdf_zahl(h - (30 + 5.5 * i) * MM) + " Td " +
         pdf_textstring(text + " Zeile " + std::to_string(i)) + " Tj ET\n";
  }
  c += "0.8 g " + pdf_zahl(20 * MM) + " " + pdf_zahl(20 * MM) + " 100 30 re f\n";
  return {b, h, c};
}

const Papier A4{"A4", 2100, 2970, 9};
const Papier A5{"A5", 1480, 2100, 11};

Druck drucken(const PdfiumFunktionen& pdfium, const std::string& pdf, bool rastertext,
              bool farbig, std::uint32_t kopien, std::function<void(int)> beim_lesen = {}) {
  Druck d;
  SpoolerAttrappe spooler;
  Treiberattrappe& t = spooler.treiber;
  t.papiere = {A4, A5};
  t.standard.felder = FELD_AUSRICHTUNG | FELD_PAPIER | FELD_KOPIEN | FELD_SKALA | FELD_FORMNAME;
  t.standard.papier = 9;
  t.kopien = 1;
  t.rastertext = rastertext;
  t.geraet_machen = [&](Treiberattrappe& tr, const Einstellung& e) -> std::unique_ptr<Geraet> {
    return std::make_unique<TextGeraet>(tr, e, farbig, d, beim_lesen);
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(pdf.data());
  d.antwort = pdf_drucken(pdfium, spooler, "A4", {bytes, pdf.size()}, kopien, "Gleich",
                          [] { return Ergebnis<void>(); });
  d.protokoll = t.protokoll;
  return d;
}

class WerkPdfium : public ::testing::Test {
 protected:
  void SetUp() override {
    auto f = pdfium_laden();
    ASSERT_TRUE(f.ok()) << f.fehler().text;
    pdfium_ = *f;
    pdf_ = pdf_dokument({seite(210, 297, "Rechnung mit Logo", true), seite(210, 297, "Lieferliste", false),
                         seite(297, 210, "Quer", false), seite(148, 210, "A5 Beleg", true),
                         seite(148, 210, "A5 grau", false), seite(210, 297, "Letzte Seite", false)},
                        "Gleich", logo());
  }
  PdfiumFunktionen pdfium_;
  std::string pdf_;
};

// The job drawn by the workers and in the job's own process: the same answer and the same
// text, every page through the workers in the one and none in the other.
void gleich_gedruckt(const PdfiumFunktionen& pdfium, const std::string& pdf, int seiten,
                     bool farbig, std::uint32_t kopien) {
  SCOPED_TRACE(std::string(farbig ? "colour" : "grey") + " printer, copies " + std::to_string(kopien));
  const Druck selbst = drucken(pdfium, pdf, false, farbig, kopien);
  const Druck werke = drucken(pdfium, pdf, true, farbig, kopien);
  ASSERT_TRUE(selbst.antwort.ok()) << selbst.antwort.fehler().text;
  ASSERT_TRUE(werke.antwort.ok()) << werke.antwort.fehler().text;
  EXPECT_EQ(*selbst.antwort, *werke.antwort);
  const int alle = seiten * static_cast<int>(kopien);
  EXPECT_EQ(werke.geliefert, alle);
  EXPECT_EQ(werke.selbst, 0);
  EXPECT_EQ(selbst.selbst, alle);
  EXPECT_GT(werke.text.size(), static_cast<std::size_t>(alle) * 1000);
  EXPECT_TRUE(werke.text == selbst.text) << "the texts differ at byte "
      << std::mismatch(werke.text.begin(), werke.text.end(), selbst.text.begin(), selbst.text.end()).first - werke.text.begin();
}

TEST_F(WerkPdfium, WorkersWriteTheSamePostscriptAsTheJobsOwnProcess) {
  for (const bool farbig : {true, false}) {
    for (const std::uint32_t kopien : {1U, 2U}) gleich_gedruckt(pdfium_, pdf_, 6, farbig, kopien);
  }
}

// A filled form of several pages: the workers draw its fields as the job's own process does,
// with values from the appearance streams or made by the form layer (NeedAppearances), each
// field printed or left out by its Print flag, on bitmaps with alpha.
TEST_F(WerkPdfium, WorkersDrawTheFieldsOfAFilledForm) {
  for (const test::Formularart art :
       {test::Formularart::werte_im_aussehen, test::Formularart::need_appearances}) {
    SCOPED_TRACE(art == test::Formularart::werte_im_aussehen ? "values in appearance streams"
                                                             : "NeedAppearances");
    const std::string pdf = test::formular_pdf(art, test::sichtbarkeitsfelder(), 4);
    for (const bool farbig : {true, false}) gleich_gedruckt(pdfium_, pdf, 4, farbig, 1);
  }
}

// Every worker is killed as the third page is taken: the job fails with the page the worker
// was at (not readable, when PDFium worked on it) or as a fault, and the document is cancelled.
TEST_F(WerkPdfium, AJobWhoseWorkersDieFailsAndIsCancelled) {
  const Druck d = drucken(pdfium_, pdf_, true, true, 2, [](int seite) {
    if (seite != 2) return;
    std::ifstream kinder("/proc/self/task/" + std::to_string(::gettid()) + "/children");
    pid_t pid = 0;
    while (kinder >> pid) ::kill(pid, SIGKILL);
  });
  ASSERT_FALSE(d.antwort.ok());
  EXPECT_TRUE(d.antwort.fehler().art == Fehlerart::kein_pdf || d.antwort.fehler().art == Fehlerart::intern)
      << d.antwort.fehler().text;
  EXPECT_NE(std::find(d.protokoll.begin(), d.protokoll.end(), "abbrechen"), d.protokoll.end());
}

}  // namespace
}  // namespace quorva::druckhelfer
