#pragma once
// A PostScript document of raster pages, written as it is made: each page sets its own sheet
// size and holds one image, compressed and ASCII-armoured, streamed band by band.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "drucker/bildpacker.hpp"
#include "drucker/spooler.hpp"

namespace quorva::druckhelfer {

// Takes the next piece of the document.
using Textsenke = std::function<Ergebnis<void>(std::string_view)>;

// Base-85 of the bytes in groups of four ("z" for four zero bytes), lines of at most 80
// characters; `ende` adds the final group and the end marker "~>".
class Ascii85 {
 public:
  void schreiben(std::string_view bytes, std::string& aus);
  void ende(std::string& aus);

 private:
  char* gruppe_schreiben(std::uint32_t gruppe, char* aus);
  char* zeichen(char z, char* aus);
  std::uint32_t gruppe_ = 0;
  int anzahl_ = 0;
  int spalte_ = 0;
};

class Postscript {
 public:
  Postscript(Textsenke senke, bool farbig);

  Ergebnis<void> kopf(const std::string& titel);
  // A page on a sheet of that size in points.
  Ergebnis<void> seite_beginnen(double breite_pt, double hoehe_pt);
  // The page's raster, its position relative to the sheet's top-left corner.
  Ergebnis<void> bild(const Seitenbild& bild, double pixel_x, double pixel_y,
                      const Bandquelle& quelle);
  Ergebnis<void> seite_beenden();
  Ergebnis<void> ende();

 private:
  Ergebnis<void> senden(std::string& puffer, bool alles);

  Textsenke senke_;
  bool farbig_;
  // Made with the first image, kept for the document's further pages.
  std::unique_ptr<Bildpacker> packer_;
  int seiten_ = 0;
  double bogenhoehe_ = 0;
};

// A PostScript string literal of the text's bytes.
std::string ps_text(std::string_view text);

}  // namespace quorva::druckhelfer
