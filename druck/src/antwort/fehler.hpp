#pragma once
// The one error value of the print helper: its kind, which fixes the exit code, and a cleaned
// German message.

#include <array>
#include <string>
#include <string_view>

#include "gemeinsam/ergebnis.hpp"

namespace quorva::druckhelfer {

// In this order; the exit code of a kind is its index plus 2.
enum class Fehlerart {
  argumente,
  kein_drucker,
  datei,
  kein_pdf,
  zu_gross,
  pdfium,
  druck,
  zeitlimit,
  intern,
};

inline constexpr std::array<Fehlerart, 9> FEHLERARTEN = {
    Fehlerart::argumente, Fehlerart::kein_drucker, Fehlerart::datei,
    Fehlerart::kein_pdf,  Fehlerart::zu_gross,     Fehlerart::pdfium,
    Fehlerart::druck,     Fehlerart::zeitlimit,    Fehlerart::intern};

// The kind's name as the answer's `grund`.
std::string_view grund(Fehlerart art);
int exitcode(Fehlerart art);

struct Fehler {
  Fehlerart art = Fehlerart::intern;
  std::string text;  // always cleaned by meldung_bereinigen
};

template <class T>
using Ergebnis = quorva::Ergebnis<T, Fehler>;

// The text of a fault of the helper itself.
inline constexpr std::string_view INTERN_TEXT = "interner Fehler im Druckhelfer";

// Makes a Fehler; the text is cleaned whatever its source.
Fehler fehler_aus_text(Fehlerart art, std::string_view text);

// Runs of white space and control characters become one space (dropped at the start and the
// end); more than 300 characters become the first 299 and "…". Invalid UTF-8 bytes become U+FFFD.
std::string meldung_bereinigen(std::string_view text);

}  // namespace quorva::druckhelfer
