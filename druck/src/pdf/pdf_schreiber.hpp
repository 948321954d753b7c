#pragma once
// A small PDF writer: number and string forms, objects with their offsets, the cross-reference
// table, Helvetica text metrics, and documents of simple pages.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorva::druckhelfer {

// Four decimals at most, no trailing zeros or point; "-0" is "0".
std::string pdf_zahl(double wert);

// "[a b c d]".
std::string pdf_rechteck(double a, double b, double c, double d);

// A literal string "(...)" of the bytes: "(", ")" and "\" escaped, other bytes outside
// 0x20..0x7E as three octal digits.
std::string pdf_textstring(std::string_view bytes);

// A text string of UTF-8 text: literal when it is printable ASCII, else "<FEFF...>" in UTF-16.
std::string pdf_titel(std::string_view text);

// Each character of the UTF-8 text as one byte of WinAnsi; what it lacks becomes "?".
std::string winansi(std::string_view text);

// The width in points of the text in Helvetica at that size.
double textbreite(std::string_view text, double groesse);

// A document being written: the bytes and, per object number from 1, its offset.
class PdfPuffer {
 public:
  PdfPuffer();  // with the header

  std::string& bytes() { return bytes_; }
  // "<n> 0 obj\n<body>\nendobj\n", its offset recorded.
  void objekt(std::size_t nummer, std::string_view koerper);
  // Cross-reference table and trailer; `info` 0 when there is none.
  void abschliessen(std::size_t wurzel, std::size_t info);

 private:
  std::string bytes_;
  std::vector<std::size_t> versaetze_;
};

// "<<  /Length n >>\nstream\n<inhalt>\nendstream".
std::string pdf_strom(std::string_view inhalt);

// A page of a simple document: size in points and its content stream, which may use the font
// /F1 (Helvetica, WinAnsi) and, when the document has one, the image /Logo.
struct PdfSeite {
  double breite = 0;
  double hoehe = 0;
  std::string inhalt;
};

// An RGB image, 3 bytes a pixel, rows from the top.
struct PdfBild {
  int breite = 0;
  int hoehe = 0;
  std::string rgb;
};

std::string pdf_dokument(const std::vector<PdfSeite>& seiten, std::string_view titel,
                         const std::optional<PdfBild>& logo = std::nullopt);

}  // namespace quorva::druckhelfer
