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
class Bandspeicher {
 public:
  explicit Bandspeicher(const PdfiumFunktionen& pdfium) : pdfium_(pdfium) {}
  ~Bandspeicher();
  Bandspeicher(const Bandspeicher&) = delete;
  Bandspeicher& operator=(const Bandspeicher&) = delete;

  // The next bitmap for bands of that size; null when PDFium cannot make one.
  FPDF_BITMAP naechste(std::int32_t breite, std::int32_t bandhoehe);

 private:
  void freigeben();

  const PdfiumFunktionen& pdfium_;
  FPDF_BITMAP bitmaps_[GUELTIGE_BAENDER] = {};
  std::int32_t breite_ = 0;
  std::int32_t bandhoehe_ = 0;
  int naechste_ = 0;
};

// The band source of one page, drawing into the bitmaps of `speicher`; it must not outlive
// `pdfium`, `seite` or `speicher`.
Bandquelle seitenraster(const PdfiumFunktionen& pdfium, FPDF_PAGE seite, double breite_pt,
                        double hoehe_pt, const Seitenbild& bild, bool gedreht,
                        Bandspeicher& speicher);

}  // namespace quorva::druckhelfer
