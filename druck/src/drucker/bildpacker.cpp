#include "drucker/bildpacker.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <immintrin.h>
#include <cstring>
#include <string>
#include <system_error>

#include "drucker/ascii85.hpp"
#include "drucker/zeilenpacker.hpp"

namespace quorva::druckhelfer {

namespace {

constexpr unsigned HOECHSTENS_HELFER = 3;
// An empty stored block after a byte boundary: it adds five bytes and nothing to the image, so
// up to three of them bring a piece to whole groups of four bytes.
constexpr unsigned char LEERER_BLOCK[5] = {0x00, 0x00, 0x00, 0xFF, 0xFF};
// CMF: deflate with a 32 KiB window; FLG: fastest compression, header check bits; then two
// empty stored blocks, so that the pieces' text begins at a whole group.
constexpr unsigned char KOPF[12] = {0x78, 0x01, 0x00, 0x00, 0x00, 0xFF,
                                    0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF};
// The final block, empty: final, fixed codes, the end-of-block code.
constexpr unsigned char SCHLUSSBLOCK[2] = {0x03, 0x00};

// Pads deflated bytes that end on a byte boundary to a whole number of groups of four; there
// must be room for three empty blocks.
std::size_t auffuellen(unsigned char* gepackt, std::size_t laenge) {
  while (laenge % 4 != 0) {
    std::memcpy(gepackt + laenge, LEERER_BLOCK, sizeof LEERER_BLOCK);
    laenge += sizeof LEERER_BLOCK;
  }
  return laenge;
}

std::string_view als_text(const unsigned char* bytes, std::size_t n) {
  return {reinterpret_cast<const char*>(bytes), n};
}

}  // namespace

struct Bildpacker::Stueck {
  const std::uint8_t* daten = nullptr;
  std::size_t abstand = 0;
  std::int32_t zeilen = 0;
  std::uint64_t band = 0;
  Zustand zustand = Zustand::frei;
  std::unique_ptr<char[]> text;
  std::size_t laenge = 0;
  std::size_t roh = 0;
  unsigned long adler = 1;
  bool weiss_bekannt = false;  // queued as white: not looked at
  Weisse weisse = Weisse::nicht;
};

struct Bildpacker::Helfer {
  // The piece's image bytes, and their deflated bytes before they become text.
  std::unique_ptr<std::uint8_t[]> zeilen;
  std::size_t groesse = 0;
  std::unique_ptr<unsigned char[]> gepackt;
  std::size_t gepackt_groesse = 0;
};

namespace {

// Red, green, blue of four pixels by one byte shuffle; the last four bytes stored are left over.
__attribute__((target("ssse3"))) std::int32_t rgb_ssse3(const std::uint8_t*& p, std::int32_t breite,
                                                      std::uint8_t*& aus) {
  const __m128i maske = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  std::int32_t s = 0;
  // Two pixels must follow a group, so the four bytes left over stay inside the row.
  for (; s + 6 <= breite; s += 4, p += 16, aus += 12) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aus), _mm_shuffle_epi8(v, maske));
  }
  return s;
}

const bool MIT_SSSE3 = __builtin_cpu_supports("ssse3");

}  // namespace

void zeilen_wandeln(const std::uint8_t* band, std::size_t zeilenabstand, std::int32_t zeilen,
                    std::int32_t breite, bool farbig, std::uint8_t* aus) {
  const std::size_t quelle = 4 * static_cast<std::size_t>(std::max(breite, 0));
  const std::size_t ziel = static_cast<std::size_t>(std::max(breite, 0)) * (farbig ? 3 : 1);
  for (std::int32_t r = 0; r < zeilen; ++r) {
    const std::uint8_t* p = band + zeilenabstand * static_cast<std::size_t>(r);
    // A row like the one before (white space, most of a page) is a copy of its bytes.
    if (r > 0 && std::memcmp(p, p - zeilenabstand, quelle) == 0) {
      std::memcpy(aus, aus - ziel, ziel);
      aus += ziel;
      continue;
    }
    if (farbig) {
      std::int32_t s = MIT_SSSE3 ? rgb_ssse3(p, breite, aus) : 0;
      for (; s < breite; ++s, p += 4) {
        *aus++ = p[2];
        *aus++ = p[1];
        *aus++ = p[0];
      }
    } else {
      for (std::int32_t s = 0; s < breite; ++s, p += 4) {
        *aus++ = static_cast<std::uint8_t>((p[2] * 77U + p[1] * 150U + p[0] * 29U) >> 8);
      }
    }
  }
}

