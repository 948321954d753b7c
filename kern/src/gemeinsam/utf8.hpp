#pragma once
// UTF-8 decoding and encoding by Unicode scalar values, and the shell's one trim set.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorva::utf8 {

// Decodes the scalar value at text[pos] and advances pos. An ill-formed sequence (overlong form,
// surrogate, value past U+10FFFF, truncated sequence) gives none and advances pos past its
// maximal ill-formed subpart, as the Encoding Standard's UTF-8 decoder does.
std::optional<char32_t> lesen(std::string_view text, std::size_t& pos);

// The text with each maximal ill-formed subpart replaced by U+FFFD.
std::string ersetzend(std::string_view text);

// Whether text is well-formed UTF-8.
bool gueltig(std::string_view text);

// The scalar values of well-formed text; none when it is not well-formed.
std::optional<std::u32string> dekodieren(std::string_view text);

// Appends the UTF-8 form of one scalar value.
void anhaengen(std::string& ziel, char32_t zeichen);
std::string kodieren(std::u32string_view text);

// Number of scalar values of well-formed text (invalid bytes count one each).
std::size_t laenge(std::string_view text);

// The trim set: U+0009..U+000D, U+0020, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000, U+FEFF. U+0085 is not in it.
bool im_trimmsatz(char32_t zeichen);

// Removes characters of the trim set at both ends. Invalid bytes are kept as they are.
std::string_view trimmen(std::string_view text);

}  // namespace quorva::utf8
