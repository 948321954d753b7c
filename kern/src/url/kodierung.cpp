/*
 * Decides which bytes a URL part must escape, and converts between plain text, percent escapes and
 * form data. The rules are evaluated at compile time into a table with one byte per character, so
 * im_satz needs a single lookup. Form decoding splits first and unescapes afterwards, and repairs
 * the UTF-8 last, because escapes can yield arbitrary bytes.
 */
#include "url/kodierung.hpp"

#include <array>

#include "gemeinsam/utf8.hpp"
#include "url/url.hpp"

namespace quorva::url {

namespace kodierung {
namespace {

// The table entry has eight bits, so this works for Satz values 0 to 7.
constexpr std::uint8_t bit(Satz s) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(s)); }

constexpr bool eins_von(unsigned b, std::string_view zeichen) {
  return zeichen.find(static_cast<char>(b)) != std::string_view::npos;
}

// The sets from query through pfad, userinfo and komponente to form each contain the one before;
// fragment stands apart. A '/' is therefore free in pfad but escaped from userinfo on.
constexpr bool enthalten(unsigned b, Satz s) {
  if (b < 0x20 || b > 0x7E) return true;
  switch (s) {
    case Satz::c0: return false;
    case Satz::fragment: return eins_von(b, " \"<>`");
    case Satz::query: return eins_von(b, " \"#<>");
    case Satz::spezialquery: return enthalten(b, Satz::query) || b == '\'';
    case Satz::pfad: return enthalten(b, Satz::query) || eins_von(b, "?^`{}");
    case Satz::userinfo: return enthalten(b, Satz::pfad) || eins_von(b, "/:;=@[\\]|");
    case Satz::komponente: return enthalten(b, Satz::userinfo) || eins_von(b, "$%&+,");
    case Satz::form: return enthalten(b, Satz::komponente) || eins_von(b, "!'()~");
  }
  return true;
}

// One bit per set for every byte.
constexpr std::array<std::uint8_t, 256> tabelle() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    // Satz::form is the upper end: a set numbered after it would get no bits in the table.
    for (unsigned s = 0; s <= static_cast<unsigned>(Satz::form); ++s) {
      if (enthalten(b, static_cast<Satz>(s))) t[b] |= bit(static_cast<Satz>(s));
    }
  }
  return t;
}

constexpr std::array<std::uint8_t, 256> TABELLE = tabelle();

}  // namespace

bool im_satz(unsigned char b, Satz satz) { return (TABELLE[b] & bit(satz)) != 0; }

std::string utf8_reparieren(std::string text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii || utf8::gueltig(text)) return text;
  return utf8::ersetzend(text);
}

}  // namespace kodierung

namespace {
int hexwert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Decodes in one pass and never looks at its own output, so "%2541" gives "%41". An incomplete or
// malformed escape such as "%4" or "%zz" stays as it is. The result need not be valid UTF-8.
std::string prozent_dekodieren(std::string_view text) {
  std::string aus;
  aus.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexwert(text[i + 1]) >= 0 && hexwert(text[i + 2]) >= 0) {
      aus.push_back(static_cast<char>(hexwert(text[i + 1]) * 16 + hexwert(text[i + 2])));
      i += 2;
    } else {
      aus.push_back(text[i]);
    }
  }
  return aus;
}

std::string form_kodieren(const std::vector<Paar>& paare) {
  std::string aus;
  const auto teil = [&aus](std::string_view text) {
    for (char c : kodierung::utf8_reparieren(std::string(text))) {
      // Handled before the lookup, as the form set contains the space and would escape it. It also
      // contains '+', so a literal plus stays distinct from a space.
      if (c == ' ') {
        aus.push_back('+');
      } else {
        kodierung::anhaengen(aus, static_cast<unsigned char>(c), kodierung::Satz::form);
      }
    }
  };
  bool erstes = true;
  for (const auto& [name, wert] : paare) {
    if (!erstes) aus.push_back('&');
    erstes = false;
    teil(name);
    aus.push_back('=');
    teil(wert);
  }
  return aus;
}

std::vector<Paar> form_dekodieren(std::string_view text) {
  std::vector<Paar> paare;
  const auto dekodieren = [](std::string_view s) {
    std::string mit_leerzeichen(s);
    for (char& c : mit_leerzeichen) {
      // Must precede percent-decoding, or the plus decoded from "%2B" would turn into a space.
      if (c == '+') c = ' ';
    }
    return kodierung::utf8_reparieren(prozent_dekodieren(mit_leerzeichen));
  };
  std::size_t anfang = 0;
  // The bound includes text.size(), so a final '&' yields one last empty piece, which is skipped
  // like the one in "a&&b".
  while (anfang <= text.size()) {
    std::size_t ende = text.find('&', anfang);
    if (ende == std::string_view::npos) ende = text.size();
    const std::string_view stueck = text.substr(anfang, ende - anfang);
    if (!stueck.empty()) {
      const std::size_t gleich = stueck.find('=');
      if (gleich == std::string_view::npos) {
        paare.emplace_back(dekodieren(stueck), std::string());
      } else {
        // Splitting at the first '=' turns "a=b=c" into "a" and "b=c"; an escaped "%3D" is still
        // undecoded here and cannot split.
        paare.emplace_back(dekodieren(stueck.substr(0, gleich)), dekodieren(stueck.substr(gleich + 1)));
      }
    }
    anfang = ende + 1;
  }
  return paare;
}

}  // namespace quorva::url
