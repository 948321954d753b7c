#pragma once
// A page rendered by PDFium into a raster of the device's resolution, a band of rows at a time,
// so that memory stays bounded whatever the page's size.

#include <cstddef>
#include <cstdint>

#include "drucker/spooler.hpp"
#include "pdfium/pdfium.hpp"

namespace quorva::druckhelfer {

// The most bytes a band of 4-byte pixels may take; a band has at least one row.
inline constexpr std::size_t BAND_BYTES = std::size_t{4} << 20;

std::int32_t bandhoehe(std::int32_t breite_px, std::int32_t hoehe_px);

// The transform from the displayed page (pt, origin top left) to the band that begins at row
// `erste` of a raster of breite_px × hoehe_px; turned a quarter clockwise when `gedreht`.
FS_MATRIX band_matrix(double breite_pt, double hoehe_pt, std::int32_t breite_px,
                      std::int32_t hoehe_px, bool gedreht, std::int32_t erste);

// The band source of one page. The source owns its two band bitmaps, so that a band stays
// valid until the call after next; it must not outlive `pdfium` or `seite`.
Bandquelle seitenraster(const PdfiumFunktionen& pdfium, FPDF_PAGE seite, double breite_pt,
                        double hoehe_pt, const Seitenbild& bild, bool gedreht);

}  // namespace quorva::druckhelfer
