#include "drucker/ascii85.hpp"

#include <cstring>

namespace quorva::druckhelfer {

namespace {

constexpr int ZEILENLAENGE = 80;

}  // namespace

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
  char z[5];
  for (int i = 4; i >= 0; --i) {
    z[i] = static_cast<char>('!' + gruppe % 85);
    gruppe /= 85;
  }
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
  for (; e - b >= 4; b += 4) {
    const std::uint32_t g = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                            (std::uint32_t{b[2]} << 8) | b[3];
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
