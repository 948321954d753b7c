/*
 * Maps each kind of error to its word and exit code, and builds error values whose text has passed
 * through the cleaning function. Cleaning works on decoded characters, not bytes, and encodes them
 * again at the end.
 */
#include "antwort/fehler.hpp"

#include <cstddef>

#include "antwort/zeichen.hpp"
#include "gemeinsam/utf8.hpp"

namespace quorva::druckhelfer {

std::string_view grund(Fehlerart art) {
  switch (art) {
    case Fehlerart::argumente: return "argumente";
    case Fehlerart::kein_drucker: return "kein_drucker";
    case Fehlerart::datei: return "datei";
    case Fehlerart::kein_pdf: return "kein_pdf";
    case Fehlerart::zu_gross: return "zu_gross";
    case Fehlerart::pdfium: return "pdfium";
    case Fehlerart::druck: return "druck";
    case Fehlerart::zeitlimit: return "zeitlimit";
    case Fehlerart::intern: return "intern";
  }
  // Reached only by a value outside the enumeration.
  return "intern";
}

// argumente (0) gives 2 and intern (8) gives 10; inserting a kind in the middle shifts the codes
// after it.
int exitcode(Fehlerart art) { return static_cast<int>(art) + 2; }

Fehler fehler_aus_text(Fehlerart art, std::string_view text) {
  return Fehler{art, meldung_bereinigen(text)};
}

std::string meldung_bereinigen(std::string_view text) {
  constexpr std::size_t hoechstens = 300;
  std::u32string zeichen;
  zeichen.reserve(text.size());
  bool trenner = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t z = utf8::lesen(text, pos).value_or(U'\uFFFD');
    if (ist_leerraum(z) || ist_kontrollzeichen(z)) {
      trenner = true;
      continue;
    }
    // The space is written only once a visible character follows, so " a\n\tb " becomes "a b".
    if (trenner && !zeichen.empty()) zeichen.push_back(U' ');
    trenner = false;
    zeichen.push_back(z);
  }
  if (zeichen.size() > hoechstens) {
    zeichen.resize(hoechstens - 1);
    zeichen.push_back(U'\u2026');
  }
  return utf8::kodieren(zeichen);
}

}  // namespace quorva::druckhelfer
