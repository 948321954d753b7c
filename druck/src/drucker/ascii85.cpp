/*
 * Turns bytes into base-85 text, taking each four bytes as one number, first byte highest. Bytes
 * short of a group wait in `gruppe_` and `anzahl_`, and `spalte_` keeps the place in the line, so
 * both carry over between calls until `ende` writes the remainder and resets them.
 */
#include "drucker/ascii85.hpp"

#include <bit>
#include <cstring>

namespace quorva::druckhelfer {

namespace {

constexpr int ZEILENLAENGE = 80;

}  // namespace

// The extra group covers bytes held over from an earlier call: 12 bytes give 4 * 5 * 81 / 80 + 2 =
// 22.
std::size_t Ascii85::platz(std::size_t bytes) {
  // Five characters a group, a line feed every 80 characters and one to end a line.
  return (bytes / 4 + 1) * 5 * (ZEILENLAENGE + 1) / ZEILENLAENGE + 2;
}

char* Ascii85::zeichen(char z, char* aus) {
  *aus++ = z;
  if (++spalte_ == ZEILENLAENGE) {
    *aus++ = '\n';
    spalte_ = 0;
  }
  return aus;
}

char* Ascii85::gruppe_schreiben(std::uint32_t gruppe, char* aus) {
  if (gruppe == 0) return zeichen('z', aus);
  // Two halves of the digits at once: the first two from gruppe / 85³, the last three from
  // the remainder.
  constexpr std::uint32_t HOCH3 = 85U * 85U * 85U;
  // For 0x4D616E20, `oben` is 2113 and `unten` 584691, giving the digits 24, 73, 80, 78, 61.
  const std::uint32_t oben = gruppe / HOCH3;
  const std::uint32_t unten = gruppe - oben * HOCH3;
  const std::uint32_t u1 = unten / 85;
  const std::uint32_t u2 = u1 / 85;
  char z[5] = {static_cast<char>('!' + oben / 85), static_cast<char>('!' + oben % 85),
               static_cast<char>('!' + u2), static_cast<char>('!' + (u1 - u2 * 85)),
               static_cast<char>('!' + (unten - u1 * 85))};
  // A group that would reach column 80 goes character by character, since it needs a line feed:
  // from column 74 it is copied whole, from 75 not.
  if (spalte_ + 5 < ZEILENLAENGE) {
    std::memcpy(aus, z, sizeof z);
    spalte_ += 5;
    return aus + 5;
  }
  for (const char c : z) aus = zeichen(c, aus);
  return aus;
}

char* Ascii85::schreiben(std::string_view bytes, char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const e = b + bytes.size();
  while (anzahl_ != 0 && b != e) {
    gruppe_ = (gruppe_ << 8) | *b++;
    if (++anzahl_ == 4) {
      p = gruppe_schreiben(gruppe_, p);
      gruppe_ = 0;
      anzahl_ = 0;
    }
  }
  // Here either no group is pending or no input is left, so order is kept.
  for (; e - b >= 4; b += 4) {
    std::uint32_t g;
    std::memcpy(&g, b, sizeof g);
    if constexpr (std::endian::native == std::endian::little) g = __builtin_bswap32(g);
    p = gruppe_schreiben(g, p);
  }
  for (; b != e; ++b) {
    gruppe_ = (gruppe_ << 8) | *b;
    ++anzahl_;
  }
  return p;
}

void Ascii85::schreiben(std::string_view bytes, std::string& aus) {
  const std::size_t alt = aus.size();
  aus.resize(alt + platz(bytes.size()));
  char* p = schreiben(bytes, aus.data() + alt);
  aus.resize(static_cast<std::size_t>(p - aus.data()));
}

char* Ascii85::zeile_beenden(char* aus) {
  if (spalte_ == 0) return aus;
  *aus++ = '\n';
  spalte_ = 0;
  return aus;
}

void Ascii85::ende(std::string& aus) {
  char text[16];
  char* p = text;
  if (anzahl_ > 0) {
    const int n = anzahl_;
    // The missing low bytes count as zero, and n bytes give n + 1 characters. Zeros are not
    // shortened to "z" here, which would decode to four bytes.
    std::uint32_t rest = gruppe_ << (8 * (4 - n));
    char z[5];
    for (int i = 4; i >= 0; --i) {
      z[i] = static_cast<char>('!' + rest % 85);
      rest /= 85;
    }
    for (int i = 0; i <= n; ++i) p = zeichen(z[i], p);
  }
  aus.append(text, static_cast<std::size_t>(p - text));
  aus += "~>\n";
  gruppe_ = 0;
  anzahl_ = 0;
  spalte_ = 0;
}

}  // namespace quorva::druckhelfer
