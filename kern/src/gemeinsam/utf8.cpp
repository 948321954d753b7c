#include "gemeinsam/utf8.hpp"

namespace quorva::utf8 {

std::optional<char32_t> lesen(std::string_view text, std::size_t& pos) {
  // The decoder of the Encoding Standard: a lead byte fixes how many continuation bytes follow
  // and their range (which refuses overlong forms, surrogates and values past U+10FFFF). On an
  // error, the lead byte and the fitting continuation bytes seen so far are consumed: each
  // maximal ill-formed subpart counts as one error.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = b(pos++);
  if (b0 < 0x80) return b0;
  std::size_t noch;
  char32_t wert;
  unsigned char unten = 0x80;
  unsigned char oben = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    noch = 1; wert = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    noch = 2; wert = b0 & 0x0F;
    if (b0 == 0xE0) unten = 0xA0;
    if (b0 == 0xED) oben = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    noch = 3; wert = b0 & 0x07;
    if (b0 == 0xF0) unten = 0x90;
    if (b0 == 0xF4) oben = 0x8F;
  } else {
    return std::nullopt;
  }
  for (; noch > 0; --noch) {
    if (pos >= text.size()) return std::nullopt;
    const unsigned char f = b(pos);
    if (f < unten || f > oben) return std::nullopt;
    unten = 0x80;
    oben = 0xBF;
    wert = (wert << 6) | (f & 0x3F);
    ++pos;
  }
  return wert;
}

std::string ersetzend(std::string_view text) {
  std::string aus;
  aus.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) anhaengen(aus, lesen(text, pos).value_or(U'\uFFFD'));
  return aus;
}

bool gueltig(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!lesen(text, pos)) return false;
  }
  return true;
}

std::optional<std::u32string> dekodieren(std::string_view text) {
  std::u32string aus;
  aus.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto z = lesen(text, pos);
    if (!z) return std::nullopt;
    aus.push_back(*z);
  }
  return aus;
}

void anhaengen(std::string& ziel, char32_t z) {
  if (z < 0x80) {
    ziel.push_back(static_cast<char>(z));
  } else if (z < 0x800) {
    ziel.push_back(static_cast<char>(0xC0 | (z >> 6)));
    ziel.push_back(static_cast<char>(0x80 | (z & 0x3F)));
  } else if (z < 0x10000) {
    ziel.push_back(static_cast<char>(0xE0 | (z >> 12)));
    ziel.push_back(static_cast<char>(0x80 | ((z >> 6) & 0x3F)));
    ziel.push_back(static_cast<char>(0x80 | (z & 0x3F)));
  } else {
    ziel.push_back(static_cast<char>(0xF0 | (z >> 18)));
    ziel.push_back(static_cast<char>(0x80 | ((z >> 12) & 0x3F)));
    ziel.push_back(static_cast<char>(0x80 | ((z >> 6) & 0x3F)));
    ziel.push_back(static_cast<char>(0x80 | (z & 0x3F)));
  }
}

std::string kodieren(std::u32string_view text) {
  std::string aus;
  aus.reserve(text.size());
  for (char32_t z : text) anhaengen(aus, z);
  return aus;
}

std::size_t laenge(std::string_view text) {
  std::size_t pos = 0;
  std::size_t n = 0;
  while (pos < text.size()) {
    (void)lesen(text, pos);
    ++n;
  }
  return n;
}

bool im_trimmsatz(char32_t z) {
  return (z >= 0x09 && z <= 0x0D) || z == 0x20 || z == 0xA0 || z == 0x1680 ||
         (z >= 0x2000 && z <= 0x200A) || z == 0x2028 || z == 0x2029 || z == 0x202F ||
         z == 0x205F || z == 0x3000 || z == 0xFEFF;
}

std::string_view trimmen(std::string_view text) {
  std::size_t anfang = 0;
  while (anfang < text.size()) {
    std::size_t pos = anfang;
    auto z = lesen(text, pos);
    if (!z || !im_trimmsatz(*z)) break;
    anfang = pos;
  }
  std::size_t ende = text.size();
  while (ende > anfang) {
    // Step back to the start of the last character.
    std::size_t start = ende - 1;
    while (start > anfang && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
           ende - start < 4) {
      --start;
    }
    std::size_t pos = start;
    auto z = lesen(text, pos);
    if (!z || pos != ende || !im_trimmsatz(*z)) break;
    ende = start;
  }
  return text.substr(anfang, ende - anfang);
}

}  // namespace quorva::utf8
