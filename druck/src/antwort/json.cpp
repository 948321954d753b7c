/*
 * Builds JSON text from the inside out: strings are quoted and escaped, members are formed as key
 * and value, and finished pieces are joined in brackets. The member functions for truth values,
 * numbers and text all end in json_feld, which inserts the value unchanged. Nothing checks the
 * finished text, so callers must pass valid JSON wherever a finished value is expected.
 */
#include "antwort/json.hpp"

#include <cstddef>

#include "gemeinsam/utf8.hpp"

namespace quorva::druckhelfer {

namespace {

void escape_anhaengen(std::string& aus, unsigned einheit) {
  static constexpr char ziffern[] = "0123456789abcdef";
  aus += "\\u";
  for (int verschiebung = 12; verschiebung >= 0; verschiebung -= 4) {
    aus.push_back(ziffern[(einheit >> verschiebung) & 0xF]);
  }
}

// The comma goes before every part but the first, so an empty list gives just the two brackets.
std::string verbinden(char auf, const std::vector<std::string>& teile, char zu) {
  std::string aus(1, auf);
  for (std::size_t i = 0; i < teile.size(); ++i) {
    if (i > 0) aus.push_back(',');
    aus += teile[i];
  }
  aus.push_back(zu);
  return aus;
}

}  // namespace

std::string json_zeichenkette(std::string_view text) {
  std::string aus = "\"";
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t z = utf8::lesen(text, pos).value_or(U'\uFFFD');
    // Here continue goes on with the while loop, so a character with a short escape skips the
    // general cases below.
    switch (z) {
      case U'\t': aus += "\\t"; continue;
      case U'\n': aus += "\\n"; continue;
      case U'\r': aus += "\\r"; continue;
      case U'"': aus += "\\\""; continue;
      case U'\\': aus += "\\\\"; continue;
      default: break;
    }
    // Quote and backslash lie in this range too, but the switch has already dealt with them.
    if (z >= 0x20 && z <= 0x7E) {
      aus.push_back(static_cast<char>(z));
    } else if (z > 0xFFFF) {
      const unsigned rest = static_cast<unsigned>(z) - 0x10000;
      escape_anhaengen(aus, 0xD800 + (rest >> 10));
      escape_anhaengen(aus, 0xDC00 + (rest & 0x3FF));
    } else {
      escape_anhaengen(aus, static_cast<unsigned>(z));
    }
  }
  aus.push_back('"');
  return aus;
}

// The key is escaped here but the value is not; raw text must come through json_textfeld.
void json_feld(Mitglieder& m, std::string_view schluessel, std::string_view wert) {
  std::string mitglied = json_zeichenkette(schluessel);
  mitglied.push_back(':');
  mitglied += wert;
  m.push_back(std::move(mitglied));
}

void json_wahrheitswert(Mitglieder& m, std::string_view schluessel, bool wert) {
  json_feld(m, schluessel, wert ? "true" : "false");
}

void json_zahl(Mitglieder& m, std::string_view schluessel, std::uint64_t wert) {
  json_feld(m, schluessel, std::to_string(wert));
}

void json_textfeld(Mitglieder& m, std::string_view schluessel, std::string_view text) {
  json_feld(m, schluessel, json_zeichenkette(text));
}

std::string json_objekt(const Mitglieder& m) { return verbinden('{', m, '}'); }

std::string json_liste(const std::vector<std::string>& werte) { return verbinden('[', werte, ']'); }

std::string json_textliste(const std::vector<std::string>& texte) {
  std::vector<std::string> werte;
  werte.reserve(texte.size());
  for (const auto& t : texte) werte.push_back(json_zeichenkette(t));
  return json_liste(werte);
}

}  // namespace quorva::druckhelfer
