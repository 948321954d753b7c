#pragma once
// The shell's identity: product name, version and application identifier.

#include <string>
#include <string_view>

namespace quorva::konfiguration {

// Names the per-user data folder and the single-instance guard's files.
inline constexpr std::string_view ANWENDUNGSKENNUNG = "de.quorva.buero";

// The program's file name.
inline constexpr std::string_view PAKETNAME = "quorva-huelle";

// The capitalised variant word, e.g. "Buero".
std::string variante_gross();

// "Quorva Suite" and the capitalised variant word.
std::string produktname();

// The package version of the shell.
std::string_view version();

}  // namespace quorva::konfiguration
