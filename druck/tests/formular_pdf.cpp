/*
 * Builds PDF forms whose fields lie at known places, and measures on a rendered page whether a
 * field's box and value were drawn. One builder writes a document object by object from a list of
 * fields; the other takes the form CUPS installs and runs it through qpdf, leaving its
 * intermediate files in the given folder. The same kind of field list tells the measuring where to
 * look, so its coordinates have to match the form that was rendered. The measuring reads pixels
 * only through a callback, which lets a caller map a turned page back to upright.
 */
#include "formular_pdf.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "helfer_lauf.hpp"
#include "pdf/pdf_schreiber.hpp"

namespace quorva::druckhelfer::test {

namespace fs = std::filesystem;

const std::vector<Feld>& testfelder() {
  static const std::vector<Feld> felder = {{"Firma", "Muster GmbH", 150, 700, 300, 28},
                                           {"Betrag", "1234,56", 150, 640, 160, 28}};
  return felder;
}

// By gedruckt() the first and third fields print: 36 is 32 + 4, while 6 is 4 + 2, where Hidden
// outweighs Print.
std::vector<Feld> sichtbarkeitsfelder() {
  return {{"Gedruckt", "drucken", 150, 700, 200, 28, 4},
          {"Bildschirm", "nur zeigen", 150, 640, 200, 28, 0},
          {"Druck", "nur drucken", 150, 580, 200, 28, 36},
          {"Versteckt", "nie", 150, 520, 200, 28, 6}};
}

std::string formular_pdf(Formularart art, const std::vector<Feld>& felder, int seiten) {
  // 1 catalog, 2 pages, 3 font, then for each page: the page, its content, and a widget and
  // its appearance per field.
  PdfPuffer pdf;
  const std::size_t je_seite = 2 + 2 * felder.size();
  // `erstes` is the object's number on the first page. With two fields a page takes 6 objects, so
  // page 4, content 5 and widgets 6 and 8 become 10, 11, 12 and 14 on the second page.
  const auto nummer = [je_seite](int seite, std::size_t erstes) {
    return erstes + static_cast<std::size_t>(seite) * je_seite;
  };
  std::string alle_felder;
  std::string kinder;
  // The catalog and the page tree are written first and refer to objects further on, so their
  // numbers are worked out ahead. This numbering must stay in step with the loop that writes the
  // pages.
  for (int p = 0; p < seiten; ++p) {
    kinder += (p > 0 ? " " : "") + std::to_string(nummer(p, 4)) + " 0 R";
    for (std::size_t i = 0; i < felder.size(); ++i) {
      alle_felder += (alle_felder.empty() ? "" : " ") +
                     std::to_string(nummer(p, 6 + 2 * i)) + " 0 R";
    }
  }
  const bool neu_machen =
      art == Formularart::need_appearances || art == Formularart::veraltetes_aussehen;
  pdf.objekt(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + alle_felder +
                    "] /DR << /Font << /Helv 3 0 R >> >> /DA (/Helv 0 Tf 0 g)" +
                    (neu_machen ? " /NeedAppearances true" : "") + " >> >>");
  pdf.objekt(2, "<< /Type /Pages /Kids [" + kinder + "] /Count " + std::to_string(seiten) + " >>");
  pdf.objekt(3,
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (int p = 0; p < seiten; ++p) {
    // PDF takes fields of the same full name as one field with one value, so the suffix keeps each
    // page's fields apart.
    const std::string zusatz = p > 0 ? " " + std::to_string(p + 1) : "";
    const std::size_t seite = nummer(p, 4);
    std::string liste;
    std::string inhalt = "BT /F1 16 Tf 72 760 Td (Bestellung" + zusatz + ") Tj ET\n";
    for (std::size_t i = 0; i < felder.size(); ++i) {
      liste += (i > 0 ? " " : "") + std::to_string(nummer(p, 6 + 2 * i)) + " 0 R";
      inhalt += "BT /F1 11 Tf 72 " + pdf_zahl(felder[i].y + 9) + " Td (" + felder[i].name +
                zusatz + ":) Tj ET\n";
    }
    pdf.objekt(seite, "<< /Type /Page /Parent 2 0 R /MediaBox " +
                          pdf_rechteck(0, 0, A4_BREITE_PT, A4_HOEHE_PT) +
                          " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(seite + 1) + " 0 R /Annots [" + liste + "] >>");
    pdf.objekt(seite + 1, pdf_strom(inhalt));
    for (std::size_t i = 0; i < felder.size(); ++i) {
      const Feld& f = felder[i];
      const std::size_t widget_nummer = nummer(p, 6 + 2 * i);
      const std::string wert = f.wert + zusatz;
      // Field and widget are one merged object, which is why the same number stands in /Fields and
      // in /Annots. /MK and /BS describe the box for a viewer that has to make the appearance
      // itself.
      std::string widget = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + f.name + zusatz +
                           ") /Rect " + pdf_rechteck(f.x, f.y, f.x + f.breite, f.y + f.hoehe) +
                           " /F " + std::to_string(f.flags) + " /P " + std::to_string(seite) +
                           " 0 R /DA (/Helv 12 Tf 0 g) /MK << /BC [0 0 0] >>"
                           " /BS << /W 1 /S /S >>";
      if (art != Formularart::leer) widget += " /V " + pdf_textstring(wert);
      // Without /AP the appearance object is still written below, merely unreferenced, so the
      // numbering is the same for every kind.
      if (art != Formularart::need_appearances) {
        widget += " /AP << /N " + std::to_string(widget_nummer + 1) + " 0 R >>";
      }
      pdf.objekt(widget_nummer, widget + " >>");
      // A 1 pt line reaches half a point to each side of its path; inset by 0.5 it stays within
      // /BBox. A field of 300 x 28 gives a rectangle of 299 x 27.
      const std::string kasten =
          "0 G 1 w 0.5 0.5 " + pdf_zahl(f.breite - 1) + " " + pdf_zahl(f.hoehe - 1) + " re S\n";
      std::string aussehen = "/Tx BMC\n";
      // The stale kind gets neither box nor value here, so whatever a rendering shows of it was
      // made anew from the field's entries.
      if (art == Formularart::leer || art == Formularart::werte_im_aussehen) aussehen += kasten;
      if (art == Formularart::werte_im_aussehen) {
        aussehen += "BT /Helv 12 Tf 0 g 4 9 Td " + pdf_textstring(wert) + " Tj ET\n";
      }
      aussehen += "EMC";
      const std::string kopf = "/Type /XObject /Subtype /Form /BBox " +
                               pdf_rechteck(0, 0, f.breite, f.hoehe) +
                               " /Resources << /Font << /Helv 3 0 R >> >>";
      // /Length leaves out the line break before endstream.
      pdf.objekt(widget_nummer + 1, "<< " + kopf + " /Length " + std::to_string(aussehen.size()) +
                                        " >>\nstream\n" + aussehen + "\nendstream");
    }
  }
  pdf.abschliessen(1, 0);
  return std::move(pdf.bytes());
}

CupsFormulare cups_formulare(const fs::path& ordner, const std::string& wert) {
  CupsFormulare f{ordner / "cups-leer.pdf", ordner / "cups-need.pdf", ordner / "cups-werte.pdf"};
  fs::copy_file(CUPS_FORMULAR, f.leer, fs::copy_options::overwrite_existing);
  // Uncompressed, every empty value replaced, the offsets mended again.
  const fs::path qdf = ordner / "cups.qdf";
  // Object streams are turned off so that the field dictionaries stand in the file as plain text
  // for the search below.
  befehl_ausgabe("qpdf --qdf --object-streams=disable " + f.leer.string() + " " + qdf.string());
  std::ifstream ein(qdf, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
  const std::string leer = "/V <feff>";
  for (std::size_t p = text.find(leer); p != std::string::npos; p = text.find(leer, p)) {
    text.replace(p, leer.size(), "/V " + pdf_textstring(wert));
  }
  // The temporary stream closes at the end of this statement, so the file is complete before
  // fix-qdf reads it.
  std::ofstream(qdf, std::ios::binary) << text;
  befehl_ausgabe("fix-qdf " + qdf.string() + " > " + f.need_appearances.string());
  befehl_ausgabe("qpdf --generate-appearances " + f.need_appearances.string() + " " +
                 f.werte_im_aussehen.string());
  return f;
}

std::vector<Feld> cups_felder(const std::string& wert) {
  return {{"job-id", wert, 253, 682.6, 283.3, 28.2},
          {"job-title", wert, 253, 647.5, 283.3, 28.2},
          {"security-context-type", wert, 253, 106.4, 283.3, 28.2}};
}

Feldbefund feld_ansehen(const std::function<int(int, int)>& grau, int dpi, double seitenhoehe_pt,
                        const Feld& feld) {
  // PDF measures y from the bottom, pixels from the top. At 300 dpi a field at y 700, 28 high, on
  // an A4 page runs from row 475 to row 591.
  const auto px = [dpi](double pt) { return static_cast<int>(std::lround(pt / 72.0 * dpi)); };
  const int links = px(feld.x);
  const int rechts = px(feld.x + feld.breite);
  const int oben = px(seitenhoehe_pt - feld.y - feld.hoehe);
  const int unten = px(seitenhoehe_pt - feld.y);
  constexpr int DUNKEL = 128;
  Feldbefund b;
  // The top edge: the darkest of the rows about it, counted over the middle of the box.
  for (int y = oben - 2; y <= oben + 2; ++y) {
    int dunkel = 0;
    for (int x = links + 4; x < rechts - 4; ++x) dunkel += grau(x, y) < DUNKEL ? 1 : 0;
    // The divisor is the number of columns counted, 4 being left out at each end; at least 1, so a
    // very narrow box does not divide by zero.
    b.rand = std::max(b.rand, static_cast<double>(dunkel) / std::max(rechts - links - 8, 1));
  }
  // Keeps the border out of the count: 8 pixels at 300 dpi, and 4 at 72 dpi, where 2 pt would be
  // only 2 pixels.
  const int abstand = std::max(4, dpi / 36);  // 2 pt
  for (int y = oben + abstand; y < unten - abstand; ++y) {
    for (int x = links + abstand; x < rechts - abstand; ++x) b.innen += grau(x, y) < DUNKEL ? 1 : 0;
  }
  return b;
}

}  // namespace quorva::druckhelfer::test
