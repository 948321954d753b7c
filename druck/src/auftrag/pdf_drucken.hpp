#pragma once
// The print job: a PDF printed at true size on a named printer, paper chosen per page size,
// each page rendered at the device's resolution, in one spool document.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "antwort/fehler.hpp"
#include "drucker/spooler.hpp"
#include "pdfium/pdfium.hpp"

namespace quorva::druckhelfer {

inline constexpr int HOECHSTE_SEITENZAHL = 10000;
inline constexpr double KLEINSTE_SEITE_MM = 5.0;
inline constexpr double GROESSTE_SEITE_MM = 3276.7;

// Nothing while the job may go on; `zeitlimit` once its deadline has passed.
using Fristpruefung = std::function<Ergebnis<void>()>;

// The print answer (pages of the document, hints), or the first error. A job that fails after
// its spool document was started is cancelled in the spooler.
Ergebnis<std::string> pdf_drucken(const PdfiumFunktionen& pdfium, Spooler& spooler,
                                  const std::string& drucker, std::span<const unsigned char> pdf,
                                  std::uint32_t kopien, const std::string& titel,
                                  const Fristpruefung& frist_pruefen);

}  // namespace quorva::druckhelfer
