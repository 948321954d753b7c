#pragma once
// The command line of a print job for the print helper.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorva::druck {

// "drucken --drucker <name> --datei <path>", then "--kopien <n>" unless kopien is 1 and
// "--titel <text>" unless the title is empty. Each value is an argument of its own and stands
// as given (a title may begin with "--"; the helper takes the word after --titel as its value).
std::vector<std::string> druckhelfer_argumente(std::string_view drucker, std::string_view datei,
                                               std::uint32_t kopien, std::string_view titel);

// The single argument of the printer-list call.
inline constexpr std::string_view DRUCKER_BEFEHL = "drucker";

}  // namespace quorva::druck
