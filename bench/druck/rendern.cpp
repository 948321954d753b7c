/*
 * Loads a PDF from memory and renders it page by page in horizontal bands, keeping only whether
 * each step succeeded. The form layer is opened once per document and told of each page after
 * loading and before closing. One band store serves the whole run, and the first failure stops
 * both loops.
 */
#include "rendern.hpp"

#include <algorithm>

#include "auftrag/papierwahl.hpp"
#include "auftrag/seitenraster.hpp"

namespace quorva::druckhelfer {

bool pdf_rendern(const PdfiumFunktionen& f, const std::string& pdf, int dpi) {
  FPDF_DOCUMENT d = f.FPDF_LoadMemDocument64(pdf.data(), pdf.size(), nullptr);
  if (d == nullptr) return false;
  auto formular = Formularschicht::oeffnen(f, d);
  if (!formular) {
    f.FPDF_CloseDocument(d);
    return false;
  }
  const Formularschicht& schicht = **formular;
  const int n = f.FPDF_GetPageCount(d);
  bool gut = true;
  Bandspeicher speicher(f, !schicht.leer());
  for (int i = 0; gut && i < n; ++i) {
    FS_SIZEF g{};
    f.FPDF_GetPageSizeByIndexF(d, i, &g);
    FPDF_PAGE s = f.FPDF_LoadPage(d, i);
    if (s == nullptr) {
      gut = false;
      break;
    }
    schicht.seite_geladen(s);
    Seitenbild bild;
    bild.breite = pixel(dpi, g.width);
    bild.hoehe = pixel(dpi, g.height);
    bild.bandhoehe = bandhoehe(bild.breite, bild.hoehe);
    {
      const Bandquelle q = seitenraster(f, s, g.width, g.height, bild, false, schicht, speicher);
      // The last band takes only the rows left: height 250 with bands of 100 gives 100, 100 and
      // 50.
      for (std::int32_t erste = 0; gut && erste < bild.hoehe; erste += bild.bandhoehe) {
        gut = q(erste, std::min(bild.bandhoehe, bild.hoehe - erste)).ok();
      }
    }
    // Also reached after a failed band, so a loaded page is closed either way.
    schicht.seite_schliessen(s);
    f.FPDF_ClosePage(s);
  }
  // The form layer was opened on this document, so it goes first.
  formular->reset();
  f.FPDF_CloseDocument(d);
  return gut;
}

}  // namespace quorva::druckhelfer
