/*
 * Each call of the returned painter loads one page, announces it to the form layer, streams its
 * bands through the PostScript writer into the caller's sink and closes it again. Writer and band
 * bitmaps live in one state that all copies of the painter share, so calls must follow one
 * another, never overlap.
 */
#include "auftrag/seitenmaler.hpp"

#include <memory>
#include <optional>
#include <string_view>

#include "auftrag/seitenraster.hpp"
#include "drucker/postscript.hpp"

namespace quorva::druckhelfer {

namespace {

// What a worker keeps from page to page: the band bitmaps and the image writer with its
// packer, as the device keeps them in the helper's own process.
struct Malstand {
  Malstand(const PdfiumFunktionen& f, FPDF_DOCUMENT d, const Formularschicht& form,
           unsigned helfer)
      : pdfium(f), dokument(d), formular(form), packhelfer(helfer), speicher(f, !form.leer()) {}

  const PdfiumFunktionen& pdfium;
  FPDF_DOCUMENT dokument;
  const Formularschicht& formular;
  unsigned packhelfer;
  Bandspeicher speicher;
  std::optional<bool> farbig;
  std::unique_ptr<Postscript> ps;
  // The sink of the current call: the writer outlives the call, so it looks the sink up here for
  // each text.
  const Werksenke* senke = nullptr;
};

}  // namespace

Seitenmaler seitenmaler(const PdfiumFunktionen& pdfium, FPDF_DOCUMENT dokument,
                        const Formularschicht& formular, unsigned packhelfer) {
  auto stand = std::make_shared<Malstand>(pdfium, dokument, formular, packhelfer);
  return [stand](const Seitenauftrag& a, const Werksenke& senke) -> Ergebnis<void> {
    Malstand& s = *stand;
    s.senke = &senke;
    // An empty `farbig` equals neither true nor false; pages of the same kind reuse the writer.
    if (!s.ps || s.farbig != a.form.farbig) {
      s.ps = std::make_unique<Postscript>(
          [&s](std::string_view text) { return (*s.senke)(text); }, a.form.farbig, s.packhelfer);
      s.farbig = a.form.farbig;
    }
    auto seite = seite_laden(s.pdfium, s.dokument, a.index);
    if (!seite) return fehlschlag(seite.fehler());
    s.formular.seite_geladen(*seite);
    s.ps->bogenhoehe_setzen(a.form.bogenhoehe_pt);
    // The result is held back so that a failed image still closes the page, form layer first.
    auto r = s.ps->bild(a.bild, a.form.pixel_x, a.form.pixel_y,
                        seitenraster(s.pdfium, *seite, a.breite_pt, a.hoehe_pt, a.bild,
                                     a.gedreht, s.formular, s.speicher));
    s.formular.seite_schliessen(*seite);
    s.pdfium.FPDF_ClosePage(*seite);
    return r;
  };
}

}  // namespace quorva::druckhelfer
