#pragma once
// Choosing the user-interface language from the user's preferred languages.

#include <span>
#include <string>
#include <string_view>

namespace quorva::sprache {

// The first tag (in the user's order, e.g. "de-AT", "pt_BR") whose language is one of
// SPRACHEN gives that code; a tag is lower-cased (full Unicode case mapping) first, every tag
// beginning with "zh" counts as zh, otherwise its language is the part before the first "-" or
// "_". None: "en". The result views one of the SPRACHEN entries.
std::string_view sprache_waehlen(std::span<const std::string> bevorzugt);

}  // namespace quorva::sprache
