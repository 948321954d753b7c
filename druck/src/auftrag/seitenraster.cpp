#include "auftrag/seitenraster.hpp"

#include <algorithm>
#include <cstring>

namespace quorva::druckhelfer {

namespace {

constexpr int FLAGS = FPDF_ANNOT | FPDF_PRINTING;

}  // namespace

Bandspeicher::~Bandspeicher() { freigeben(); }

void Bandspeicher::freigeben() {
  for (int i = 0; i < GUELTIGE_BAENDER; ++i) {
    if (bitmaps_[i] != nullptr) pdfium_.FPDFBitmap_Destroy(bitmaps_[i]);
    bitmaps_[i] = nullptr;
    weisse_zeilen_[i] = 0;
  }
}

Bandspeicher::Platz Bandspeicher::naechste(std::int32_t breite, std::int32_t bandhoehe) {
  if (breite != breite_ || bandhoehe != bandhoehe_) {
    freigeben();
    breite_ = breite;
    bandhoehe_ = bandhoehe;
    naechste_ = 0;
  }
  // A page of few bands needs only the first few.
  const int nummer = naechste_;
  FPDF_BITMAP& bitmap = bitmaps_[nummer];
  if (bitmap == nullptr) bitmap = pdfium_.FPDFBitmap_Create(breite, bandhoehe, mit_alpha_ ? 1 : 0);
  if (bitmap == nullptr) return {};
  naechste_ = (naechste_ + 1) % GUELTIGE_BAENDER;
  Platz platz{bitmap, weisse_zeilen_[nummer], nummer, ++zug_};
  // What is drawn now is white only once its reader says so.
  weisse_zeilen_[nummer] = 0;
  zuege_[nummer] = platz.zug;
  return platz;
}

void Bandspeicher::weiss_merken(const Platz& platz, std::int32_t zeilen) {
  if (platz.nummer < 0 || platz.nummer >= GUELTIGE_BAENDER || zuege_[platz.nummer] != platz.zug ||
      bitmaps_[platz.nummer] != platz.bitmap) {
    return;
  }
  weisse_zeilen_[platz.nummer] = std::clamp(zeilen, 0, bandhoehe_);
}

std::int32_t bandhoehe(std::int32_t breite_px, std::int32_t hoehe_px) {
  const std::size_t zeile = std::size_t{4} * static_cast<std::size_t>(std::max(breite_px, 1));
  const auto zeilen = static_cast<std::int64_t>(std::max<std::size_t>(BAND_BYTES / zeile, 1));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(zeilen, 1, std::max(hoehe_px, 1)));
}

FS_MATRIX band_matrix(double breite_pt, double hoehe_pt, std::int32_t breite_px,
                      std::int32_t hoehe_px, bool gedreht, std::int32_t erste) {
  const auto oben = static_cast<float>(-erste);
  if (!gedreht) {
    return {static_cast<float>(breite_px / breite_pt), 0.0F, 0.0F,
            static_cast<float>(hoehe_px / hoehe_pt), 0.0F, oben};
  }
  // (u, v) on the page goes to ((hoehe - v) * kx, u * ky): the top-left corner to the top right.
  const double kx = breite_px / hoehe_pt;
  const double ky = hoehe_px / breite_pt;
  return {0.0F, static_cast<float>(ky), static_cast<float>(-kx), 0.0F,
          static_cast<float>(hoehe_pt * kx), oben};
}

Bandquelle seitenraster(const PdfiumFunktionen& pdfium, FPDF_PAGE seite, double breite_pt,
                        double hoehe_pt, const Seitenbild& bild, bool gedreht,
                        const Formularschicht& formular, Bandspeicher& speicher) {
  return [&pdfium, seite, breite_pt, hoehe_pt, bild, gedreht, &formular, &speicher](
             std::int32_t erste, std::int32_t anzahl) -> Ergebnis<Band> {
    const Bandspeicher::Platz platz = speicher.naechste(bild.breite, bild.bandhoehe);
    if (platz.bitmap == nullptr) {
      return fehlschlag(fehler_aus_text(Fehlerart::druck, "FPDFBitmap_Create fehlgeschlagen"));
    }
    const std::int32_t zeilen = std::clamp(anzahl, 1, bild.bandhoehe);
    void* puffer = pdfium.FPDFBitmap_GetBuffer(platz.bitmap);
    const int abstand = pdfium.FPDFBitmap_GetStride(platz.bitmap);
    if (puffer == nullptr || abstand < 4 * bild.breite) {
      return fehlschlag(fehler_aus_text(Fehlerart::druck, "FPDFBitmap_GetBuffer fehlgeschlagen"));
    }
    // White: every byte of the rows 0xFF, as FPDFBitmap_FillRect with 0xFFFFFFFF leaves them
    // (the benchmark documents' PostScript stayed byte for byte the same). PDFium's fill loop
    // took about four times as long in the helper, whose packer threads read the bands, as in
    // a process drawing alone (a third of the drawing thread's time on a 100-page list); one
    // memset of the band took a third off the helper's wall time there. Rows the band drawn
    // here before left white are white already: most bands of a page are.
    if (zeilen > platz.weisse_zeilen) {
      const auto zeile = static_cast<std::size_t>(abstand);
      std::memset(static_cast<std::uint8_t*>(puffer) +
                      zeile * static_cast<std::size_t>(platz.weisse_zeilen),
                  0xFF, zeile * static_cast<std::size_t>(zeilen - platz.weisse_zeilen));
    }
    const FS_MATRIX matrix =
        band_matrix(breite_pt, hoehe_pt, bild.breite, bild.hoehe, gedreht, erste);
    const FS_RECTF ausschnitt{0.0F, 0.0F, static_cast<float>(bild.breite),
                              static_cast<float>(zeilen)};
    pdfium.FPDF_RenderPageBitmapWithMatrix(platz.bitmap, seite, &matrix, &ausschnitt, FLAGS);
    // The whole raster placed as band_matrix places it: shifted up by the band's first row,
    // turned a quarter clockwise by rotation 1.
    formular.zeichnen(platz.bitmap, seite, 0, -erste, bild.breite, bild.hoehe, gedreht ? 1 : 0,
                      FLAGS);
    return Band{static_cast<const std::uint8_t*>(puffer), static_cast<std::size_t>(abstand),
                [&speicher, platz](std::int32_t weisse) { speicher.weiss_merken(platz, weisse); }};
  };
}

}  // namespace quorva::druckhelfer
