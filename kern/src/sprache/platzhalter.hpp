#pragma once
// Filling the {name} marks of a text with values supplied by name.

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quorva::sprache {

// One placeholder value: (name, value).
using Platzhalterwert = std::pair<std::string_view, std::string_view>;

// Replaces, in one pass from left to right, every "{name}" (name: one or more ASCII letters,
// digits or underscores) by the value of the first pair with that name. A mark without a value,
// and any brace that does not open such a mark, stays as it is; inserted values are not scanned
// again.
std::string platzhalter_fuellen(std::string_view text, std::span<const Platzhalterwert> werte);

}  // namespace quorva::sprache
