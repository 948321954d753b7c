#pragma once
// Character classes of the print helper's texts.

#include <string>
#include <string_view>

namespace quorva::druckhelfer {

// Unicode White_Space: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
bool ist_leerraum(char32_t z);

// C0 and C1 controls and delete: U+0000..U+001F, U+007F..U+009F.
bool ist_kontrollzeichen(char32_t z);

// Removes White_Space at both ends of a sequence of scalar values.
std::u32string_view leerraum_trimmen(std::u32string_view text);

}  // namespace quorva::druckhelfer
