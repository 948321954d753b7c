/*
 * Decides whether a text may serve as a printer name, and reads such names from JSON.
 * druckername_pruefen decodes the text once, then applies the rules on length, invisible
 * characters and white space to the characters and those on "-", "," and the backslash to the
 * bytes. druckername_lesen turns every refusal into none, so its callers cannot tell a missing
 * name from a refused one.
 */
#include "druck/druckername.hpp"

#include <unicode/uchar.h>

#include "gemeinsam/utf8.hpp"

namespace quorva::druck {

bool unsichtbares_zeichen(char32_t z) {
  return z <= 0x1F || (z >= 0x7F && z <= 0x9F) || z == 0xAD || z == 0x061C || z == 0x180E ||
         z == 0xFEFF || z == 0xFFFD || (z >= 0x200B && z <= 0x200F) ||
         (z >= 0x2028 && z <= 0x202E) || (z >= 0x2060 && z <= 0x206F) ||
         (z >= 0xFFF9 && z <= 0xFFFB);
}

namespace {

bool leerraum(char32_t z) { return u_isUWhiteSpace(static_cast<UChar32>(z)) != 0; }

bool freigabe_form(std::string_view name) {
  if (name.find('\\') == std::string_view::npos) return true;
  if (!name.starts_with("\\\\")) return false;
  const std::string_view rest = name.substr(2);
  const auto trenner = rest.find('\\');
  if (trenner == std::string_view::npos) return false;
  const std::string_view server = rest.substr(0, trenner);
  const std::string_view drucker = rest.substr(trenner + 1);
  return !server.empty() && !drucker.empty() && drucker.find('\\') == std::string_view::npos;
}

}  // namespace

bool druckername_pruefen(std::string_view name) {
  // Malformed UTF-8 is no name: it could not be counted, shown or written to the settings.
  const auto zeichen = utf8::dekodieren(name);
  // Characters count, not bytes: 200 times "ä" is 400 bytes and passes. Empty text must be refused
  // here, because front() and back() below need a character.
  if (!zeichen || zeichen->empty() || zeichen->size() > DRUCKERNAME_MAX) return false;
  for (char32_t z : *zeichen)
    if (unsichtbares_zeichen(z)) return false;
  if (leerraum(zeichen->front()) || leerraum(zeichen->back())) return false;
  if (name.front() == '-') return false;
  if (name.find(',') != std::string_view::npos) return false;
  return freigabe_form(name);
}

std::optional<std::string> druckername_lesen(const json::Wert* wert) {
  if (wert == nullptr || !wert->is_string()) return std::nullopt;
  const auto& text = wert->get_ref<const std::string&>();
  if (!druckername_pruefen(text)) return std::nullopt;
  return text;
}

}  // namespace quorva::druck
