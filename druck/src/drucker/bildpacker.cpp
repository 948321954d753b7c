#include "drucker/bildpacker.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <immintrin.h>
#include <cstring>
#include <system_error>

#include "antwort/fehler.hpp"

namespace quorva::druckhelfer {

namespace {

// The fastest level: a page is mostly white, and more effort only costs time.
constexpr int STUFE = 1;
constexpr unsigned HOECHSTENS_HELFER = 7;
// Room beyond deflateBound for the sync flush that closes a piece.
constexpr std::size_t FLUSH_RESERVE = 1024;
// Rows shorter than this are never a block of their own: the block would outweigh the row.
constexpr std::size_t MIN_WEISSE_ZEILE = 256;

Fehler zlib_fehler(int code) {
  return fehler_aus_text(Fehlerart::druck,
                         "deflate fehlgeschlagen (zlib-Fehler " + std::to_string(code) + ")");
}

}  // namespace

struct Bildpacker::Stueck {
  const std::uint8_t* daten = nullptr;
  std::size_t abstand = 0;
  std::int32_t zeilen = 0;
  std::uint64_t band = 0;
  bool letztes = false;
  Zustand zustand = Zustand::frei;
  std::unique_ptr<unsigned char[]> aus;
  std::size_t laenge = 0;
  std::size_t roh = 0;
  unsigned long adler = 1;
  int fehler = Z_OK;
};

struct Bildpacker::Helfer {
  z_stream z{};
  bool bereit = false;
  std::unique_ptr<std::uint8_t[]> zeilen;
  std::size_t groesse = 0;
  ~Helfer() {
    if (bereit) deflateEnd(&z);
  }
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
  for (std::int32_t r = 0; r < zeilen; ++r) {
    const std::uint8_t* p = band + zeilenabstand * static_cast<std::size_t>(r);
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

// Deflates the bytes on their own, closed by a sync flush: a piece that can stand anywhere in
// the stream. Z_OK, or the zlib error.
int flush_packen(z_stream& z, const std::uint8_t* ein, std::size_t n, unsigned char* aus,
                 std::size_t platz, std::size_t& geschrieben) {
  deflateReset(&z);
  z.next_in = const_cast<std::uint8_t*>(ein);
  z.avail_in = static_cast<uInt>(n);
  z.next_out = aus;
  z.avail_out = static_cast<uInt>(platz);
  const int c = deflate(&z, Z_SYNC_FLUSH);
  geschrieben = platz - z.avail_out;
  if (c == Z_OK && z.avail_in == 0 && z.avail_out > 0) return Z_OK;
  return c == Z_OK ? Z_BUF_ERROR : c;
}

bool zeilen_weiss(const std::uint8_t* band, std::size_t zeilenabstand, std::int32_t zeilen,
                  std::int32_t breite) {
  // Two pixels a word; the fourth byte of a pixel is unused and may hold anything.
  constexpr std::uint64_t FARBE = 0x00FFFFFF00FFFFFFULL;
  for (std::int32_t r = 0; r < zeilen; ++r) {
    const std::uint8_t* p = band + zeilenabstand * static_cast<std::size_t>(r);
    std::uint64_t alle = ~std::uint64_t{0};
    std::int32_t s = 0;
    for (; s + 2 <= breite; s += 2, p += 8) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      alle &= w;
    }
    if (s < breite) {
      std::uint32_t w;
      std::memcpy(&w, p, sizeof w);
      alle &= 0xFFFFFFFF00000000ULL | w;
    }
    if ((alle & FARBE) != FARBE) return false;
  }
  return true;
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
  for (unsigned i = 0; i <= n; ++i) {
    auto h = std::make_unique<Helfer>();
    // A raw deflate: the zlib header and checksum are written around the pieces here.
    h->bereit = deflateInit2(&h->z, STUFE, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    helfer_.push_back(std::move(h));
  }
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

Ergebnis<void> Bildpacker::beginnen(std::int32_t breite, bool farbig, Packsenke senke) {
  abbrechen();
  for (const auto& h : helfer_) {
    if (!h->bereit) return fehlschlag(zlib_fehler(Z_MEM_ERROR));
  }
  breite_ = std::max(breite, 1);
  kanaele_ = farbig ? 3 : 1;
  const std::size_t zeile = static_cast<std::size_t>(breite_) * kanaele_;
  zeilen_je_stueck_ = static_cast<std::int32_t>(
      std::clamp<std::size_t>(stueck_bytes_ / zeile, 1, std::size_t{1} << 20));
  const std::size_t roh = zeile * static_cast<std::size_t>(zeilen_je_stueck_);
  // Untouched pages of these buffers take no memory; a white page touches little of them.
  for (auto& h : helfer_) {
    if (h->groesse < roh) {
      h->zeilen = std::make_unique_for_overwrite<std::uint8_t[]>(roh);
      h->groesse = roh;
    }
  }
  // A white row and a whole piece of white rows, packed once for the page's width: pages are
  // mostly white, and such rows then cost only the look at them.
  if (weisse_zeile_roh_ != zeile) {
    if (auto r = weiss_packen(zeile, weisse_zeile_); !r) return r;
    weisse_zeile_roh_ = zeile;
  }
  if (weiss_roh_ != roh) {
    if (auto r = weiss_packen(roh, weiss_); !r) return r;
    weiss_adler_ = libdeflate_adler32(1, helfer_.front()->zeilen.get(), roh);
    weiss_roh_ = roh;
  }
  // A piece's rows may alternate between white and ink: each white row is its own block and
  // each run of ink rows its own flushed stream.
  const std::size_t kapazitaet =
      static_cast<std::size_t>(deflateBound(&helfer_.front()->z, static_cast<uLong>(roh))) +
      static_cast<std::size_t>(zeilen_je_stueck_) * (weisse_zeile_.size() + 32) + FLUSH_RESERVE;
  if (kapazitaet_ < kapazitaet) {
    for (Stueck& st : ring_) st.aus = std::make_unique_for_overwrite<unsigned char[]>(kapazitaet);
    kapazitaet_ = kapazitaet;
  }
  senke_ = std::move(senke);
  adler_ = adler32(0L, nullptr, 0);
  // CMF: deflate with a 32 KiB window; FLG: fastest compression, header check bits.
  static constexpr char KOPF[2] = {0x78, 0x01};
  return senke_(std::string_view(KOPF, sizeof KOPF));
}

Ergebnis<void> Bildpacker::weiss_packen(std::size_t roh, std::vector<unsigned char>& aus) {
  std::uint8_t* weiss = helfer_.front()->zeilen.get();
  std::memset(weiss, 0xFF, roh);
  aus.resize(static_cast<std::size_t>(deflateBound(&helfer_.front()->z, static_cast<uLong>(roh))) +
             FLUSH_RESERVE);
  std::size_t laenge = 0;
  if (const int c = flush_packen(helfer_.front()->z, weiss, roh, aus.data(), aus.size(), laenge);
      c != Z_OK) {
    return fehlschlag(zlib_fehler(c));
  }
  aus.resize(laenge);
  return {};
}

Ergebnis<void> Bildpacker::band(const Band& band, std::int32_t anzahl) {
  for (std::int32_t erste = 0; erste < anzahl; erste += zeilen_je_stueck_) {
    const std::int32_t zeilen = std::min(zeilen_je_stueck_, anzahl - erste);
    if (auto r = einreihen(band.daten + band.zeilenabstand * static_cast<std::size_t>(erste),
                           band.zeilenabstand, zeilen, false);
        !r) {
      return r;
    }
  }
  const std::lock_guard l(m_);
  ++baender_;
  return {};
}

Ergebnis<void> Bildpacker::einreihen(const std::uint8_t* daten, std::size_t abstand,
                                     std::int32_t zeilen, bool letztes) {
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
    s.band = baender_;
    s.letztes = letztes;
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
    if (s.fehler != Z_OK) return fehlschlag(zlib_fehler(s.fehler));
    adler_ = adler32_combine(adler_, s.adler, static_cast<z_off_t>(s.roh));
    auto r = senke_(std::string_view(reinterpret_cast<const char*>(s.aus.get()), s.laenge));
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
  if (auto r = einreihen(nullptr, 0, 0, true); !r) return r;
  if (auto r = ausgeben(true); !r) return r;
  const char pruefsumme[4] = {static_cast<char>(adler_ >> 24), static_cast<char>(adler_ >> 16),
                              static_cast<char>(adler_ >> 8), static_cast<char>(adler_)};
  return senke_(std::string_view(pruefsumme, sizeof pruefsumme));
}

void Bildpacker::abbrechen() {
  std::unique_lock l(m_);
  mithelfen(l, [&] {
    for (std::uint64_t i = ausgegeben_; i < eingereiht_; ++i) {
      const Zustand z = ring_[i % ring_.size()].zustand;
      if (z == Zustand::wartend || z == Zustand::in_arbeit) return false;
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
      s.zustand = Zustand::fertig;
      fertig_.notify_all();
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
    s.zustand = Zustand::fertig;
    fertig_.notify_all();
  }
}

void Bildpacker::packen(Helfer& helfer, Stueck& s) const {
  const std::size_t zeile = static_cast<std::size_t>(breite_) * kanaele_;
  const std::size_t roh = static_cast<std::size_t>(s.zeilen) * zeile;
  s.roh = roh;
  s.laenge = 0;
  s.fehler = Z_OK;
  if (s.letztes) {
    // The final block, empty.
    z_stream& z = helfer.z;
    deflateReset(&z);
    z.next_in = nullptr;
    z.avail_in = 0;
    z.next_out = s.aus.get();
    z.avail_out = static_cast<uInt>(kapazitaet_);
    const int c = deflate(&z, Z_FINISH);
    s.fehler = c == Z_STREAM_END ? Z_OK : (c == Z_OK ? Z_BUF_ERROR : c);
    s.laenge = kapazitaet_ - z.avail_out;
    s.adler = 1;
    return;
  }
  if (roh == weiss_roh_ && zeilen_weiss(s.daten, s.abstand, s.zeilen, breite_)) {
    std::memcpy(s.aus.get(), weiss_.data(), weiss_.size());
    s.laenge = weiss_.size();
    s.adler = weiss_adler_;
    return;
  }
  std::uint8_t* bild = helfer.zeilen.get();
  auto schreiben = [&](const std::uint8_t* ein, std::size_t n) {
    std::size_t geschrieben = 0;
    const int c =
        flush_packen(helfer.z, ein, n, s.aus.get() + s.laenge, kapazitaet_ - s.laenge, geschrieben);
    s.laenge += geschrieben;
    if (c != Z_OK) s.fehler = c;
  };
  // Rows too short for a block of their own go with their neighbours.
  const bool zeilenweise = zeile >= MIN_WEISSE_ZEILE;
  auto weiss = [&](std::int32_t zeile_nr) {
    return zeilenweise &&
           zeilen_weiss(s.daten + s.abstand * static_cast<std::size_t>(zeile_nr), s.abstand, 1, breite_);
  };
  std::int32_t r = 0;
  bool r_weiss = s.zeilen > 0 && weiss(0);
  while (r < s.zeilen && s.fehler == Z_OK) {
    if (r_weiss) {
      std::memset(bild + zeile * static_cast<std::size_t>(r), 0xFF, zeile);
      std::memcpy(s.aus.get() + s.laenge, weisse_zeile_.data(), weisse_zeile_.size());
      s.laenge += weisse_zeile_.size();
      ++r;
      r_weiss = r < s.zeilen && weiss(r);
      continue;
    }
    std::int32_t ende = r;
    do {
      zeilen_wandeln(s.daten + s.abstand * static_cast<std::size_t>(ende), s.abstand, 1, breite_,
                     kanaele_ == 3, bild + zeile * static_cast<std::size_t>(ende));
      ++ende;
      r_weiss = ende < s.zeilen && weiss(ende);
    } while (ende < s.zeilen && !r_weiss);
    schreiben(bild + zeile * static_cast<std::size_t>(r), zeile * static_cast<std::size_t>(ende - r));
    r = ende;
  }
  // libdeflate's checksum: the same value as zlib's, many times faster.
  s.adler = libdeflate_adler32(1, bild, roh);
}

}  // namespace quorva::druckhelfer
