#include "probeseite/probeseite.hpp"

#include <algorithm>
#include <cmath>

#include "gemeinsam/zahltext.hpp"
#include "pdf/pdf_schreiber.hpp"

namespace quorva::druckhelfer {

namespace {

constexpr double MM = 72.0 / 25.4;  // one millimetre in points
constexpr double KLEINSTER_BOGEN_MM = 5.0;
constexpr double GROESSTER_BOGEN_MM = 3276.7;

bool bogen_brauchbar(double pt) {
  const double mm = pt / MM;
  return std::isfinite(mm) && mm >= KLEINSTER_BOGEN_MM && mm <= GROESSTER_BOGEN_MM;
}

double strichlaenge(long i) {
  if (i % 10 == 0) return 3 * MM;
  if (i % 5 == 0) return 2 * MM;
  return MM;
}

void strich(std::string& inhalt, double x1, double y1, double x2, double y2) {
  inhalt += pdf_zahl(x1) + " " + pdf_zahl(y1) + " m " + pdf_zahl(x2) + " " + pdf_zahl(y2) + " l S\n";
}

}  // namespace

std::pair<double, double> probeseite_groesse(Druckformat format, const Bogen& bogen) {
  switch (format) {
    case Druckformat::a4: return {210 * MM, 297 * MM};
    case Druckformat::versand: return {100 * MM, 150 * MM};
    case Druckformat::etikett:
      if (bogen && bogen_brauchbar(bogen->first) && bogen_brauchbar(bogen->second)) return *bogen;
      return {62 * MM, 29 * MM};
  }
  return {210 * MM, 297 * MM};
}

std::string mm_text(double mm) {
  const double gerundet = std::round(mm * 10.0) / 10.0;
  if (std::fabs(gerundet - std::round(gerundet)) <= 1e-9) return zahltext::fest(std::round(gerundet), 0);
  // The page's German text has the decimal comma, whatever the locale's.
  std::string s = zahltext::fest(gerundet, 1);
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

void text_zeichnen(std::string& inhalt, double x, double y, double groesse, std::string_view text) {
  inhalt += "BT /F1 " + pdf_zahl(groesse) + " Tf " + pdf_zahl(x) + " " + pdf_zahl(y) + " Td " +
            pdf_textstring(winansi(text)) + " Tj ET\n";
}

std::string probeseite_inhalt(Druckformat format, double breite_pt, double hoehe_pt) {
  const double w = breite_pt / MM;
  const double h = hoehe_pt / MM;
  std::string c = "0 G 0 g\n";
  c += "0.5 w " + pdf_zahl(MM) + " " + pdf_zahl(MM) + " " + pdf_zahl(breite_pt - 2 * MM) + " " +
       pdf_zahl(hoehe_pt - 2 * MM) + " re S\n";
  c += "0.3 w\n";
  const double k = std::min(6.0, std::max(3.0, std::min(w, h) / 6.0));

  for (long i = 1; i <= static_cast<long>(std::floor(w)); ++i) {
    const double x = static_cast<double>(i) * MM;
    strich(c, x, hoehe_pt, x, hoehe_pt - strichlaenge(i));
    if (i % 10 == 0 && w >= 20 && static_cast<double>(i) < w - 3) {
      const std::string marke = std::to_string(i);
      text_zeichnen(c, x - textbreite(marke, k) / 2, hoehe_pt - 3.5 * MM - k, k, marke);
    }
  }
  for (long i = 1; i <= static_cast<long>(std::floor(h)); ++i) {
    const double y = hoehe_pt - static_cast<double>(i) * MM;
    strich(c, 0, y, strichlaenge(i), y);
    if (i % 10 == 0 && h >= 20 && static_cast<double>(i) < h - 3) {
      text_zeichnen(c, 3.5 * MM, y - 0.35 * k, k, std::to_string(i));
    }
  }

  double t = 16;
  while ((textbreite(PROBETITEL, t) > 0.7 * breite_pt || 2.6 * t > 0.6 * hoehe_pt) && t > 3) {
    t -= 0.25;
  }
  text_zeichnen(c, (breite_pt - textbreite(PROBETITEL, t)) / 2, 0.5 * hoehe_pt + 0.15 * t, t,
                PROBETITEL);
  const std::string zweite = std::string(format_wort(format)) + " · " + mm_text(w) + " × " +
                             mm_text(h) + " mm";
  const double s = 0.7 * t;
  text_zeichnen(c, (breite_pt - textbreite(zweite, s)) / 2, 0.5 * hoehe_pt - 1.3 * s, s, zweite);
  return c;
}

std::string probeseite_pdf(Druckformat format, double breite_pt, double hoehe_pt) {
  PdfPuffer pdf;
  pdf.objekt(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.objekt(2, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
  pdf.objekt(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  pdf.objekt(4, "<< /Producer (Quorva Suite) /Title " + pdf_titel(PROBETITEL) + " >>");
  pdf.objekt(5, "<< /Type /Page /Parent 2 0 R /MediaBox " +
                    pdf_rechteck(0, 0, breite_pt, hoehe_pt) +
                    " /Resources << /Font << /F1 3 0 R >> >> /Contents 6 0 R >>");
  pdf.objekt(6, pdf_strom(probeseite_inhalt(format, breite_pt, hoehe_pt)));
  pdf.abschliessen(1, 4);
  return std::move(pdf.bytes());
}

}  // namespace quorva::druckhelfer