namespace {

// With SCHREIBEN the rows' one byte a pixel go to `aus`; without, they are only looked at.
template <bool SCHREIBEN>
bool unbunt(const std::uint8_t* band, std::size_t zeilenabstand, std::int32_t zeilen,
            std::int32_t breite, std::uint8_t* aus) {
  const std::size_t ziel = static_cast<std::size_t>(std::max(breite, 0));
  const std::size_t quelle = 4 * ziel;
  // Per 32-bit pixel: blue against green and green against red, in its two low bytes.
  const __m128i paare = _mm_set1_epi32(0x0000FFFF);
  const __m128i blau = _mm_set1_epi32(0x000000FF);
  for (std::int32_t r = 0; r < zeilen; ++r) {
    const std::uint8_t* p = band + zeilenabstand * static_cast<std::size_t>(r);
    // A row like the one before was looked at already.
    if (r > 0 && std::memcmp(p, p - zeilenabstand, quelle) == 0) {
      if constexpr (SCHREIBEN) {
        std::memcpy(aus, aus - ziel, ziel);
        aus += ziel;
      }
      continue;
    }
    __m128i abweichung = _mm_setzero_si128();
    std::int32_t s = 0;
    for (; s + 16 <= breite; s += 16, p += 64) {
      __m128i v[4];
      for (int k = 0; k < 4; ++k) {
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        abweichung = _mm_or_si128(
            abweichung, _mm_and_si128(_mm_xor_si128(v[k], _mm_srli_epi32(v[k], 8)), paare));
        v[k] = _mm_and_si128(v[k], blau);
      }
      if constexpr (SCHREIBEN) {
        const __m128i bytes =
            _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aus), bytes);
        aus += 16;
      }
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(abweichung, _mm_setzero_si128())) != 0xFFFF) return false;
    for (; s < breite; ++s, p += 4) {
      if (p[0] != p[1] || p[1] != p[2]) return false;
      if constexpr (SCHREIBEN) *aus++ = p[0];
    }
  }
  return true;
}

}  // namespace

bool zeilen_unbunt_wandeln(const std::uint8_t* band, std::size_t zeilenabstand,
                           std::int32_t zeilen, std::int32_t breite, std::uint8_t* aus) {
  return unbunt<true>(band, zeilenabstand, zeilen, breite, aus);
}

bool zeilen_unbunt(const std::uint8_t* band, std::size_t zeilenabstand, std::int32_t zeilen,
                   std::int32_t breite) {
  return unbunt<false>(band, zeilenabstand, zeilen, breite, nullptr);
}

Weisse zeilen_weisse(const std::uint8_t* band, std::size_t zeilenabstand, std::int32_t zeilen,
                     std::int32_t breite) {
  const std::size_t bytes = 4 * static_cast<std::size_t>(std::max(breite, 0));
  const __m128i eins = _mm_set1_epi32(-1);
  // The fourth byte of a pixel is unused and may hold anything for the colours.
  const __m128i unbenutzt = _mm_set1_epi32(static_cast<int>(0xFF000000U));
  __m128i ganz = eins;  // the bytes of all rows so far, combined
  for (std::int32_t r = 0; r < zeilen; ++r) {
    const std::uint8_t* p = band + zeilenabstand * static_cast<std::size_t>(r);
    __m128i a[4] = {eins, eins, eins, eins};
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
      for (int k = 0; k < 4; ++k) {
        a[k] = _mm_and_si128(a[k], _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k)));
      }
    }
    for (; i + 16 <= bytes; i += 16) {
      a[0] = _mm_and_si128(a[0], _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    }
    // Fewer than four pixels are left.
    std::uint32_t rest = ~std::uint32_t{0};
    for (; i < bytes; i += 4) {
      std::uint32_t w;
      std::memcpy(&w, p + i, sizeof w);
      rest &= w;
    }
    const __m128i zeile =
        _mm_and_si128(_mm_and_si128(_mm_and_si128(a[0], a[1]), _mm_and_si128(a[2], a[3])),
                      _mm_set_epi32(-1, -1, -1, static_cast<int>(rest)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(zeile, unbenutzt), eins)) != 0xFFFF) {
      return Weisse::nicht;
    }
    ganz = _mm_and_si128(ganz, zeile);
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(ganz, eins)) == 0xFFFF ? Weisse::ganz : Weisse::farben;
}

