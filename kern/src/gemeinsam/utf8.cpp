#include "gemeinsam/utf8.hpp"

namespace quorva::utf8 {

std::optional<char32_t> lesen(std::string_view text, std::size_t& pos) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = b(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t n;
  char32_t wert;
  char32_t minimum;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2; wert = b0 & 0x1F; minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3; wert = b0 & 0x0F; minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4; wert = b0 & 0x07; minimum = 0x10000;
  } else {
    ++pos;
    return std::nullopt;
  }
  if (pos + n > text.size()) {
    ++pos;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < n; ++i) {
    const unsigned char f = b(pos + i);
    if ((f & 0xC0) != 0x80) {
      ++pos;
      return std::nullopt;
    }
    wert = (wert << 6) | (f & 0x3F);
  }
  if (wert < minimum || wert > 0x10FFFF || (wert >= 0xD800 && wert <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += n;
  return wert;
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
