#include "pdf/pdf_schreiber.hpp"

#include <array>
#include <cstdio>

#include "gemeinsam/utf8.hpp"
#include "gemeinsam/zahltext.hpp"

namespace quorva::druckhelfer {

namespace {

// Helvetica's advance widths (1/1000 of the size) for WinAnsi 32..126.
constexpr std::array<int, 95> HELVETICA = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,   // 32..47
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,   // 48..63
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // 64..79
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,   // 80..95
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,   // 96..111
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};       // 112..126

int breite_von(unsigned char b) {
  if (b >= 32 && b <= 126) return HELVETICA[b - 32];
  switch (b) {
    case 0x97: return 1000;
    case 0xB0: return 400;
    case 0xB7: return 278;
    case 0xC4: return 667;
    case 0xD6: return 778;
    case 0xD7: return 584;
    case 0xDC: return 722;
    case 0xDF: return 611;
    default: return 556;
  }
}

}  // namespace

std::string pdf_zahl(double wert) {
  std::string s = zahltext::fest(wert, 4);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string pdf_rechteck(double a, double b, double c, double d) {
  return "[" + pdf_zahl(a) + " " + pdf_zahl(b) + " " + pdf_zahl(c) + " " + pdf_zahl(d) + "]";
}

std::string pdf_textstring(std::string_view bytes) {
  std::string aus = "(";
  for (const char z : bytes) {
    const auto b = static_cast<unsigned char>(z);
    if (z == '(' || z == ')' || z == '\\') {
      aus.push_back('\\');
      aus.push_back(z);
    } else if (b < 0x20 || b > 0x7E) {
      char oktal[8];
      std::snprintf(oktal, sizeof oktal, "\\%03o", b);
      aus += oktal;
    } else {
      aus.push_back(z);
    }
  }
  aus.push_back(')');
  return aus;
}

std::string pdf_titel(std::string_view text) {
  const auto zeichen = utf8::dekodieren(text);
  const std::u32string u = zeichen ? *zeichen : std::u32string(U"?");
  bool einfach = true;
  for (const char32_t z : u) einfach = einfach && z >= 0x20 && z <= 0x7E;
  if (einfach) return pdf_textstring(utf8::kodieren(u));
  std::string aus = "<FEFF";
  auto einheit = [&](unsigned wert) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", wert);
    aus += hex;
  };
  for (const char32_t z : u) {
    if (z > 0xFFFF) {
      const char32_t v = z - 0x10000;
      einheit(0xD800 + (v >> 10));
      einheit(0xDC00 + (v & 0x3FF));
    } else {
      einheit(z);
    }
  }
  aus.push_back('>');
  return aus;
}

std::string winansi(std::string_view text) {
  std::string aus;
  const std::u32string u = utf8::dekodieren(utf8::ersetzend(text)).value_or(U"");
  for (const char32_t z : u) {
    if (z >= 0x20 && z <= 0x7E) {
      aus.push_back(static_cast<char>(z));
    } else if (z == 0xB0 || z == 0xB7 || z == 0xC4 || z == 0xD6 || z == 0xD7 || z == 0xDC ||
               z == 0xDF || z == 0xE4 || z == 0xF6 || z == 0xFC) {
      aus.push_back(static_cast<char>(static_cast<unsigned char>(z)));
    } else if (z == 0x2013) {
      aus.push_back(static_cast<char>(0x96));
    } else if (z == 0x2014) {
      aus.push_back(static_cast<char>(0x97));
    } else {
      aus.push_back('?');
    }
  }
  return aus;
}

double textbreite(std::string_view text, double groesse) {
  long summe = 0;
  for (const char z : winansi(text)) summe += breite_von(static_cast<unsigned char>(z));
  return groesse * static_cast<double>(summe) / 1000.0;
}

PdfPuffer::PdfPuffer() : bytes_("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") {}

void PdfPuffer::objekt(std::size_t nummer, std::string_view koerper) {
  if (versaetze_.size() < nummer) versaetze_.resize(nummer, 0);
  versaetze_[nummer - 1] = bytes_.size();
  bytes_ += std::to_string(nummer) + " 0 obj\n";
  bytes_ += koerper;
  bytes_ += "\nendobj\n";
}

void PdfPuffer::abschliessen(std::size_t wurzel, std::size_t info) {
  const std::size_t xref = bytes_.size();
  bytes_ += "xref\n0 " + std::to_string(versaetze_.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t v : versaetze_) {
    char zeile[32];
    std::snprintf(zeile, sizeof zeile, "%010zu 00000 n \n", v);
    bytes_ += zeile;
  }
  bytes_ += "trailer\n<< /Size " + std::to_string(versaetze_.size() + 1) + " /Root " +
            std::to_string(wurzel) + " 0 R";
  if (info != 0) bytes_ += " /Info " + std::to_string(info) + " 0 R";
  bytes_ += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

std::string pdf_strom(std::string_view inhalt) {
  std::string s = "<<  /Length " + std::to_string(inhalt.size()) + " >>\nstream\n";
  s += inhalt;
  s += "\nendstream";
  return s;
}

std::string pdf_dokument(const std::vector<PdfSeite>& seiten, std::string_view titel,
                         const std::optional<PdfBild>& logo) {
  // 1 catalog, 2 pages, 3 font, 4 info, 5 logo, then a page and its content per page.
  PdfPuffer pdf;
  std::string kinder;
  for (std::size_t i = 0; i < seiten.size(); ++i) {
    if (i > 0) kinder += " ";
    kinder += std::to_string(6 + 2 * i) + " 0 R";
  }
  pdf.objekt(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.objekt(2, "<< /Type /Pages /Kids [" + kinder + "] /Count " + std::to_string(seiten.size()) +
                    " >>");
  pdf.objekt(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  pdf.objekt(4, "<< /Producer (Quorva Suite) /Title " + pdf_titel(titel) + " >>");
  std::string ressourcen = "<< /Font << /F1 3 0 R >>";
  if (logo) {
    std::string kopf = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(logo->breite) +
                       " /Height " + std::to_string(logo->hoehe) +
                       " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
                       std::to_string(logo->rgb.size()) + " >>\nstream\n";
    pdf.objekt(5, kopf + logo->rgb + "\nendstream");
    ressourcen += " /XObject << /Logo 5 0 R >>";
  } else {
    pdf.objekt(5, "null");
  }
  ressourcen += " >>";
  for (std::size_t i = 0; i < seiten.size(); ++i) {
    const PdfSeite& s = seiten[i];
    pdf.objekt(6 + 2 * i, "<< /Type /Page /Parent 2 0 R /MediaBox " +
                              pdf_rechteck(0, 0, s.breite, s.hoehe) + " /Resources " + ressourcen +
                              " /Contents " + std::to_string(7 + 2 * i) + " 0 R >>");
    pdf.objekt(7 + 2 * i, pdf_strom(s.inhalt));
  }
  pdf.abschliessen(1, 4);
  return std::move(pdf.bytes());
}

}  // namespace quorva::druckhelfer
