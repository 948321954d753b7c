#include "gemeinsam/zahltext.hpp"

#include <array>
#include <charconv>

namespace quorva::zahltext {

std::string fest(double wert, int stellen) {
  // 309 digits before the stop at most, and the precision is capped so the buffer always holds
  // the text.
  std::array<char, 512> text{};
  const int genau = stellen < 0 ? 0 : (stellen > 100 ? 100 : stellen);
  const auto [ende, fehler] = std::to_chars(text.data(), text.data() + text.size(), wert, std::chars_format::fixed, genau);
  if (fehler != std::errc{}) return {};
  return std::string(text.data(), ende);
}

}  // namespace quorva::zahltext
