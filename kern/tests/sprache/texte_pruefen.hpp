#pragma once
// Consistency check of a text document: one object of the seven languages in their fixed order,
// each holding exactly the expected keys in the expected order, every text a non-empty string
// with the same placeholder names as the German text of its key.

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorva::sprache::pruefung {

// The names of the {name} marks of a text.
std::set<std::string> platzhalter_namen(std::string_view text);

// Every defect found, one readable line each; empty when the document is sound.
std::vector<std::string> texte_pruefen(const nlohmann::ordered_json& dokument,
                                       std::span<const std::string_view> schluessel);

}  // namespace quorva::sprache::pruefung
