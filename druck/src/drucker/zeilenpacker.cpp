#include "drucker/zeilenpacker.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace quorva::druckhelfer {

namespace {

constexpr std::size_t FENSTER = 32768;
constexpr std::size_t KUERZESTE = 3;
constexpr std::size_t LAENGSTE = 258;

// A code of the fixed tables, its bits in the order they are written (least significant first).
struct Code {
  std::uint32_t bits = 0;
  std::uint32_t laenge = 0;
};

constexpr std::uint32_t umkehren(std::uint32_t wert, std::uint32_t laenge) {
  std::uint32_t r = 0;
  for (std::uint32_t i = 0; i < laenge; ++i) r |= ((wert >> i) & 1U) << (laenge - 1 - i);
  return r;
}

// The fixed literal/length code of a symbol 0 to 287.
constexpr Code symbol(std::uint32_t s) {
  if (s < 144) return {umkehren(0x30 + s, 8), 8};
  if (s < 256) return {umkehren(0x190 + s - 144, 9), 9};
  if (s < 280) return {umkehren(s - 256, 7), 7};
  return {umkehren(0xC0 + s - 280, 8), 8};
}

constexpr std::array<Code, 256> literale() {
  std::array<Code, 256> t{};
  for (std::uint32_t s = 0; s < 256; ++s) t[s] = symbol(s);
  return t;
}

// Length 3 to 258: its symbol's code followed by its extra bits, as one code.
constexpr std::array<Code, LAENGSTE + 1> laengen() {
  constexpr std::uint32_t basis[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr std::uint32_t extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  std::array<Code, LAENGSTE + 1> t{};
  for (std::uint32_t l = KUERZESTE; l <= LAENGSTE; ++l) {
    std::uint32_t i = 28;
    while (basis[i] > l) --i;
    const Code c = symbol(257 + i);
    t[l] = {c.bits | ((l - basis[i]) << c.laenge), c.laenge + extra[i]};
  }
  return t;
}

constexpr std::array<Code, 256> LITERALE = literale();
constexpr std::array<Code, LAENGSTE + 1> LAENGEN = laengen();

// Distance 1 to 32768: its five-bit code followed by its extra bits.
Code entfernung(std::uint32_t d) {
  std::uint32_t code = 0;
  std::uint32_t basis = 1;
  std::uint32_t extra = 0;
  if (d <= 4) {
    code = d - 1;
    basis = d;
  } else {
    // Codes 4 and up come in pairs per power of two: extra = log2(d - 1) - 1.
    const std::uint32_t e = 31U - static_cast<std::uint32_t>(__builtin_clz(d - 1)) - 1U;
    extra = e;
    const std::uint32_t halb = (d - 1) >> e;  // 2 or 3
    code = 2 * e + 2 + (halb - 2);
    basis = (halb << e) + 1;
  }
  return {umkehren(code, 5) | ((d - basis) << 5), 5 + extra};
}

class Bitschreiber {
 public:
  explicit Bitschreiber(unsigned char* aus) : aus_(aus) {}
  void schreiben(std::uint64_t bits, std::uint32_t laenge) {
    puffer_ |= bits << anzahl_;
    anzahl_ += laenge;
    if (anzahl_ >= 32) {
      const auto wort = static_cast<std::uint32_t>(puffer_);
      std::memcpy(aus_, &wort, 4);
      aus_ += 4;
      puffer_ >>= 32;
      anzahl_ -= 32;
    }
  }
  // Pads to a byte boundary with zero bits and returns the end.
  unsigned char* beenden() {
    while (anzahl_ > 0) {
      *aus_++ = static_cast<unsigned char>(puffer_);
      puffer_ >>= 8;
      anzahl_ = anzahl_ >= 8 ? anzahl_ - 8 : 0;
    }
    return aus_;
  }

 private:
  unsigned char* aus_;
  std::uint64_t puffer_ = 0;
  std::uint32_t anzahl_ = 0;
};

// How many bytes from p on equal those d bytes before, at most `hoechstens`.
std::size_t gleich(const std::uint8_t* p, std::size_t d, std::size_t hoechstens) {
  const std::uint8_t* const vorher = p - d;
  std::size_t n = 0;
  while (n + 16 <= hoechstens) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vorher + n));
    const auto ungleich =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))) ^ 0xFFFFU;
    if (ungleich != 0) return n + static_cast<std::size_t>(__builtin_ctz(ungleich));
    n += 16;
  }
  while (n < hoechstens && p[n] == vorher[n]) ++n;
  return n;
}

bool drei_gleich(const std::uint8_t* p, std::size_t d) {
  const std::uint8_t* const vorher = p - d;
  return p[0] == vorher[0] && p[1] == vorher[1] && p[2] == vorher[2];
}

// SIMD_FENSTER positions from p on as bits: where three bytes begin that equal those `d`
// bytes before. p - d and the 32 bytes from p on must lie inside the rows.
constexpr std::size_t SIMD_FENSTER = 30;

std::uint32_t anfaenge(const std::uint8_t* p, std::size_t d) {
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - d));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 - d));
  const auto e = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a0, b0))) |
                 (static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a1, b1))) << 16);
  return e & (e >> 1) & (e >> 2) & ((1U << SIMD_FENSTER) - 1);
}

}  // namespace

