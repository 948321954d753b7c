/*
 * Turns the host text of a URL into its serialised form, or none. Brackets lead to the IPv6
 * parser, an opaque host is checked and escaped byte by byte, and other input is percent-decoded
 * and passed through domain_zu_ascii. Only then is the last label tested for a number, which sends
 * the name to the IPv4 parser or returns it as a domain. That order matters, since decoding and
 * mapping can produce digits and dots that the raw text did not show. Calls share just the two ICU
 * handles, opened on first use.
 */
#include "url/host.hpp"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gemeinsam/utf8.hpp"
#include "url/kodierung.hpp"
#include "url/url.hpp"

namespace quorva::url {

using kodierung::ascii_hex;
using kodierung::ascii_ziffer;

namespace {

// '%' is absent here, so an opaque host keeps the escapes it already contains; the domain check
// adds it.
bool verbotener_host_punkt(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Runs on text that was already percent-decoded once: "a%2541" arrives as "a%41" and is refused
// for its '%' instead of being decoded again.
bool verbotener_domain_punkt(unsigned char c) {
  return verbotener_host_punkt(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// ---- IDNA through ICU ----------------------------------------------------------------------

struct IdnaSchliessen {
  void operator()(UIDNA* u) const { uidna_close(u); }
};

// Both handles are opened on the first call and kept until the program ends, so the caller borrows
// the pointer and must not close it. It is null when ICU could not open the instance, and stays
// null for later calls.
const UIDNA* idna(bool streng) {
  static const auto erzeugen = [](bool std3) {
    UErrorCode fehler = U_ZERO_ERROR;
    std::uint32_t optionen = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                             UIDNA_NONTRANSITIONAL_TO_UNICODE;
    if (std3) optionen |= UIDNA_USE_STD3_RULES;
    UIDNA* u = uidna_openUTS46(optionen, &fehler);
    return std::unique_ptr<UIDNA, IdnaSchliessen>(U_SUCCESS(fehler) ? u : nullptr);
  };
  static const std::unique_ptr<UIDNA, IdnaSchliessen> locker = erzeugen(false);
  static const std::unique_ptr<UIDNA, IdnaSchliessen> strikt = erzeugen(true);
  return streng ? strikt.get() : locker.get();
}

// Where the UTS #46 mapping table of Unicode 16 differs from older ICU releases: some fillers
// and format characters became "ignored", capitals that used to be disallowed map to their
// small letters, and five CJK compatibility ideographs map to their unified forms. Applied
// before ICU; a newer ICU maps these characters alike, so the step never changes its answer.
std::optional<char32_t> neuere_zuordnung(char32_t c, bool& ignoriert) {
  ignoriert = false;
  switch (c) {
    case 0x115F: case 0x1160: case 0x17B4: case 0x17B5: case 0x180E: case 0x3164: case 0xFFA0:
      ignoriert = true;
      return std::nullopt;
    case 0x04C0: return 0x04CF;
    // The offset keeps a letter's place in its block: 0x10C7 becomes 0x2D27 and 0x10CD becomes
    // 0x2D2D.
    case 0x10C7: case 0x10CD: return c - 0x10A0 + 0x2D00;
    case 0x1E9E: return 0x00DF;
    case 0x2132: return 0x214E;
    case 0x2183: return 0x2184;
    case 0x2F868: return 0x36FC;
    case 0x2F874: return 0x5F53;
    case 0x2F91F: return 0x243AB;
    case 0x2F95F: return 0x7AEE;
    case 0x2F9BF: return 0x45D7;
    default: break;
  }
  if ((c >= 0x206A && c <= 0x206F) || (c >= 0x1D173 && c <= 0x1D17A)) {
    ignoriert = true;
    return std::nullopt;
  }
  if (c >= 0x10A0 && c <= 0x10C5) return c - 0x10A0 + 0x2D00;
  return std::nullopt;
}

// Works on whole code points and copies unmapped ones byte for byte. The caller repairs the UTF-8
// beforehand.
std::string neuere_zuordnung(std::string_view domain) {
  std::string aus;
  aus.reserve(domain.size());
  std::size_t pos = 0;
  while (pos < domain.size()) {
    const std::size_t anfang = pos;
    const auto z = utf8::lesen(domain, pos);
    bool ignoriert = false;
    const auto neu = z ? neuere_zuordnung(*z, ignoriert) : std::nullopt;
    // Must come before the test of neu: an ignored character also has no mapping, and would
    // otherwise be copied.
    if (ignoriert) continue;
    if (neu) {
      utf8::anhaengen(aus, *neu);
    } else {
      aus.append(domain.substr(anfang, pos - anfang));
    }
  }
  return aus;
}

// Unicode ToASCII; none when it records an error that the given mode does not ignore.
std::optional<std::string> uts46_nach_ascii(std::string_view domain, bool streng) {
  const UIDNA* u = idna(streng);
  // ICU takes lengths as int32_t. At this limit the buffer of four times the size plus 64 is
  // 536870972 bytes, which still fits.
  if (u == nullptr || domain.size() > 0x7FFFFFF) return std::nullopt;
  std::string aus(domain.size() * 4 + 64, '\0');
  for (int versuch = 0; versuch < 2; ++versuch) {
    UErrorCode fehler = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t n = uidna_nameToASCII_UTF8(u, domain.data(), static_cast<int32_t>(domain.size()),
                                             aus.data(), static_cast<int32_t>(aus.size()), &info, &fehler);
    // On overflow ICU returns the length it needs, so the second attempt gets exactly that plus a
    // terminator. A second overflow counts as a failure below.
    if (fehler == U_BUFFER_OVERFLOW_ERROR && versuch == 0) {
      aus.assign(static_cast<std::size_t>(n) + 1, '\0');
      continue;
    }
    if (U_FAILURE(fehler)) return std::nullopt;
    // Faults in the name itself are reported in info.errors while the error code still says
    // success, so both have to be checked.
    std::uint32_t fehlerbits = info.errors;
    if (!streng) {
      // CheckHyphens and VerifyDnsLength are off outside strict mode.
      fehlerbits &= ~static_cast<std::uint32_t>(UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                                UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                                UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4);
    }
    if (fehlerbits != 0) return std::nullopt;
    aus.resize(static_cast<std::size_t>(n));
    return aus;
  }
  return std::nullopt;
}

// ---- IPv4 ----------------------------------------------------------------------------------

constexpr std::uint64_t ZU_GROSS = std::uint64_t{1} << 40;

// An IPv4 number (decimal, 0x hex, 0 octal); values beyond 2^40 saturate, they fail anyway.
std::optional<std::uint64_t> ipv4_zahl(std::string_view teil) {
  if (teil.empty()) return std::nullopt;
  unsigned basis = 10;
  if (teil.size() >= 2 && teil[0] == '0' && (teil[1] == 'x' || teil[1] == 'X')) {
    // A bare "0x" leaves no digits and reads as 0.
    teil.remove_prefix(2);
    basis = 16;
  } else if (teil.size() >= 2 && teil[0] == '0') {
    // A lone "0" is too short for this branch and stays decimal; "08" lands here and is refused,
    // because 8 is no octal digit.
    teil.remove_prefix(1);
    basis = 8;
  }
  std::uint64_t wert = 0;
  for (char c : teil) {
    unsigned ziffer;
    if (basis == 16 && ascii_hex(c)) {
      ziffer = ascii_ziffer(c) ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(kodierung::klein(c) - 'a' + 10);
    } else if (basis == 10 && ascii_ziffer(c)) {
      ziffer = static_cast<unsigned>(c - '0');
    } else if (basis == 8 && c >= '0' && c <= '7') {
      ziffer = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    wert = wert * basis + ziffer;
    // Clamping at each digit keeps wert * basis + ziffer within 64 bits however long the number
    // is. 2^40 lies above the largest limit ipv4_parsen tests, 2^32.
    if (wert > ZU_GROSS) wert = ZU_GROSS;
  }
  return wert;
}

// Empty parts are kept and there is at least one part, even for empty text, so callers may use
// back() directly. The parts are views into the text.
std::vector<std::string_view> teilen(std::string_view text, char trenner) {
  std::vector<std::string_view> teile;
  std::size_t anfang = 0;
  while (true) {
    const std::size_t ende = text.find(trenner, anfang);
    if (ende == std::string_view::npos) {
      teile.push_back(text.substr(anfang));
      return teile;
    }
    teile.push_back(text.substr(anfang, ende - anfang));
    anfang = ende + 1;
  }
}

// Decides whether a domain has to be an IPv4 address, ignoring one trailing dot. "foo.0x1f" counts
// as ending in a number and is then refused by ipv4_parsen, since "foo" is none.
bool endet_mit_zahl(std::string_view domain) {
  auto teile = teilen(domain, '.');
  if (teile.back().empty()) {
    if (teile.size() == 1) return false;
    teile.pop_back();
  }
  const std::string_view letzter = teile.back();
  if (!letzter.empty()) {
    bool nur_ziffern = true;
    for (char c : letzter) nur_ziffern = nur_ziffern && ascii_ziffer(c);
    if (nur_ziffern) return true;
  }
  return ipv4_zahl(letzter).has_value();
}

std::optional<std::string> ipv4_parsen(std::string_view eingabe) {
  auto teile = teilen(eingabe, '.');
  if (teile.back().empty() && teile.size() > 1) teile.pop_back();
  if (teile.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> zahlen;
  for (std::string_view t : teile) {
    const auto z = ipv4_zahl(t);
    if (!z) return std::nullopt;
    zahlen.push_back(*z);
  }
  for (std::size_t i = 0; i + 1 < zahlen.size(); ++i) {
    if (zahlen[i] > 255) return std::nullopt;
  }
  const std::uint64_t grenze = std::uint64_t{1} << (8 * (5 - zahlen.size()));
  if (zahlen.back() >= grenze) return std::nullopt;
  std::uint64_t adresse = zahlen.back();
  for (std::size_t i = 0; i + 1 < zahlen.size(); ++i) adresse += zahlen[i] << (8 * (3 - i));
  std::string aus;
  for (int i = 3; i >= 0; --i) {
    aus += std::to_string((adresse >> (8 * i)) & 0xFF);
    if (i != 0) aus.push_back('.');
  }
  return aus;
}

// ---- IPv6 ----------------------------------------------------------------------------------

std::optional<std::string> ipv6_parsen(std::string_view e) {
  // stueck is the index of the next piece to write, and kompression the index just after "::", or
  // -1 without one. zeichen gives -1 past the end, so looking ahead needs no length test.
  std::array<std::uint16_t, 8> adresse{};
  int stueck = 0;
  int kompression = -1;
  std::size_t p = 0;
  const auto zeichen = [&](std::size_t i) -> int { return i < e.size() ? static_cast<unsigned char>(e[i]) : -1; };
  if (zeichen(p) == ':') {
    if (zeichen(p + 1) != ':') return std::nullopt;
    p += 2;
    // "::" takes up one piece of its own, here piece 0, which stays zero.
    ++stueck;
    kompression = stueck;
  }
  while (zeichen(p) != -1) {
    // Refuses a ninth piece and keeps the writes below inside the array.
    if (stueck == 8) return std::nullopt;
    // The colon after a piece was consumed with that piece, so one found here is the second of
    // "::", which may occur once.
    if (zeichen(p) == ':') {
      if (kompression != -1) return std::nullopt;
      ++p;
      ++stueck;
      kompression = stueck;
      continue;
    }
    unsigned wert = 0;
    std::size_t laenge = 0;
    while (laenge < 4 && ascii_hex(zeichen(p))) {
      const char c = static_cast<char>(zeichen(p));
      wert = wert * 16 + static_cast<unsigned>(ascii_ziffer(c) ? c - '0' : kodierung::klein(c) - 'a' + 10);
      ++p;
      ++laenge;
    }
    if (zeichen(p) == '.') {
      if (laenge == 0) return std::nullopt;
      // The digits just read as hexadecimal are the first decimal part of an embedded IPv4
      // address, so they are read again. It needs two pieces, hence no start beyond index 6.
      p -= laenge;
      if (stueck > 6) return std::nullopt;
      int gesehen = 0;
      while (zeichen(p) != -1) {
        int teil = -1;
        if (gesehen > 0) {
          // A dot is required between parts, and anything after the fourth part is refused.
          if (zeichen(p) == '.' && gesehen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!ascii_ziffer(zeichen(p))) return std::nullopt;
        while (ascii_ziffer(zeichen(p))) {
          const int zahl = zeichen(p) - '0';
          if (teil == -1) {
            teil = zahl;
          } else if (teil == 0) {
            return std::nullopt;
          } else {
            teil = teil * 10 + zahl;
          }
          if (teil > 255) return std::nullopt;
          ++p;
        }
        // Two decimal parts share one piece: 192 and 168 give 192 * 256 + 168 = 0xc0a8. The index
        // moves on after the second and the fourth part.
        adresse[stueck] = static_cast<std::uint16_t>(adresse[stueck] * 0x100 + teil);
        ++gesehen;
        if (gesehen == 2 || gesehen == 4) ++stueck;
      }
      if (gesehen != 4) return std::nullopt;
      break;
    }
    if (zeichen(p) == ':') {
      ++p;
      // A single colon at the end is refused; in "1::" the second colon follows here and is
      // handled by the next round.
      if (zeichen(p) == -1) return std::nullopt;
    } else if (zeichen(p) != -1) {
      return std::nullopt;
    }
    adresse[stueck] = static_cast<std::uint16_t>(wert);
    ++stueck;
  }
  if (kompression != -1) {
    // Moves the pieces after "::" to the end, last one first. For "1::2" the 2 sits at index 2
    // with kompression 2 and stueck 3, so one swap puts it at index 7 and a zero in its place.
    int tausch = stueck - kompression;
    stueck = 7;
    while (stueck != 0 && tausch > 0) {
      std::swap(adresse[stueck], adresse[kompression + tausch - 1]);
      --stueck;
      --tausch;
    }
  } else if (stueck != 8) {
    return std::nullopt;
  }

  // Serialise: the first longest run of two or more zero pieces is compressed.
  int beste = -1, beste_laenge = 1;
  for (int i = 0; i < 8;) {
    if (adresse[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && adresse[j] == 0) ++j;
    // The start value of 1 leaves a single zero piece written out, and the strict comparison keeps
    // the first of equal runs.
    if (j - i > beste_laenge) {
      beste = i;
      beste_laenge = j - i;
    }
    i = j;
  }
  std::string aus = "[";
  static constexpr char hex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    if (i == beste) {
      // The piece before the run has already written one colon, so only a run at the start needs
      // both. The loop's own increment then steps to the piece after the run.
      aus += (i == 0) ? "::" : ":";
      i += beste_laenge - 1;
      continue;
    }
    const unsigned w = adresse[i];
    bool begonnen = false;
    for (int s = 12; s >= 0; s -= 4) {
      const unsigned ziffer = (w >> s) & 0xF;
      // Skips leading zeros, but writes the last digit in any case so that a zero piece gives "0".
      if (ziffer != 0 || begonnen || s == 0) {
        aus.push_back(hex[ziffer]);
        begonnen = true;
      }
    }
    if (i != 7) aus.push_back(':');
  }
  aus.push_back(']');
  return aus;
}

}  // namespace

std::optional<std::string> domain_zu_ascii(std::string_view domain, bool streng) {
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  std::optional<std::string> ergebnis;
  if (ascii && !streng) {
    // An ASCII domain is only lower-cased, whatever Unicode ToASCII would say of it.
    ergebnis.emplace(domain);
    for (char& c : *ergebnis) c = kodierung::klein(c);
  } else {
    // Repairing comes first because the mapping step reads code points. Strict mode sends ASCII
    // names this way too, so ICU's checks apply to them.
    ergebnis = uts46_nach_ascii(neuere_zuordnung(kodierung::utf8_reparieren(std::string(domain))), streng);
  }
  // A name made up of ignored characters alone, such as U+180E, ends up empty and is refused.
  if (!ergebnis || ergebnis->empty()) return std::nullopt;
  for (char c : *ergebnis) {
    // Checked on the result, since forbidden characters can come from decoding: "a%2Fb" arrives as
    // "a/b".
    if (verbotener_domain_punkt(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return ergebnis;
}

namespace host {

std::optional<std::string> parsen(std::string_view eingabe, bool opak) {
  // A leading bracket commits to IPv6, for opaque hosts as well.
  if (!eingabe.empty() && eingabe.front() == '[') {
    if (eingabe.size() < 2 || eingabe.back() != ']') return std::nullopt;
    return ipv6_parsen(eingabe.substr(1, eingabe.size() - 2));
  }
  if (opak) {
    std::string aus;
    aus.reserve(eingabe.size());
    for (char c : eingabe) {
      const auto b = static_cast<unsigned char>(c);
      if (verbotener_host_punkt(b)) return std::nullopt;
      // This set escapes control and non-ASCII bytes. An empty opaque host gives an empty string,
      // whereas an empty domain fails.
      kodierung::anhaengen(aus, b, kodierung::Satz::c0);
    }
    return aus;
  }
  const auto ascii = domain_zu_ascii(prozent_dekodieren(eingabe), false);
  if (!ascii) return std::nullopt;
  if (endet_mit_zahl(*ascii)) return ipv4_parsen(*ascii);
  return ascii;
}

}  // namespace host
}  // namespace quorva::url
