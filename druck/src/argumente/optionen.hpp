#pragma once
// Option/value pairs after the command word.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "antwort/fehler.hpp"

namespace quorva::druckhelfer {

using Optionspaare = std::vector<std::pair<std::string, std::string>>;

// Reads the arguments two at a time. Only the given options are accepted, each once and with a
// value; a value of more than one character that begins with "--" counts as missing, except for
// the options in `freie_werte`, whose value is always the next argument.
Ergebnis<Optionspaare> optionen_lesen(std::span<const std::string> argumente,
                                      std::span<const std::string_view> optionen,
                                      std::span<const std::string_view> freie_werte = {});

// Takes the option's value out of the pairs; a missing one gives "<option> fehlt".
Ergebnis<std::string> pflichtoption(Optionspaare& paare, std::string_view option);
std::optional<std::string> option_nehmen(Optionspaare& paare, std::string_view option);

}  // namespace quorva::druckhelfer
