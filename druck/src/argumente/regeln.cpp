/*
 * Turns command-line texts into usable values or German messages. The name, path and title checks
 * decode UTF-8 first and work on characters, while the format and the number of copies are
 * compared as plain bytes. druckername_regel returns bare message text, whereas the path, copies
 * and title checks wrap theirs as argument errors. Nothing is kept between calls.
 */
#include "argumente/regeln.hpp"

#include "antwort/zeichen.hpp"
#include "gemeinsam/utf8.hpp"

namespace quorva::druckhelfer {

namespace {

Fehler argumentfehler(std::string_view text) { return fehler_aus_text(Fehlerart::argumente, text); }

// Undecodable UTF-8 comes out empty, just like an empty text: datei_pruefen then refuses it, and
// titel_pruefen falls back to the standard title.
std::u32string zeichen_von(std::string_view text) {
  return utf8::dekodieren(text).value_or(std::u32string{});
}

// The network form: two backslashes, a server, one backslash, a printer, no further backslash.
bool netzwerkform(std::u32string_view name) {
  if (name.size() < 2 || name[0] != U'\\' || name[1] != U'\\') return false;
  const std::u32string_view rest = name.substr(2);
  // For \\srv\hp the rest is srv\hp and the split falls at index 3; for \\srv\a\b the printer part
  // a\b still holds a backslash and fails.
  const auto trenner = rest.find(U'\\');
  if (trenner == std::u32string_view::npos) return false;
  const std::u32string_view server = rest.substr(0, trenner);
  const std::u32string_view drucker = rest.substr(trenner + 1);
  return !server.empty() && !drucker.empty() && drucker.find(U'\\') == std::u32string_view::npos;
}

}  // namespace

std::string_view format_wort(Druckformat f) {
  switch (f) {
    case Druckformat::a4: return "a4";
    case Druckformat::etikett: return "etikett";
    case Druckformat::versand: return "versand";
  }
  return "a4";
}

bool ist_steuerzeichen(char32_t z) {
  return ist_kontrollzeichen(z) || z == 0xAD || z == 0x61C || z == 0x180E ||
         (z >= 0x200B && z <= 0x200F) || (z >= 0x2028 && z <= 0x202E) ||
         (z >= 0x2060 && z <= 0x206F) || z == 0xFEFF || (z >= 0xFFF9 && z <= 0xFFFB) ||
         z == 0xFFFD;
}

std::optional<std::string> druckername_regel(std::string_view text) {
  const auto dekodiert = utf8::dekodieren(text);
  if (!dekodiert) return "Druckername enthält Steuerzeichen";
  const std::u32string_view name = *dekodiert;
  if (name.empty() || name.size() > 200) return "Druckername: 1 bis 200 Zeichen";
  for (char32_t z : name) {
    if (ist_steuerzeichen(z)) return "Druckername enthält Steuerzeichen";
  }
  // Trimming can only shorten the name, so an equal length means there was no whitespace at either
  // end.
  if (leerraum_trimmen(name).size() != name.size()) {
    return "Druckername beginnt oder endet mit Leerraum";
  }
  if (name.front() == U'-') return "Druckername beginnt mit „-“";
  if (name.find(U',') != std::u32string_view::npos) return "Druckername enthält ein Komma";
  if (name.find(U'\\') != std::u32string_view::npos && !netzwerkform(name)) {
    return "Druckername: Rückstrich nur als \\\\Server\\Drucker";
  }
  return std::nullopt;
}

std::optional<Druckformat> format_lesen(std::string_view text) {
  // Searches through format_wort, so the words stand in one place; the match is exact, and "A4" is
  // refused.
  for (Druckformat f : {Druckformat::a4, Druckformat::etikett, Druckformat::versand}) {
    if (text == format_wort(f)) return f;
  }
  return std::nullopt;
}

Ergebnis<std::string> datei_pruefen(std::string_view pfad) {
  const std::u32string zeichen = zeichen_von(pfad);
  if (zeichen.empty() || zeichen.size() > 4096) {
    return fehlschlag(argumentfehler("--datei: Pfad fehlt oder ist zu lang"));
  }
  // Tests ist_kontrollzeichen alone: the invisible marks that ist_steuerzeichen adds are not
  // looked for in a path.
  for (char32_t z : zeichen) {
    if (ist_kontrollzeichen(z)) {
      return fehlschlag(argumentfehler("--datei: Pfad enthält Steuerzeichen"));
    }
  }
  if (zeichen.front() != U'/') return fehlschlag(argumentfehler("--datei: nur absoluter Pfad"));
  return std::string(pfad);
}

Ergebnis<std::uint32_t> kopien_lesen(std::string_view text) {
  const auto ziffer = [](char c) { return c >= '0' && c <= '9'; };
  // At most two digits get through, so the sum below cannot overflow. "10" gives 1 * 10 + 0 = 10,
  // "11" fails the range check and "05" the leading-zero test.
  const bool form = (text.size() == 1 || text.size() == 2) && text[0] != '0' && ziffer(text[0]) &&
                    (text.size() == 1 || ziffer(text[1]));
  if (form) {
    std::uint32_t n = 0;
    for (char c : text) n = n * 10 + static_cast<std::uint32_t>(c - '0');
    if (n >= 1 && n <= 10) return n;
  }
  return fehlschlag(argumentfehler("--kopien: ganze Zahl von 1 bis 10"));
}

Ergebnis<std::string> titel_pruefen(std::string_view text) {
  const std::u32string zeichen = zeichen_von(text);
  // Runs before trimming, so a forbidden character at either end is refused, not cut off; the
  // length limit below counts only what trimming leaves.
  for (char32_t z : zeichen) {
    if (ist_steuerzeichen(z)) return fehlschlag(argumentfehler("Titel enthält Steuerzeichen"));
  }
  const std::u32string_view getrimmt = leerraum_trimmen(zeichen);
  if (getrimmt.size() > 100) return fehlschlag(argumentfehler("Titel: höchstens 100 Zeichen"));
  if (getrimmt.empty()) return std::string(standardtitel);
  return utf8::kodieren(getrimmt);
}

}  // namespace quorva::druckhelfer
