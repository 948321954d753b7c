/*
 * Builds the table of interface texts from two embedded JSON documents and looks texts up in it.
 * The first request for a text parses and merges both documents; later ones use the same table. A
 * lookup tries several languages, falls back to the key itself and then fills the placeholders.
 * Faulty documents and missing texts lead to a poorer result, not to an error for the caller.
 */
#include "sprache/tabelle.hpp"

#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "texte.hpp"  // the embedded documents

namespace quorva::sprache {
namespace {

constexpr std::string_view TEXTE_DATEI = "texte.json";
constexpr std::string_view HUELLE_DATEI = "texte-huelle.json";

// An unknown path gives an empty view, which dokument_lesen then rejects as invalid JSON.
std::string_view eingebettet_lesen(std::string_view pfad) {
  for (const auto& datei : eingebettet::texte()) {
    if (datei.pfad == pfad) return datei.daten;
  }
  return {};
}

// The document as a table, or nothing when it is not an object of objects of strings.
std::optional<Texte> dokument_lesen(std::string_view dokument) {
  try {
    const auto wert = nlohmann::json::parse(dokument);
    if (!wert.is_object()) return std::nullopt;
    Texte texte;
    // One value of the wrong kind discards the whole document, so a table is never half filled.
    for (const auto& [sprache, karte] : wert.items()) {
      if (!karte.is_object()) return std::nullopt;
      // The language is created even if its object is empty.
      Textkarte& ziel = texte[sprache];
      for (const auto& [schluessel, text] : karte.items()) {
        if (!text.is_string()) return std::nullopt;
        ziel.insert_or_assign(schluessel, text.get<std::string>());
      }
    }
    return texte;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

Texte texte_bauen(std::string_view texte_dokument, std::string_view huelle_dokument) {
  // The documents fail independently: without a usable first one the table starts empty and can
  // still take the shell texts.
  Texte texte = dokument_lesen(texte_dokument).value_or(Texte{});
  auto huelle = dokument_lesen(huelle_dokument);
  if (!huelle) return texte;
  for (auto& [sprache, karte] : *huelle) {
    Textkarte& ziel = texte[sprache];
    for (auto& [schluessel, text] : karte) {
      // try_emplace leaves text unmoved when the key exists.
      ziel.try_emplace(schluessel, std::move(text));  // a page text of the same key stays
    }
  }
  return texte;
}

std::string text_suchen(const Texte& texte, std::string_view sprache, std::string_view schluessel,
                        std::span<const Platzhalterwert> werte) {
  // The fallback works per key, not per language: a French table lacking one key gives the English
  // text for that key alone, then the German one.
  const std::array<std::string_view, 3> reihe{sprache, "en", "de"};
  for (const std::string_view kandidat : reihe) {
    const auto karte = texte.find(kandidat);
    if (karte == texte.end()) continue;
    const auto text = karte->second.find(schluessel);
    if (text == karte->second.end()) continue;
    return platzhalter_fuellen(text->second, werte);
  }
  // With no text in any of the three, the key is shown, and marks inside it are filled as well.
  return platzhalter_fuellen(schluessel, werte);
}

const Texte& texte_laden() {
  // A local static is built once, on the first call, even if threads race for it, and the
  // reference stays valid until the program ends.
  static const Texte tabelle = texte_bauen(eingebettet_lesen(TEXTE_DATEI), eingebettet_lesen(HUELLE_DATEI));
  return tabelle;
}

std::string text_holen(std::string_view sprache, std::string_view schluessel,
                       std::span<const Platzhalterwert> werte) {
  return text_suchen(texte_laden(), sprache, schluessel, werte);
}

std::string text_holen(std::string_view sprache, std::string_view schluessel,
                       std::initializer_list<Platzhalterwert> werte) {
  // The span only views the list's temporary array, which lives until the caller's full expression
  // ends, so it must not be stored.
  return text_suchen(texte_laden(), sprache, schluessel,
                     std::span<const Platzhalterwert>(werte.begin(), werte.size()));
}

// Gives the raw document, without the shell texts that texte_bauen merges in.
std::string_view texte_json() { return eingebettet_lesen(TEXTE_DATEI); }

}  // namespace quorva::sprache
