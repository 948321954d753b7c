#pragma once
// What the end-to-end shell of the update tests (quorva-huelle-e2e) takes from its environment
// to shorten the waits those tests would otherwise sit out. The file is compiled once for each
// program: only that shell is built with QUORVA_PRUEFSTAND, and the program itself takes
// nothing.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorva::main {

// The environment variable that sets how long the close coordination keeps a tab whose page
// stayed, in milliseconds.
inline constexpr std::string_view PRUEFSTAND_ZULETZT_MS = "QUORVA_PRUEFSTAND_ZULETZT_MS";

// The keep time of QUORVA_PRUEFSTAND_ZULETZT_MS in the end-to-end shell: none in the program,
// and none when the variable is unset or no whole number of milliseconds above zero.
std::optional<std::uint64_t> pruefstand_zuletzt_ms();

}  // namespace quorva::main
