/*
 * Classifies single code points by fixed ranges and trims text by narrowing a view, without
 * copying.
 */
#include "antwort/zeichen.hpp"

namespace quorva::druckhelfer {

bool ist_leerraum(char32_t z) {
  return (z >= 0x09 && z <= 0x0D) || z == 0x20 || z == 0x85 || z == 0xA0 || z == 0x1680 ||
         (z >= 0x2000 && z <= 0x200A) || z == 0x2028 || z == 0x2029 || z == 0x202F ||
         z == 0x205F || z == 0x3000;
}

// Overlaps with white space at U+0009..U+000D and U+0085.
bool ist_kontrollzeichen(char32_t z) { return z <= 0x1F || (z >= 0x7F && z <= 0x9F); }

// The result points into the caller's text and must not outlive it.
std::u32string_view leerraum_trimmen(std::u32string_view text) {
  while (!text.empty() && ist_leerraum(text.front())) text.remove_prefix(1);
  while (!text.empty() && ist_leerraum(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace quorva::druckhelfer
