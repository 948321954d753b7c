#pragma once
// The user's preferred user-interface languages.

#include <span>
#include <string>
#include <vector>

namespace quorva::plattform {

// Locale names as the C library knows them ("de_DE.UTF-8", "pt_BR@euro", "C") turned into
// language tags in the same order ("de-DE", "pt-BR"); "C" and "POSIX" are left out, and so is
// a tag that came already (pure).
std::vector<std::string> sprachtags(std::span<const std::string> namen);

// The preferred languages from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, most preferred first.
std::vector<std::string> ui_sprachen();

}  // namespace quorva::plattform
