#pragma once
// A PostScript document of raster pages, written as it is made: each page sets its own sheet
// size and holds one image, compressed and ASCII-armoured, streamed band by band.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drucker/ascii85.hpp"
#include "drucker/bildpacker.hpp"
#include "drucker/spooler.hpp"

namespace quorva::druckhelfer {

// Takes the next piece of the document.
using Textsenke = std::function<Ergebnis<void>(std::string_view)>;

class Postscript {
 public:
  // `packhelfer` threads pack the images (see Bildpacker).
  Postscript(Textsenke senke, bool farbig, unsigned packhelfer = packhelfer_anzahl());

  Ergebnis<void> kopf(const std::string& titel);
  // A page on a sheet of that size in points.
  Ergebnis<void> seite_beginnen(double breite_pt, double hoehe_pt);
  // The sheet of a page begun by another Postscript, for the images that follow here: their
  // text is that page's.
  void bogenhoehe_setzen(double hoehe_pt) { bogenhoehe_ = hoehe_pt; }
  // The page's raster, its position relative to the sheet's top-left corner.
  Ergebnis<void> bild(const Seitenbild& bild, double pixel_x, double pixel_y,
                      const Bandquelle& quelle);
  Ergebnis<void> seite_beenden();
  Ergebnis<void> ende();

 private:
  Ergebnis<void> senden(std::string& puffer, bool alles);
  // Packs the page in the form `unbunt` into `gehalten_`; false when a pixel has colour or the
  // text grows too long to hold. `erstes` is then the first band when it was the one with
  // colour and is still valid, for the RGB form to take without drawing it again.
  Ergebnis<bool> unbunt_packen(const Seitenbild& bild, const Bandquelle& quelle,
                               std::optional<Band>& erstes);

  Textsenke senke_;
  bool farbig_;
  unsigned packhelfer_;
  // Made with the first image, kept for the document's further pages.
  std::unique_ptr<Bildpacker> packer_;
  // The text of a page without colour, held until the page is known to have none.
  std::string gehalten_;
  // A row of white pixels, for the bands that were white when a page was drawn before.
  std::vector<std::uint8_t> weisses_band_;
  int seiten_ = 0;
  double bogenhoehe_ = 0;
};

// A PostScript string literal of the text's bytes.
std::string ps_text(std::string_view text);

}  // namespace quorva::druckhelfer
