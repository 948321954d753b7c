#pragma once
// The printer-name rule: every printer name the shell stores, offers or hands to the print helper
// passes it.

#include <optional>
#include <string>
#include <string_view>

#include "json/json_streng.hpp"

namespace quorva::druck {

inline constexpr std::size_t DRUCKERNAME_MAX = 200;  // characters

// Whether the character may not appear in a printer name (controls, format and invisible
// characters).
bool unsichtbares_zeichen(char32_t zeichen);

// Whether the text is an acceptable printer name: 1 to 200 characters of well-formed UTF-8, no
// invisible character, no surrounding white space, no leading "-", no ",", and a backslash only
// in the shared-printer form \\server\printer.
bool druckername_pruefen(std::string_view name);

// The string when the value is present, a JSON string and an acceptable printer name.
std::optional<std::string> druckername_lesen(const json::Wert* wert);

}  // namespace quorva::druck
