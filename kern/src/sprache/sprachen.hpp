#pragma once
// The user-interface languages of the shell, in their fixed order.

#include <array>
#include <string_view>

namespace quorva::sprache {

inline constexpr std::array<std::string_view, 7> SPRACHEN{"de", "en", "es", "fr", "cs", "pt", "zh"};

}  // namespace quorva::sprache
