// Forms on the pinned PDFium: what its page rendering and its form layer draw of a field, and
// the bands of a form page as the print job draws them, with boxes and values and no colour.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "auftrag/seitenraster.hpp"
#include "formular_pdf.hpp"
#include "pdfium/pdfium.hpp"

namespace quorva::druckhelfer {
namespace {

using test::Feld;
using test::Formularart;

constexpr int DPI = 300;

const PdfiumFunktionen& pinned() {
  static const PdfiumFunktionen f = [] {
    void* b = ::dlopen(QUORVA_PDFIUM_PFAD, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(b, nullptr) << ::dlerror();
    auto gebunden = pdfium_binden(b);
    EXPECT_TRUE(gebunden);
    return *gebunden;
  }();
  return f;
}

// A raster read back from 4-byte pixels: grey level (green) and how many pixels have colour.
struct Raster {
  int breite = 0;
  int hoehe = 0;
  std::vector<std::uint8_t> grau;
  std::size_t bunt = 0;
  int an(int x, int y) const {
    if (x < 0 || y < 0 || x >= breite || y >= hoehe) return 255;
    return grau[static_cast<std::size_t>(y) * breite + x];
  }
  void zeile(int y, const std::uint8_t* p) {
    for (int x = 0; x < breite; ++x, p += 4) {
      grau[static_cast<std::size_t>(y) * breite + x] = p[1];
      if (p[0] != p[1] || p[1] != p[2]) ++bunt;
    }
  }
};

struct Dokument {
  FPDF_DOCUMENT d = nullptr;
  FPDF_PAGE seite = nullptr;
  std::string pdf;
  std::unique_ptr<Formularschicht> formular;
  explicit Dokument(Formularart art, const std::vector<Feld>& felder = test::testfelder())
      : pdf(test::formular_pdf(art, felder)) {
    const auto& f = pinned();
    d = f.FPDF_LoadMemDocument64(pdf.data(), pdf.size(), nullptr);
    EXPECT_NE(d, nullptr);
    auto schicht = Formularschicht::oeffnen(f, d);
    EXPECT_TRUE(schicht);
    formular = std::move(*schicht);
    seite = f.FPDF_LoadPage(d, 0);
    formular->seite_geladen(seite);
  }
  ~Dokument() {
    formular->seite_schliessen(seite);
    pinned().FPDF_ClosePage(seite);
    formular.reset();
    pinned().FPDF_CloseDocument(d);
  }
};

// The page through the print job's band source, at 300 dpi, turned when asked.
Raster in_baendern(const Dokument& dok, bool gedreht) {
  const auto& f = pinned();
  Seitenbild bild;
  bild.breite = static_cast<int>(
      std::lround((gedreht ? test::A4_HOEHE_PT : test::A4_BREITE_PT) / 72.0 * DPI));
  bild.hoehe = static_cast<int>(
      std::lround((gedreht ? test::A4_BREITE_PT : test::A4_HOEHE_PT) / 72.0 * DPI));
  bild.bandhoehe = bandhoehe(bild.breite, bild.hoehe);
  Bandspeicher speicher(f, !dok.formular->leer());
  const Bandquelle quelle = seitenraster(f, dok.seite, test::A4_BREITE_PT, test::A4_HOEHE_PT, bild,
                                         gedreht, *dok.formular, speicher);
  Raster r{bild.breite, bild.hoehe,
           std::vector<std::uint8_t>(static_cast<std::size_t>(bild.breite) * bild.hoehe), 0};
  for (int erste = 0; erste < bild.hoehe; erste += bild.bandhoehe) {
    const int anzahl = std::min(bild.bandhoehe, bild.hoehe - erste);
    auto band = quelle(erste, anzahl);
    EXPECT_TRUE(band);
    if (!band) return r;
    for (int y = 0; y < anzahl; ++y) r.zeile(erste + y, band->daten + y * band->zeilenabstand);
  }
  return r;
}

test::Feldbefund ansehen(const Raster& r, const Feld& feld) {
  return test::feld_ansehen([&r](int x, int y) { return r.an(x, y); }, DPI, test::A4_HOEHE_PT,
                            feld);
}

TEST(Formular, PagesPrintTheirFieldsWithBoxesAndValuesInGrey) {
  for (const test::Formularfall& fall : test::FORMULARARTEN) {
    SCOPED_TRACE(fall.name);
    const Dokument dok(fall.art);
    EXPECT_FALSE(dok.formular->leer());
    const Raster r = in_baendern(dok, false);
    // No highlight and no colour fringes: the page is grey, as it was drawn.
    EXPECT_EQ(r.bunt, 0U);
    for (const Feld& feld : test::testfelder()) {
      SCOPED_TRACE(feld.name);
      const auto befund = ansehen(r, feld);
      EXPECT_GT(befund.rand, 0.95);
      if (fall.art == Formularart::leer) {
        EXPECT_EQ(befund.innen, 0U);
      } else {
        // 11 or 7 characters of 12 pt text at 300 dpi.
        EXPECT_GT(befund.innen, feld.wert.size() * 60);
      }
    }
    // Turned a quarter clockwise, the fields are where the turned page has them.
    const Raster g = in_baendern(dok, true);
    for (const Feld& feld : test::testfelder()) {
      SCOPED_TRACE(feld.name + " turned");
      const auto gedreht = test::feld_ansehen(
          [&g](int x, int y) { return g.an(g.breite - 1 - y, x); }, DPI, test::A4_HOEHE_PT, feld);
      EXPECT_GT(gedreht.rand, 0.95);
      EXPECT_EQ(gedreht.innen == 0, fall.art == Formularart::leer);
    }
    EXPECT_EQ(g.bunt, 0U);
  }
}

// The facts the print job's drawing rests on.
TEST(Formular, PdfiumDrawsFieldsOnlyThroughItsFormLayerAndInGreyOnlyWithAlpha) {
  const auto& f = pinned();
  for (const Formularart art : {Formularart::werte_im_aussehen, Formularart::need_appearances,
                                Formularart::veraltetes_aussehen}) {
    SCOPED_TRACE(static_cast<int>(art));
    const Dokument dok(art);
    const int breite = 595;
    const int hoehe = 842;
    const auto zeichnen = [&](bool alpha, bool mit_formular) {
      FPDF_BITMAP b = f.FPDFBitmap_Create(breite, hoehe, alpha ? 1 : 0);
      f.FPDFBitmap_FillRect(b, 0, 0, breite, hoehe, 0xFFFFFFFF);
      const FS_MATRIX m{1, 0, 0, 1, 0, 0};
      const FS_RECTF ganz{0, 0, static_cast<float>(breite), static_cast<float>(hoehe)};
      f.FPDF_RenderPageBitmapWithMatrix(b, dok.seite, &m, &ganz, FPDF_ANNOT | FPDF_PRINTING);
      if (mit_formular) {
        dok.formular->zeichnen(b, dok.seite, 0, 0, breite, hoehe, 0, FPDF_ANNOT | FPDF_PRINTING);
      }
      Raster r{breite, hoehe, std::vector<std::uint8_t>(static_cast<std::size_t>(breite) * hoehe),
               0};
      const auto* p = static_cast<const std::uint8_t*>(f.FPDFBitmap_GetBuffer(b));
      for (int y = 0; y < hoehe; ++y) {
        r.zeile(y, p + static_cast<std::size_t>(y) * f.FPDFBitmap_GetStride(b));
      }
      f.FPDFBitmap_Destroy(b);
      return r;
    };
    const auto feld = [](const Raster& r) {
      return test::feld_ansehen([&r](int x, int y) { return r.an(x, y); }, 72, test::A4_HOEHE_PT,
                                test::testfelder()[0]);
    };
    // The page alone: its label, not the field (FPDF_ANNOT notwithstanding), neither from its
    // appearance stream nor from its value.
    const Raster seite = zeichnen(true, false);
    EXPECT_EQ(feld(seite).rand, 0.0);
    EXPECT_EQ(feld(seite).innen, 0U);
    // Through the form layer the field is there; without an alpha byte its text has colour
    // fringes.
    const Raster mit_alpha = zeichnen(true, true);
    EXPECT_GT(feld(mit_alpha).rand, 0.95);
    EXPECT_GT(feld(mit_alpha).innen, 20U);
    EXPECT_EQ(mit_alpha.bunt, 0U);
    const Raster ohne_alpha = zeichnen(false, true);
    EXPECT_GT(feld(ohne_alpha).innen, 20U);
    EXPECT_GT(ohne_alpha.bunt, 50U);
    // The page's own content is drawn the same on both kinds of bitmap.
    EXPECT_EQ(zeichnen(false, false).grau, seite.grau);
  }
}

TEST(Formular, FieldsPrintAsAPrintoutShowsThem) {
  const struct {
    int flags, erwartet;
  } flags[] = {{4, 4}, {0, 2}, {36, 4}, {6, 6}, {32, 34}, {4 | 64 | 128, 4 | 64 | 128}};
  for (const auto& f : flags) EXPECT_EQ(druckflags(f.flags), f.erwartet) << f.flags;

  for (const Formularart art : {Formularart::werte_im_aussehen, Formularart::need_appearances}) {
    SCOPED_TRACE(static_cast<int>(art));
    const Dokument dok(art, test::sichtbarkeitsfelder());
    const Raster r = in_baendern(dok, false);
    for (const Feld& feld : test::sichtbarkeitsfelder()) {
      SCOPED_TRACE(feld.name);
      const auto befund = ansehen(r, feld);
      if (feld.gedruckt()) {
        EXPECT_GT(befund.rand, 0.95);
        EXPECT_GT(befund.innen, feld.wert.size() * 60);
      } else {
        EXPECT_EQ(befund.rand, 0.0);
        EXPECT_EQ(befund.innen, 0U);
      }
    }
  }
}

// The layer left to itself shows a field by its flags for the screen.
TEST(Formular, PdfiumsFormLayerShowsFieldsByTheirFlagsForTheScreen) {
  const auto& f = pinned();
  const std::string pdf =
      test::formular_pdf(Formularart::werte_im_aussehen, test::sichtbarkeitsfelder());
  FPDF_DOCUMENT d = f.FPDF_LoadMemDocument64(pdf.data(), pdf.size(), nullptr);
  ASSERT_NE(d, nullptr);
  FPDF_FORMFILLINFO info;
  FPDF_FORMHANDLE formular = f.FPDFDOC_InitFormFillEnvironment(d, &info);
  ASSERT_NE(formular, nullptr);
  FPDF_PAGE seite = f.FPDF_LoadPage(d, 0);
  f.FORM_OnAfterLoadPage(seite, formular);
  const int breite = 595;
  const int hoehe = 842;
  FPDF_BITMAP b = f.FPDFBitmap_Create(breite, hoehe, 1);
  f.FPDFBitmap_FillRect(b, 0, 0, breite, hoehe, 0xFFFFFFFF);
  f.FPDF_FFLDraw(formular, b, seite, 0, 0, breite, hoehe, 0, FPDF_ANNOT | FPDF_PRINTING);
  Raster r{breite, hoehe, std::vector<std::uint8_t>(static_cast<std::size_t>(breite) * hoehe), 0};
  const auto* p = static_cast<const std::uint8_t*>(f.FPDFBitmap_GetBuffer(b));
  for (int y = 0; y < hoehe; ++y) {
    r.zeile(y, p + static_cast<std::size_t>(y) * f.FPDFBitmap_GetStride(b));
  }
  for (const Feld& feld : test::sichtbarkeitsfelder()) {
    SCOPED_TRACE(feld.name);
    const bool am_bildschirm =
        (feld.flags & (FPDF_ANNOT_FLAG_HIDDEN | FPDF_ANNOT_FLAG_NOVIEW)) == 0;
    const auto befund =
        test::feld_ansehen([&r](int x, int y) { return r.an(x, y); }, 72, test::A4_HOEHE_PT, feld);
    EXPECT_EQ(befund.innen > 0, am_bildschirm);
  }
  f.FPDFBitmap_Destroy(b);
  f.FORM_OnBeforeClosePage(seite, formular);
  f.FPDF_ClosePage(seite);
  f.FPDFDOC_ExitFormFillEnvironment(formular);
  f.FPDF_CloseDocument(d);
}

}  // namespace
}  // namespace quorva::druckhelfer
