// Normalisation of entered ERP server addresses.

#include <cstddef>

#include "gemeinsam/utf8.hpp"
#include "regeln/regeln.hpp"

namespace quorva::regeln {

namespace {

// The limit is inclusive: 2048 code units pass, 2049 do not.
constexpr std::size_t HOECHSTLAENGE_UTF16 = 2048;

bool ascii_buchstabe(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_ziffer(char c) { return c >= '0' && c <= '9'; }
bool schemazeichen(char c) { return ascii_buchstabe(c) || ascii_ziffer(c) || c == '+' || c == '-' || c == '.'; }

// Only A to Z are folded, by adding 32, so "HTTPS" matches "https" whatever the locale.
bool ist_http_schema(std::string_view s) {
  const auto gleich = [&s](std::string_view name) {
    if (s.size() != name.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = (s[i] >= 'A' && s[i] <= 'Z') ? static_cast<char>(s[i] + 32) : s[i];
      if (c != name[i]) return false;
    }
    return true;
  };
  return gleich("http") || gleich("https");
}

bool ist_schemaname(std::string_view s) {
  if (s.empty() || !ascii_buchstabe(s[0])) return false;
  for (char c : s) {
    if (!schemazeichen(c)) return false;
  }
  return true;
}

// Steps 3 and 4: length in UTF-16 code units, and no control or white-space character.
std::optional<Serverfehler> zeichen_pruefen(std::string_view text) {
  std::size_t einheiten = 0;
  std::size_t pos = 0;
  bool ungueltig = false;
  while (pos < text.size()) {
    // Nothing else in the loop moves pos, so lesen has to advance it on a failed read too, or the
    // loop would not end.
    const auto z = utf8::lesen(text, pos);
    if (!z) {
      // Not UTF-8 at all: no address can be read from it.
      ungueltig = true;
      ++einheiten;
      continue;
    }
    // A code point from 0x10000 up takes a surrogate pair in UTF-16, so 1024 of them already fill
    // the limit.
    einheiten += *z >= 0x10000 ? 2 : 1;
    if (*z < 0x20 || *z == 0x7F || utf8::im_trimmsatz(*z)) ungueltig = true;
  }
  if (einheiten > HOECHSTLAENGE_UTF16 || ungueltig) return Serverfehler::invalid;
  return std::nullopt;
}

// Step 5: the text to hand to the parser, or the reason why there is none.
Ergebnis<std::string, Serverfehler> zu_parsender_text(std::string_view text) {
  const std::size_t trenner = text.find("://");
  if (trenner != std::string_view::npos) {
    const std::string_view schema = text.substr(0, trenner);
    if (!ist_schemaname(schema)) return fehlschlag(Serverfehler::invalid);
    if (!ist_http_schema(schema)) return fehlschlag(Serverfehler::scheme);
    return std::string(text);
  }
  // Without "://" a colon is ambiguous, since "erp:8080" and "mailto:x" both begin like a scheme.
  // What follows the colon settles it.
  if (!text.empty() && ascii_buchstabe(text[0])) {
    std::size_t ende = 1;
    while (ende < text.size() && schemazeichen(text[ende])) ++ende;
    if (ende < text.size() && text[ende] == ':') {
      const std::string_view rest = text.substr(ende + 1);
      std::size_t ziffern = 0;
      while (ziffern < rest.size() && ascii_ziffer(rest[ziffern])) ++ziffern;
      // A port needs at least one digit and must reach the end or a slash. "erp:8080/app" has four
      // digits and then "/", so it gets the https prefix; "erp:80a" is read as the scheme "erp"
      // and refused.
      if (ziffern > 0 && (ziffern == rest.size() || rest[ziffern] == '/')) {
        return "https://" + std::string(text);  // a host with a port
      }
      if (!ist_http_schema(text.substr(0, ende))) return fehlschlag(Serverfehler::scheme);
      return std::string(text);
    }
  }
  return "https://" + std::string(text);
}

}  // namespace

std::string_view serverfehler_name(Serverfehler fehler) {
  switch (fehler) {
    case Serverfehler::empty: return "empty";
    case Serverfehler::invalid: return "invalid";
    case Serverfehler::scheme: return "scheme";
    case Serverfehler::credentials: return "credentials";
  }
  // Reached only by a value outside the four cases, such as one cast from an integer.
  return "invalid";
}

// The first check that fails names the error, so their order matters: input of nothing but trimmed
// characters gives empty, not invalid, and a wrong scheme is reported before credentials.
Ergebnis<std::string, Serverfehler> server_normalisieren(std::string_view eingabe) {
  const std::string_view text = utf8::trimmen(eingabe);
  if (text.empty()) return fehlschlag(Serverfehler::empty);
  if (const auto f = zeichen_pruefen(text)) return fehlschlag(*f);

  auto zu_parsen = zu_parsender_text(text);
  if (!zu_parsen) return fehlschlag(zu_parsen.fehler());
  const auto url = url::parsen(*zu_parsen);
  if (!url) return fehlschlag(Serverfehler::invalid);
  // Tests the scheme as the parser read it, so the result does not rest on the text scan alone.
  if (url->schema() != "http" && url->schema() != "https") return fehlschlag(Serverfehler::scheme);
  // A user name or a password alone is enough to refuse the address.
  if (!url->benutzername().empty() || !url->passwort().empty()) return fehlschlag(Serverfehler::credentials);
  if (!url->host() || url->host()->empty()) return fehlschlag(Serverfehler::invalid);
  // The comparison is exact and uses the parsed host, so entries in INTERNE_HOSTS must be spelled
  // the way the parser returns hosts.
  for (std::string_view intern : INTERNE_HOSTS) {
    if (*url->host() == intern) return fehlschlag(Serverfehler::invalid);
  }
  return url->ursprung();
}

}  // namespace quorva::regeln
