// Fuzzes the command line: arguments split at NUL bytes. Every outcome must be a well-formed
// answer: plain printable ASCII, one line, and a cleaned message of at most 300 characters.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "antwort/antwort.hpp"
#include "argumente/befehl.hpp"
#include "gemeinsam/utf8.hpp"

using namespace quorva::druckhelfer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string eingabe(reinterpret_cast<const char*>(daten), groesse);
  std::vector<std::string> argumente;
  std::size_t anfang = 0;
  while (anfang <= eingabe.size() && !eingabe.empty()) {
    const auto ende = eingabe.find('\0', anfang);
    argumente.push_back(eingabe.substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang));
    if (ende == std::string::npos) break;
    anfang = ende + 1;
  }
  const auto befehl = befehl_lesen(argumente);
  if (befehl) return 0;
  const Fehler& f = befehl.fehler();
  if (f.art != Fehlerart::argumente) std::abort();
  if (!quorva::utf8::gueltig(f.text) || quorva::utf8::laenge(f.text) > 300) std::abort();
  if (meldung_bereinigen(f.text) != f.text) std::abort();
  for (char c : fehler_json(f)) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) std::abort();
  }
  // Titles and names pass through the writer as well.
  for (const auto& a : argumente) {
    for (char c : fehler_json(fehler_aus_text(Fehlerart::druck, a))) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) std::abort();
    }
  }
  return 0;
}
