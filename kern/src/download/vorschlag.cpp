/*
 * Cleans a suggested file name and derives the default extension from it. dateiname_bereinigen
 * cuts off the directory part, trims, replaces unwanted characters one by one and then shortens by
 * bytes. vorschlag_bilden puts in ERSATZNAME if nothing remains and reads the extension from the
 * final name. The order matters: shortening needs well-formed UTF-8, which the replacement step
 * establishes.
 */
#include "download/vorschlag.hpp"

#include <unicode/uchar.h>

#include "gemeinsam/utf8.hpp"

namespace quorva::download {

namespace {

bool ersetzen(char32_t z) {
  if (z < 0x20 || (z >= 0x7F && z <= 0x9F)) return true;  // C0, DEL, C1
  if (z == 0x200E || z == 0x200F || (z >= 0x202A && z <= 0x202E) || (z >= 0x2066 && z <= 0x2069)) {
    return true;  // direction marks, embeddings, overrides and isolates
  }
  return z == 0x2028 || z == 0x2029;
}

bool buchstabe_oder_ziffer(char32_t z) {
  const auto c = static_cast<UChar32>(z);
  if (u_isUAlphabetic(c)) return true;
  const auto typ = u_charType(c);
  return typ == U_DECIMAL_DIGIT_NUMBER || typ == U_LETTER_NUMBER || typ == U_OTHER_NUMBER;
}

// Trims the trim set and dots at both ends.
std::string_view rand_weg(std::string_view text) {
  // One pass is not enough, since removing dots can expose white space: " . a" is " a" after the
  // first pass and "a" after the second.
  for (;;) {
    const auto vorher = text.size();
    text = utf8::trimmen(text);
    while (!text.empty() && text.front() == '.') text.remove_prefix(1);
    while (!text.empty() && text.back() == '.') text.remove_suffix(1);
    if (text.size() == vorher) return text;
  }
}

// The longest prefix of well-formed text with at most n bytes.
std::string_view kuerzen(std::string_view text, std::size_t n) {
  if (text.size() <= n) return text;
  // text[ende] is the first byte dropped; if it continues a character, the cut moves back to that
  // character's start. "aé" with n = 2 gives "a".
  std::size_t ende = n;
  while (ende > 0 && (static_cast<unsigned char>(text[ende]) & 0xC0) == 0x80) --ende;
  return text.substr(0, ende);
}

}  // namespace

std::string dateiname_bereinigen(std::string_view vorgeschlagen) {
  const auto trenner = vorgeschlagen.find_last_of("/\\");
  if (trenner != std::string_view::npos) vorgeschlagen.remove_prefix(trenner + 1);
  vorgeschlagen = rand_weg(vorgeschlagen);

  std::string sauber;
  std::size_t pos = 0;
  while (pos < vorgeschlagen.size()) {
    const std::size_t anfang = pos;
    const auto zeichen = utf8::lesen(vorgeschlagen, pos);
    if (!zeichen || ersetzen(*zeichen)) {
      sauber.push_back('_');
    } else {
      sauber.append(vorgeschlagen.substr(anfang, pos - anfang));
    }
  }
  std::string name(rand_weg(sauber));
  if (name.size() <= MAX_NAME_BYTES) return name;

  const auto endung = endung_finden(name);
  if (endung && endung->size() + 1 < MAX_NAME_BYTES / 2) {
    // A 300-byte name ending in ".pdf" keeps 251 bytes of its stem, 255 bytes in all. The stem is
    // trimmed again because the cut may leave a space or a dot at its end.
    const auto stamm = std::string_view(name).substr(0, name.size() - endung->size() - 1);
    return std::string(rand_weg(kuerzen(stamm, MAX_NAME_BYTES - endung->size() - 1))) + "." + *endung;
  }
  // An extension of 126 bytes or more is not kept whole but cut with the rest.
  return std::string(rand_weg(kuerzen(name, MAX_NAME_BYTES)));
}

std::optional<std::string> endung_finden(std::string_view dateiname) {
  const auto punkt = dateiname.rfind('.');
  if (punkt == std::string_view::npos || punkt == 0 || punkt + 1 == dateiname.size()) {
    return std::nullopt;
  }
  const auto teil = dateiname.substr(punkt + 1);
  std::size_t pos = 0;
  while (pos < teil.size()) {
    const auto zeichen = utf8::lesen(teil, pos);
    if (!zeichen || !buchstabe_oder_ziffer(*zeichen)) return std::nullopt;
  }
  return std::string(teil);
}

Speichervorschlag vorschlag_bilden(std::optional<std::filesystem::path> ordner,
                                   std::string_view vorgeschlagen) {
  Speichervorschlag v;
  v.dateiname = dateiname_bereinigen(vorgeschlagen);
  if (v.dateiname.empty()) v.dateiname = std::string(ERSATZNAME);
  v.endung = endung_finden(v.dateiname);
  // An empty path counts as no folder, so users of the proposal need to test only the optional.
  if (ordner && !ordner->empty()) v.ordner = std::move(ordner);
  return v;
}

}  // namespace quorva::download
