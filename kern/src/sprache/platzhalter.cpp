/*
 * Copies a text piece by piece from brace to brace, putting in the value where a brace opens a
 * complete mark with a known name and keeping the original characters everywhere else.
 */
#include "sprache/platzhalter.hpp"

namespace quorva::sprache {
namespace {

bool ist_namenszeichen(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string platzhalter_fuellen(std::string_view text, std::span<const Platzhalterwert> werte) {
  std::string aus;
  aus.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t klammer = text.find('{', i);
    if (klammer == std::string_view::npos) {
      aus.append(text.substr(i));
      break;
    }
    aus.append(text.substr(i, klammer - i));
    std::size_t ende = klammer + 1;
    while (ende < text.size() && ist_namenszeichen(text[ende])) ++ende;
    // The name needs at least one character, and the bounds test must come before text[ende], as
    // the scan may have reached the end.
    const bool ist_marke = ende > klammer + 1 && ende < text.size() && text[ende] == '}';
    if (!ist_marke) {
      // A lone "{": keep it and go on right after it.
      aus.push_back('{');
      // Going on one character later lets a mark start right away: with name set to X, "{{name}"
      // becomes "{X".
      i = klammer + 1;
      continue;
    }
    const std::string_view name = text.substr(klammer + 1, ende - klammer - 1);
    const Platzhalterwert* gefunden = nullptr;
    for (const auto& paar : werte) {
      if (paar.first == name) {
        gefunden = &paar;
        break;
      }
    }
    if (gefunden != nullptr) {
      aus.append(gefunden->second);
    } else {
      aus.append(text.substr(klammer, ende - klammer + 1));
    }
    i = ende + 1;
  }
  return aus;
}

}  // namespace quorva::sprache
