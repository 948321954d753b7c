#pragma once
// A page rendered by PDFium into a raster of the device's resolution, a band of rows at a time,
// so that memory stays bounded whatever the page's size.

#include <cstddef>
#include <cstdint>

#include "drucker/spooler.hpp"
#include "pdfium/pdfium.hpp"

namespace quorva::druckhelfer {

// The most bytes a band of 4-byte pixels may take; a band has at least one row. PDFium's
// pixels depend slightly on where the bands begin (1 MiB bands gave 26 other bytes on a label
// than 4 MiB bands), so the size stays.
inline constexpr std::size_t BAND_BYTES = std::size_t{4} << 20;

std::int32_t bandhoehe(std::int32_t breite_px, std::int32_t hoehe_px);

// The transform from the displayed page (pt, origin top left) to the band that begins at row
// `erste` of a raster of breite_px × hoehe_px; turned a quarter clockwise when `gedreht`.
FS_MATRIX band_matrix(double breite_pt, double hoehe_pt, std::int32_t breite_px,
                      std::int32_t hoehe_px, bool gedreht, std::int32_t erste);

// The band bitmaps of a document's pages, GUELTIGE_BAENDER of them used in turn, and kept from
// page to page while the size stays: a new bitmap costs the page faults of all its memory again.
// A bitmap remembers how many of its first rows the band drawn into it last left white in every
// byte, as its reader found them: those rows need no making white before the next band.
// The bitmaps of a document with a form have an alpha byte: on a bitmap without one, the form
// layer draws the text of fields with colour fringes of LCD anti-aliasing, whatever the render
// flags; on one with alpha in grey, as the page's own text (checked on the pinned build; the
// page's content came out the same in both kinds, byte for byte).
class Bandspeicher {
 public:
  struct Platz {
    FPDF_BITMAP bitmap = nullptr;  // null when PDFium cannot make one
    std::int32_t weisse_zeilen = 0;
    int nummer = 0;
    std::uint64_t zug = 0;  // which handing out of the bitmap this is
  };

  Bandspeicher(const PdfiumFunktionen& pdfium, bool mit_alpha)
      : pdfium_(pdfium), mit_alpha_(mit_alpha) {}
  ~Bandspeicher();
  Bandspeicher(const Bandspeicher&) = delete;
  Bandspeicher& operator=(const Bandspeicher&) = delete;

  // The next bitmap for bands of that size, to be drawn into.
  Platz naechste(std::int32_t breite, std::int32_t bandhoehe);
  // The first `zeilen` rows of the band drawn into the place are white in every byte; ignored
  // once the bitmap has been handed out again.
  void weiss_merken(const Platz& platz, std::int32_t zeilen);

 private:
  void freigeben();

  const PdfiumFunktionen& pdfium_;
  bool mit_alpha_;
  FPDF_BITMAP bitmaps_[GUELTIGE_BAENDER] = {};
  std::int32_t weisse_zeilen_[GUELTIGE_BAENDER] = {};
  std::uint64_t zuege_[GUELTIGE_BAENDER] = {};
  std::uint64_t zug_ = 0;
  std::int32_t breite_ = 0;
  std::int32_t bandhoehe_ = 0;
  int naechste_ = 0;
};

// The band source of one page, drawing into the bitmaps of `speicher` the page and then the
// fields of its form layer; it must not outlive `pdfium`, `seite`, `formular` or `speicher`.
Bandquelle seitenraster(const PdfiumFunktionen& pdfium, FPDF_PAGE seite, double breite_pt,
                        double hoehe_pt, const Seitenbild& bild, bool gedreht,
                        const Formularschicht& formular, Bandspeicher& speicher);

}  // namespace quorva::druckhelfer
