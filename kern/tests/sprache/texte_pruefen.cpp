/*
 * Collects the defects of a text document as readable lines and goes on after each one, so a
 * single run reports them together. Only a document that is not an object ends the check early.
 * The language order is compared first; then each language is checked for key count, key order,
 * unexpected keys and its texts. The German object is looked up before that loop, since the
 * placeholder names of the other languages are compared with it.
 */
#include "texte_pruefen.hpp"

#include "sprache/sprachen.hpp"

namespace quorva::sprache::pruefung {
namespace {

bool ist_namenszeichen(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string liste(const std::set<std::string>& namen) {
  std::string aus = "{";
  // More than the opening brace means a name is already there: a and b give {a,b}, no names give
  // {}.
  for (const auto& n : namen) aus += (aus.size() > 1 ? "," : "") + n;
  return aus + "}";
}

}  // namespace

std::set<std::string> platzhalter_namen(std::string_view text) {
  std::set<std::string> namen;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    std::size_t ende = i + 1;
    while (ende < text.size() && ist_namenszeichen(text[ende])) ++ende;
    if (ende > i + 1 && ende < text.size() && text[ende] == '}') {
      namen.emplace(text.substr(i + 1, ende - i - 1));
      // Jumps past an accepted mark. After a rejected one the scan goes on at the next character,
      // so {a{b} still yields b, while {} and an unclosed {a yield nothing.
      i = ende;
    }
  }
  return namen;
}

std::vector<std::string> texte_pruefen(const nlohmann::ordered_json& dokument,
                                       std::span<const std::string_view> schluessel) {
  std::vector<std::string> maengel;
  if (!dokument.is_object()) {
    maengel.push_back("document is not an object");
    return maengel;
  }

  std::vector<std::string> sprachen;
  for (const auto& [sprache, karte] : dokument.items()) sprachen.push_back(sprache);
  if (sprachen != std::vector<std::string>(SPRACHEN.begin(), SPRACHEN.end())) {
    std::string gefunden;
    for (const auto& s : sprachen) gefunden += " " + s;
    maengel.push_back("languages are not de en es fr cs pt zh in this order, found:" + gefunden);
  }

  const nlohmann::ordered_json* deutsch = nullptr;
  // The contains test must come first: operator[] on a const object needs an existing key.
  if (dokument.contains("de") && dokument["de"].is_object()) deutsch = &dokument["de"];

  for (const auto& [sprache, karte] : dokument.items()) {
    if (!karte.is_object()) {
      maengel.push_back(sprache + ": not an object");
      continue;
    }
    std::vector<std::string> vorhanden;
    for (const auto& [k, text] : karte.items()) vorhanden.push_back(k);
    if (vorhanden.size() != schluessel.size()) {
      maengel.push_back(sprache + ": " + std::to_string(vorhanden.size()) + " keys, expected " +
                        std::to_string(schluessel.size()));
    }
    // One key out of place can give several lines: with a, b expected and b, a found, both are
    // reported.
    for (std::size_t i = 0; i < schluessel.size(); ++i) {
      const std::string k(schluessel[i]);
      if (!karte.contains(k)) {
        maengel.push_back(sprache + ": key " + k + " missing");
      } else if (i >= vorhanden.size() || vorhanden[i] != k) {
        maengel.push_back(sprache + ": key " + k + " not at position " + std::to_string(i));
      }
    }
    for (const auto& k : vorhanden) {
      bool erwartet = false;
      for (const auto s : schluessel) erwartet = erwartet || s == k;
      if (!erwartet) maengel.push_back(sprache + ": unexpected key " + k);
    }
    for (const auto& [k, text] : karte.items()) {
      if (!text.is_string()) {
        maengel.push_back(sprache + ": " + k + " is not a text");
        continue;
      }
      const auto& inhalt = text.get_ref<const std::string&>();
      if (inhalt.empty()) maengel.push_back(sprache + ": " + k + " is empty");
      if (deutsch == nullptr || sprache == "de" || !deutsch->contains(k)) continue;
      const auto& vorbild = (*deutsch)[k];
      if (!vorbild.is_string()) continue;
      const auto soll = platzhalter_namen(vorbild.get_ref<const std::string&>());
      const auto ist = platzhalter_namen(inhalt);
      // Sets are compared, so order and repetition of a placeholder do not count.
      if (soll != ist) {
        maengel.push_back(sprache + ": " + k + " has placeholders " + liste(ist) + ", German has " +
                          liste(soll));
      }
    }
  }
  if (deutsch == nullptr) maengel.push_back("de: missing");
  return maengel;
}

}  // namespace quorva::sprache::pruefung