std::size_t zeilen_packen_platz(std::size_t bytes) { return bytes + bytes / 8 + 64; }

std::size_t zeilen_packen(const std::uint8_t* bild, std::size_t zeile, std::size_t zeilen,
                          std::size_t pixel, unsigned char* aus) {
  Bitschreiber b(aus);
  b.schreiben(0b010, 3);  // not final, fixed codes
  const std::size_t gesamt = zeile * zeilen;
  const bool oben_moeglich = zeile <= FENSTER && zeile >= KUERZESTE;
  const Code oben = oben_moeglich ? entfernung(static_cast<std::uint32_t>(zeile)) : Code{};
  const Code davor = entfernung(1);
  const Code pixel_davor = entfernung(static_cast<std::uint32_t>(pixel));
  const auto kopie = [&b](std::size_t laenge, const Code& d) {
    const Code& l = LAENGEN[laenge];
    b.schreiben(l.bits | (std::uint64_t{d.bits} << l.laenge), l.laenge + d.laenge);
  };
  // Copies of n bytes (at least three), at most 258 each, none shorter than three.
  const auto kopien = [&kopie](std::size_t n, const Code& d) {
    while (n > 0) {
      std::size_t l = std::min(n, LAENGSTE);
      if (n != l && n - l < KUERZESTE) l = n - KUERZESTE;
      kopie(l, d);
      n -= l;
    }
  };
  const auto literal = [&b](std::uint8_t byte) {
    const Code& c = LITERALE[byte];
    b.schreiben(c.bits, c.laenge);
  };
  // The longest of the candidates whose first three bytes agree, followed as far as they go;
  // ties go to the byte before, then the pixel before.
  const auto folgen = [&](std::size_t i, bool byte, bool pix, bool zeile_oben) {
    const std::size_t rest = std::min(gesamt - i, LAENGSTE);
    std::pair<std::size_t, const Code*> best{0, nullptr};
    const auto pruefen = [&](bool kandidat, std::size_t d, const Code& code) {
      if (!kandidat || best.first >= rest) return;
      const std::size_t n = gleich(bild + i, d, rest);
      if (n > best.first) best = {n, &code};
    };
    pruefen(byte, 1, davor);
    pruefen(pix, pixel, pixel_davor);
    pruefen(zeile_oben, zeile, oben);
    return best;
  };
  std::size_t i = 0;
  std::size_t naechste_zeile = 0;
  while (i < gesamt) {
    if (i >= naechste_zeile) {
      // Rows equal to the one above (most of a page: white) are copies of it as a whole; of
      // the byte before where that row is one colour, which is the shorter code.
      if (i == naechste_zeile && oben_moeglich && i >= zeile) {
        std::size_t n = 0;
        while (i + n < gesamt && std::memcmp(bild + i + n, bild + i + n - zeile, zeile) == 0) {
          n += zeile;
        }
        if (n > 0) {
          const std::uint8_t* voriges = bild + i - zeile;
          const bool einfarbig = std::memcmp(voriges, voriges + 1, zeile - 1) == 0;
          kopien(n, einfarbig ? davor : oben);
          i += n;
          naechste_zeile = i;
          continue;
        }
      }
      naechste_zeile = (i / zeile + 1) * zeile;
    }
    std::pair<std::size_t, const Code*> treffer{0, nullptr};
    if (i >= zeile && i + 32 <= gesamt) {
      // The literals before the next possible copy, found 30 positions at a time.
      const std::uint8_t* p = bild + i;
      const std::uint32_t a1 = anfaenge(p, 1);
      const std::uint32_t ap = pixel > 1 ? anfaenge(p, pixel) : 0;
      const std::uint32_t ao = oben_moeglich ? anfaenge(p, zeile) : 0;
      const std::uint32_t alle = a1 | ap | ao;
      const std::size_t literale =
          alle == 0 ? SIMD_FENSTER : static_cast<std::size_t>(__builtin_ctz(alle));
      for (std::size_t k = 0; k < literale; ++k) literal(p[k]);
      i += literale;
      if (alle == 0) continue;
      const std::uint32_t bit = 1U << literale;
      treffer = folgen(i, (a1 & bit) != 0, (ap & bit) != 0, (ao & bit) != 0);
    } else if (i >= 1 && gesamt - i >= KUERZESTE) {
      // Near the edges of the rows: one position at a time.
      const std::uint8_t* p = bild + i;
      treffer = folgen(i, drei_gleich(p, 1), pixel > 1 && i >= pixel && drei_gleich(p, pixel),
                       oben_moeglich && i >= zeile && drei_gleich(p, zeile));
    }
    if (treffer.first >= KUERZESTE) {
      kopie(treffer.first, *treffer.second);
      i += treffer.first;
    } else {
      literal(bild[i]);
      ++i;
    }
  }
  b.schreiben(0, 7);  // end of block
  b.schreiben(0, 3);  // an empty stored block, not final: to the byte boundary ...
  unsigned char* ende = b.beenden();
  static constexpr unsigned char LEER[4] = {0x00, 0x00, 0xFF, 0xFF};  // ... length 0
  std::memcpy(ende, LEER, sizeof LEER);
  return static_cast<std::size_t>(ende + sizeof LEER - aus);
}

}  // namespace quorva::druckhelfer
