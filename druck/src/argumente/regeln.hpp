#pragma once
// The value rules of the command line. Each check gives none or the German message of its
// first failure. Texts are UTF-8; lengths count Unicode scalar values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "argumente/befehl.hpp"

namespace quorva::druckhelfer {

// Controls, soft hyphen, invisible format and direction marks, U+FEFF, U+FFF9..U+FFFB, U+FFFD.
bool ist_steuerzeichen(char32_t z);

// The printer-name rule; also applied to the installed printers. Expects valid UTF-8.
std::optional<std::string> druckername_regel(std::string_view name);

std::optional<Druckformat> format_lesen(std::string_view text);

// An absolute POSIX path of at most 4096 characters without controls.
Ergebnis<std::string> datei_pruefen(std::string_view pfad);

// 1 to 10, written as one or two ASCII digits without a leading zero.
Ergebnis<std::uint32_t> kopien_lesen(std::string_view text);

// The trimmed title, the standard title when nothing is left.
Ergebnis<std::string> titel_pruefen(std::string_view text);

}  // namespace quorva::druckhelfer
