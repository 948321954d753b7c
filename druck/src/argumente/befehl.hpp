#pragma once
// The one command of a run of the print helper, read from its command line.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "antwort/fehler.hpp"

namespace quorva::druckhelfer {

enum class Druckformat { a4, etikett, versand };

// The format's word, as on the command line.
std::string_view format_wort(Druckformat f);

inline constexpr std::string_view standardtitel = "Quorva Suite";

namespace befehl {

// List the printers.
struct Drucker {};

struct Drucken {
  std::string drucker;
  std::string datei;  // absolute path of the PDF file
  std::uint32_t kopien = 1;
  std::string titel{standardtitel};
};

struct Probedruck {
  std::string drucker;
  Druckformat format = Druckformat::a4;
};

struct Version {};

}  // namespace befehl

using Befehl = std::variant<befehl::Drucker, befehl::Drucken, befehl::Probedruck, befehl::Version>;

// The command of an argument list (without the program path). Every failure is of the kind
// `argumente`.
Ergebnis<Befehl> befehl_lesen(std::span<const std::string> argumente);

}  // namespace quorva::druckhelfer
