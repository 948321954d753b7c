#pragma once
// The text table: every text the shell shows, by language code and text key, with the lookup
// that falls back from the requested language to en and de and finally to the key itself.

#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "sprache/platzhalter.hpp"

namespace quorva::sprache {

using Textkarte = std::map<std::string, std::string, std::less<>>;
using Texte = std::map<std::string, Textkarte, std::less<>>;

// Builds a table from the page text document and the shell-only text document. Each is a JSON
// object of language codes whose values are objects of text key to text; a document that is
// not of that form (or not JSON at all) contributes nothing. A shell-only text never replaces a
// page text of the same language and key.
Texte texte_bauen(std::string_view texte_dokument, std::string_view huelle_dokument);

// The text of a key in a table: the first of the language, "en" and "de" that holds the key
// gives it, else the key itself stands; its placeholders are then filled from the pairs.
std::string text_suchen(const Texte& texte, std::string_view sprache, std::string_view schluessel,
                        std::span<const Platzhalterwert> werte = {});

// The process-wide table, built from the embedded documents on first use (by whichever thread
// asks first; later callers read it without a lock). It never changes afterwards.
const Texte& texte_laden();

// text_suchen on the process-wide table. Never fails.
std::string text_holen(std::string_view sprache, std::string_view schluessel,
                       std::span<const Platzhalterwert> werte = {});
std::string text_holen(std::string_view sprache, std::string_view schluessel,
                       std::initializer_list<Platzhalterwert> werte);

// The embedded bytes of texte.json, as the local pages receive them.
std::string_view texte_json();

}  // namespace quorva::sprache
