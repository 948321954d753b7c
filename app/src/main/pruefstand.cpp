/*
 * Reads a positive millisecond count from the environment in test builds and gives none otherwise.
 */
#include "main/pruefstand.hpp"

#include <charconv>
#include <cstdlib>
#include <string>

namespace quorva::main {

std::optional<std::uint64_t> pruefstand_zuletzt_ms() {
#ifdef QUORVA_PRUEFSTAND
  const char* wert = std::getenv(std::string(PRUEFSTAND_ZULETZT_MS).c_str());
  if (!wert) return std::nullopt;
  const std::string_view text(wert);
  std::uint64_t ms = 0;
  const auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), ms);
  // Parsing stops at the first non-digit, so "500ms" fails the end check.
  if (fehler != std::errc{} || ende != text.data() + text.size() || ms == 0) return std::nullopt;
  return ms;
#else
  return std::nullopt;
#endif
}

}  // namespace quorva::main