unsigned packhelfer_anzahl() {
  const unsigned kerne = std::thread::hardware_concurrency();
  return std::clamp(kerne > 1 ? kerne - 1 : 1U, 1U, HOECHSTENS_HELFER);
}

Bildpacker::Bildpacker(unsigned helfer, std::size_t stueck_bytes)
    : stueck_bytes_(std::max<std::size_t>(stueck_bytes, 1)) {
  const unsigned n = std::max(helfer, 1U);
  // Four pieces a worker: while the sink takes the oldest, the workers still have work queued
  // on a busy machine, where a thread that is woken may wait a while for a core.
  ring_.resize(std::size_t{4} * n);
  // The workers' and, last, the caller's own: it packs queued pieces while it waits.
  for (unsigned i = 0; i <= n; ++i) helfer_.push_back(std::make_unique<Helfer>());
  for (unsigned i = 0; i < n; ++i) {
    Helfer* eigen = helfer_[i].get();
    try {
      threads_.emplace_back([this, eigen] { arbeiten(*eigen); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for; with none at all the caller packs every piece itself.
      break;
    }
  }
}

Bildpacker::~Bildpacker() {
  abbrechen();
  {
    const std::lock_guard l(m_);
    schluss_ = true;
  }
  arbeit_.notify_all();
  for (auto& t : threads_) t.join();
}

Ergebnis<void> Bildpacker::beginnen(std::int32_t breite, Bildform form, Packsenke senke) {
  abbrechen();
  breite_ = std::max(breite, 1);
  form_ = form;
  kanaele_ = form == Bildform::farbe ? 3 : 1;
  bunt_.store(false, std::memory_order_release);
  {
    const std::lock_guard l(m_);
    weisse_je_band_.clear();
  }
  const std::size_t zeile = static_cast<std::size_t>(breite_) * kanaele_;
  zeilen_je_stueck_ = static_cast<std::int32_t>(
      std::clamp<std::size_t>(stueck_bytes_ / zeile, 1, std::size_t{1} << 20));
  const std::size_t roh = zeile * static_cast<std::size_t>(zeilen_je_stueck_);
  const std::size_t kapazitaet = zeilen_packen_platz(roh) + 3 * sizeof LEERER_BLOCK;
  // Untouched pages of these buffers take no memory; a white page touches little of them.
  for (auto& h : helfer_) {
    if (h->groesse < roh) {
      h->zeilen = std::make_unique_for_overwrite<std::uint8_t[]>(roh);
      h->groesse = roh;
    }
    if (h->gepackt_groesse < kapazitaet) {
      h->gepackt = std::make_unique_for_overwrite<unsigned char[]>(kapazitaet);
      h->gepackt_groesse = kapazitaet;
    }
  }
  if (textkapazitaet_ < Ascii85::platz(kapazitaet)) {
    textkapazitaet_ = Ascii85::platz(kapazitaet);
    for (Stueck& st : ring_) st.text = std::make_unique_for_overwrite<char[]>(textkapazitaet_);
  }
  // A whole piece of white rows, packed once for the page's width: pages are mostly white, and
  // such a piece then costs only the look at it. White is the same one byte in either grey form.
  if (weiss_roh_ != roh || weiss_kanaele_ != kanaele_) {
    Helfer& h = *helfer_.front();
    std::memset(h.zeilen.get(), 0xFF, roh);
    std::size_t laenge = zeilen_packen(h.zeilen.get(), zeile,
                                       static_cast<std::size_t>(zeilen_je_stueck_), kanaele_,
                                       h.gepackt.get());
    laenge = auffuellen(h.gepackt.get(), laenge);
    weiss_text_.clear();
    Ascii85 a85;
    a85.schreiben(als_text(h.gepackt.get(), laenge), weiss_text_);
    weiss_text_ += '\n';
    weiss_adler_ = libdeflate_adler32(1, h.zeilen.get(), roh);
    weiss_roh_ = roh;
    weiss_kanaele_ = kanaele_;
  }
  senke_ = std::move(senke);
  adler_ = 1;
  std::string kopf;
  Ascii85 a85;
  a85.schreiben(als_text(KOPF, sizeof KOPF), kopf);
  kopf += '\n';
  return senke_(kopf);
}

Ergebnis<void> Bildpacker::band(const Band& band, std::int32_t anzahl, bool weiss) {
  {
    const std::lock_guard l(m_);
    weisse_je_band_.push_back(Weisse::ganz);
  }
  for (std::int32_t erste = 0; erste < anzahl; erste += zeilen_je_stueck_) {
    const std::int32_t zeilen = std::min(zeilen_je_stueck_, anzahl - erste);
    if (auto r = einreihen(band.daten + band.zeilenabstand * static_cast<std::size_t>(erste),
                           band.zeilenabstand, zeilen, weiss);
        !r) {
      return r;
    }
  }
  const std::lock_guard l(m_);
  ++baender_;
  return {};
}

Ergebnis<void> Bildpacker::einreihen(const std::uint8_t* daten, std::size_t abstand,
                                     std::int32_t zeilen, bool weiss) {
  if (eingereiht_ - ausgegeben_ == ring_.size()) {
    // The ring is full: the oldest piece must reach the sink first.
    {
      std::unique_lock l(m_);
      const Stueck& aeltestes = ring_[ausgegeben_ % ring_.size()];
      mithelfen(l, [&] { return aeltestes.zustand == Zustand::fertig; });
    }
    if (auto r = ausgeben(false); !r) return r;
  }
  {
    const std::lock_guard l(m_);
    Stueck& s = ring_[eingereiht_ % ring_.size()];
    s.daten = daten;
    s.abstand = abstand;
    s.zeilen = zeilen;
    s.weiss_bekannt = weiss;
    s.band = baender_;
    s.zustand = Zustand::wartend;
    ++eingereiht_;
  }
  arbeit_.notify_one();
  return ausgeben(false);
}

void Bildpacker::gelesen_abwarten(std::size_t offen) {
  std::unique_lock l(m_);
  if (baender_ <= offen) return;
  const std::uint64_t grenze = baender_ - offen;  // bands below this number must be read
  mithelfen(l, [&] {
    for (std::uint64_t i = ausgegeben_; i < eingereiht_; ++i) {
      const Stueck& s = ring_[i % ring_.size()];
      if (s.band < grenze && (s.zustand == Zustand::wartend || s.zustand == Zustand::in_arbeit)) {
        return false;
      }
    }
    return true;
  });
}

Ergebnis<void> Bildpacker::ausgeben(bool warten) {
  while (ausgegeben_ < eingereiht_) {
    Stueck& s = ring_[ausgegeben_ % ring_.size()];
    {
      std::unique_lock l(m_);
      if (warten) {
        mithelfen(l, [&] { return s.zustand == Zustand::fertig; });
      } else if (s.zustand != Zustand::fertig) {
        return {};
      }
    }
    adler_ = adler32_combine(adler_, s.adler, static_cast<z_off_t>(s.roh));
    auto r = senke_(std::string_view(s.text.get(), s.laenge));
    {
      const std::lock_guard l(m_);
      s.zustand = Zustand::frei;
      ++ausgegeben_;
    }
    if (!r) return r;
  }
  return {};
}

Ergebnis<void> Bildpacker::ende() {
  if (auto r = ausgeben(true); !r) return r;
  // The final block and the checksum; all text before ends at a whole group.
  unsigned char schluss[sizeof SCHLUSSBLOCK + 4];
  std::memcpy(schluss, SCHLUSSBLOCK, sizeof SCHLUSSBLOCK);
  for (std::size_t i = 0; i < 4; ++i) {
    schluss[sizeof SCHLUSSBLOCK + i] = static_cast<unsigned char>(adler_ >> (24 - 8 * i));
  }
  std::string text;
  Ascii85 a85;
  a85.schreiben(als_text(schluss, sizeof schluss), text);
  a85.ende(text);
  return senke_(text);
}

std::vector<bool> Bildpacker::weisse_baender() {
  const std::lock_guard l(m_);
  std::vector<bool> weiss(weisse_je_band_.size());
  for (std::size_t i = 0; i < weiss.size(); ++i) weiss[i] = weisse_je_band_[i] != Weisse::nicht;
  return weiss;
}

bool Bildpacker::ganz_weiss(std::uint64_t nummer) {
  const std::lock_guard l(m_);
  return nummer < weisse_je_band_.size() && weisse_je_band_[nummer] == Weisse::ganz;
}

void Bildpacker::abbrechen() {
  std::unique_lock l(m_);
  mithelfen(l, [&] {
    for (std::uint64_t i = ausgegeben_; i < eingereiht_; ++i) {
      if (ring_[i % ring_.size()].zustand != Zustand::fertig) return false;
    }
    return true;
  });
  for (Stueck& s : ring_) s.zustand = Zustand::frei;
  eingereiht_ = verteilt_ = ausgegeben_ = 0;
  baender_ = 0;
}

template <class Bedingung>
void Bildpacker::mithelfen(std::unique_lock<std::mutex>& l, Bedingung erfuellt) {
  // Waiting for a woken worker to get a core can take long on a busy machine; the caller packs
  // what is queued itself instead, and sleeps only while the last pieces are in work.
  while (!erfuellt()) {
    if (verteilt_ < eingereiht_) {
      Stueck& s = ring_[verteilt_ % ring_.size()];
      ++verteilt_;
      s.zustand = Zustand::in_arbeit;
      l.unlock();
      packen(*helfer_.back(), s);
      l.lock();
      fertig_melden(s);
    } else {
      fertig_.wait(l);
    }
  }
}

void Bildpacker::arbeiten(Helfer& helfer) {
  std::unique_lock l(m_);
  for (;;) {
    arbeit_.wait(l, [&] { return schluss_ || verteilt_ < eingereiht_; });
    if (verteilt_ == eingereiht_) return;  // only at the end, with nothing queued
    Stueck& s = ring_[verteilt_ % ring_.size()];
    ++verteilt_;
    s.zustand = Zustand::in_arbeit;
    l.unlock();
    packen(helfer, s);
    l.lock();
    fertig_melden(s);
  }
}

void Bildpacker::weisse_merken(const Stueck& s) {
  if (s.band < weisse_je_band_.size()) {
    weisse_je_band_[s.band] = std::min(weisse_je_band_[s.band], s.weisse);
  }
}

void Bildpacker::fertig_melden(Stueck& s) {
  weisse_merken(s);
  s.zustand = Zustand::fertig;
  fertig_.notify_all();
}

void Bildpacker::gelesen_melden(Stueck& s) {
  {
    const std::lock_guard l(m_);
    weisse_merken(s);
    s.zustand = Zustand::gelesen;
  }
  fertig_.notify_all();
}

void Bildpacker::packen(Helfer& helfer, Stueck& s) {
  const std::size_t zeile = static_cast<std::size_t>(breite_) * kanaele_;
  const std::size_t roh = static_cast<std::size_t>(s.zeilen) * zeile;
  s.roh = roh;
  // Rows queued as white count as white in their colours only: nothing looked at them.
  s.weisse = s.weiss_bekannt ? Weisse::farben : zeilen_weisse(s.daten, s.abstand, s.zeilen, breite_);
  if (s.weisse != Weisse::nicht && roh == weiss_roh_) {
    std::memcpy(s.text.get(), weiss_text_.data(), weiss_text_.size());
    s.laenge = weiss_text_.size();
    s.adler = weiss_adler_;
    return;
  }
  // The rows first, so that the band is free while they are packed.
  std::uint8_t* bild = helfer.zeilen.get();
  if (form_ != Bildform::unbunt) {
    zeilen_wandeln(s.daten, s.abstand, s.zeilen, breite_, form_ == Bildform::farbe, bild);
  } else if (bunt_.load(std::memory_order_acquire) ||
             !zeilen_unbunt_wandeln(s.daten, s.abstand, s.zeilen, breite_, bild)) {
    // The stream will be dropped: nothing of it needs packing.
    bunt_.store(true, std::memory_order_release);
    gelesen_melden(s);
    s.laenge = 0;
    s.adler = 1;
    return;
  }
  gelesen_melden(s);

  std::size_t laenge = zeilen_packen(bild, zeile, static_cast<std::size_t>(s.zeilen), kanaele_,
                                     helfer.gepackt.get());
  laenge = auffuellen(helfer.gepackt.get(), laenge);
  Ascii85 a85;
  char* ende = a85.schreiben(als_text(helfer.gepackt.get(), laenge), s.text.get());
  ende = a85.zeile_beenden(ende);
  s.laenge = static_cast<std::size_t>(ende - s.text.get());
  // libdeflate's checksum: the same value as zlib's, many times faster.
  s.adler = libdeflate_adler32(1, bild, roh);
}

}  // namespace quorva::druckhelfer
