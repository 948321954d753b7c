/*
 * Validates e-mail addresses, keeps a list of them per system with the latest first, and turns
 * these lists and the theme chosen per system into JSON text and back. Addresses read from a file
 * pass through the same check and insertion as newly entered ones, so the list rules hold for
 * both. Reading is lenient: an unusable part is skipped and the rest is kept.
 */
#include "anmeldung/anmeldung.hpp"

#include <algorithm>
#include <exception>

#include <unicode/uchar.h>

#include "gemeinsam/utf8.hpp"
#include "json/json_streng.hpp"

namespace quorva::anmeldung {

namespace {

// Both limits are inclusive and count code points after trimming, not bytes; "a@b" just reaches
// the minimum.
constexpr std::size_t MIN_LAENGE = 3;
constexpr std::size_t MAX_LAENGE = 254;

// White space by the Unicode White_Space property.
bool ist_leerraum(char32_t z) { return u_isUWhiteSpace(static_cast<UChar32>(z)) != 0; }

bool ist_verboten(char32_t z) {
  return ist_leerraum(z) || z < 0x20 || (z >= 0x7F && z <= 0x9F) || z == U'"' || z == U'\'' ||
         z == U'<' || z == U'>' || z == U'\\';
}

char klein(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool gleich_ohne_ascii_fall(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (klein(a[i]) != klein(b[i])) return false;
  return true;
}

}  // namespace

// Returns the trimmed address with its case unchanged. Exactly one '@' with something on both
// sides is required, but no dot in the domain. Searching bytes for '@' is sound because an ASCII
// byte never occurs inside a multi-byte UTF-8 sequence.
std::optional<std::string> email_pruefen(std::string_view text) {
  const std::string_view getrimmt = utf8::trimmen(text);
  // Malformed UTF-8 could not be written back to the file; it is refused like a bad character.
  const auto zeichen = utf8::dekodieren(getrimmt);
  if (!zeichen) return std::nullopt;
  const auto at = getrimmt.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  if (at + 1 == getrimmt.size()) return std::nullopt;
  if (zeichen->size() < MIN_LAENGE || zeichen->size() > MAX_LAENGE) return std::nullopt;
  if (at == 0) return std::nullopt;
  if (getrimmt.find('@', at + 1) != std::string_view::npos) return std::nullopt;
  if (std::any_of(zeichen->begin(), zeichen->end(), ist_verboten)) return std::nullopt;
  return std::string(getrimmt);
}

bool email_einfuegen(Anmeldung& anmeldung, const std::string& system, std::string_view text) {
  auto geprueft = email_pruefen(text);
  if (!geprueft) return false;
  // Looked up only after the check, since operator[] creates the entry: a refused address must not
  // leave an empty list behind.
  auto& liste = anmeldung.emails[system];
  if (!liste.empty() && liste.front() == *geprueft) return false;
  std::erase_if(liste, [&](const std::string& e) { return gleich_ohne_ascii_fall(e, *geprueft); });
  liste.insert(liste.begin(), std::move(*geprueft));
  if (liste.size() > MAX_EMAILS) liste.resize(MAX_EMAILS);
  return true;
}

std::optional<Thema> thema_aus_text(std::string_view text) {
  if (text == "light") return Thema::light;
  if (text == "dark") return Thema::dark;
  if (text == "system") return Thema::system;
  return std::nullopt;
}

std::string_view thema_text(Thema thema) {
  switch (thema) {
    case Thema::light: return "light";
    case Thema::dark: return "dark";
    case Thema::system: return "system";
  }
  return "system";
}

std::string anmeldung_json(const Anmeldung& anmeldung) {
  try {
    json::Wert emails = json::Wert::object();
    for (const auto& [system, liste] : anmeldung.emails) emails[system] = liste;
    json::Wert themen = json::Wert::object();
    for (const auto& [system, thema] : anmeldung.themen)
      themen[system] = std::string(thema_text(thema));
    json::Wert datei = json::Wert::object();
    datei["emails"] = std::move(emails);
    datei["themen"] = std::move(themen);
    return datei.dump(2) + "\n";
  } catch (const std::exception&) {
    // Reads back as an empty Anmeldung.
    return "{}\n";
  }
}

Anmeldung anmeldung_lesen(const EAErgebnis<std::string>& bytes) {
  Anmeldung anmeldung;
  if (!bytes.ok()) return anmeldung;
  auto gelesen = json::json_streng_lesen(bytes.wert());
  if (!gelesen.ok() || !gelesen->is_object()) return anmeldung;
  const json::Wert& datei = gelesen.wert();

  if (auto e = datei.find("emails"); e != datei.end() && e->is_object()) {
    for (const auto& [system, liste] : e->items()) {
      if (!liste.is_array()) continue;
      // Backwards, because each insertion goes to the front: a, b, c is inserted as c, b, a and
      // ends up as a, b, c. Among duplicates, and when the list exceeds MAX_EMAILS, the entries
      // nearest the front of the file therefore survive.
      for (auto it = liste.rbegin(); it != liste.rend(); ++it)
        if (it->is_string()) email_einfuegen(anmeldung, system, it->get_ref<const std::string&>());
    }
  }
  if (auto t = datei.find("themen"); t != datei.end() && t->is_object()) {
    for (const auto& [system, wort] : t->items()) {
      if (!wort.is_string()) continue;
      if (auto thema = thema_aus_text(wort.get_ref<const std::string&>()))
        anmeldung.themen[system] = *thema;
    }
  }
  return anmeldung;
}

}  // namespace quorva::anmeldung
