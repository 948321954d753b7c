#include "drucker/zeilenpacker.hpp"

#include <array>
#include <cstring>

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
  while (n + 8 <= hoechstens) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, p + n, 8);
    std::memcpy(&b, vorher + n, 8);
    if (a != b) return n + static_cast<std::size_t>(__builtin_ctzll(a ^ b)) / 8;
    n += 8;
  }
  while (n < hoechstens && p[n] == vorher[n]) ++n;
  return n;
}

bool drei_gleich(const std::uint8_t* p, std::size_t d) {
  const std::uint8_t* const vorher = p - d;
  return p[0] == vorher[0] && p[1] == vorher[1] && p[2] == vorher[2];
}

}  // namespace

std::size_t zeilen_packen_platz(std::size_t bytes) { return bytes + bytes / 8 + 64; }

std::size_t zeilen_packen(const std::uint8_t* bild, std::size_t zeile, std::size_t zeilen,
                          std::size_t pixel, unsigned char* aus) {
  Bitschreiber b(aus);
  b.schreiben(0b010, 3);  // not final, fixed codes
  const std::size_t gesamt = zeile * zeilen;
  const bool oben_moeglich = zeile <= FENSTER;
  const Code oben = oben_moeglich ? entfernung(static_cast<std::uint32_t>(zeile)) : Code{};
  const Code davor = entfernung(1);
  const Code pixel_davor = entfernung(static_cast<std::uint32_t>(pixel));
  std::size_t i = 0;
  while (i < gesamt) {
    const std::size_t rest = std::min(gesamt - i, LAENGSTE);
    std::size_t laenge = 0;
    const Code* d = nullptr;
    if (i >= 1 && rest >= KUERZESTE) {
      const std::uint8_t* p = bild + i;
      // Only a candidate whose first three bytes agree is followed further.
      if (drei_gleich(p, 1)) {
        laenge = gleich(p, 1, rest);
        d = &davor;
      }
      if (laenge < rest && pixel > 1 && i >= pixel && drei_gleich(p, pixel)) {
        const std::size_t n = gleich(p, pixel, rest);
        if (n > laenge) {
          laenge = n;
          d = &pixel_davor;
        }
      }
      if (laenge < rest && oben_moeglich && i >= zeile && drei_gleich(p, zeile)) {
        const std::size_t n = gleich(p, zeile, rest);
        if (n > laenge) {
          laenge = n;
          d = &oben;
        }
      }
    }
    if (laenge >= KUERZESTE) {
      const Code& l = LAENGEN[laenge];
      b.schreiben(l.bits, l.laenge);
      b.schreiben(d->bits, d->laenge);
      i += laenge;
    } else {
      const Code& c = LITERALE[bild[i]];
      b.schreiben(c.bits, c.laenge);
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
