#pragma once
// The strict JSON reader that every stored record and the update manifest go through.
//
// RFC 8259 with these choices: white space only SP, HT, LF, CR; no byte-order mark; nothing but
// white space after the value; an empty text is refused; numbers must be finite binary64 values;
// strings must be well-formed UTF-8 with paired surrogate escapes; at most `max_tiefe` arrays and
// objects open at once (the outermost counting as the first); a member name repeated in the
// top-level object is refused. Below the top level a repeated name is allowed unless
// `namen_ueberall_eindeutig` is set; the last value then stands.
//
// The value keeps its members in the order of the text. Integers written without fraction or
// exponent that fit 64 bits read as integer values (number_integer / number_unsigned); every other
// number reads as a float.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "gemeinsam/ergebnis.hpp"

namespace quorva::json {

using Wert = nlohmann::ordered_json;

struct JsonFehler {
  std::string text;         // what was refused
  std::size_t stelle = 0;   // byte offset where it was noticed
};

struct Regeln {
  std::size_t max_tiefe = 16;
  bool namen_ueberall_eindeutig = false;
};

Ergebnis<Wert, JsonFehler> json_streng_lesen(std::string_view text, const Regeln& regeln = {});

// Whether a value is an integer read from a text without fraction or exponent.
bool ist_ganzzahl(const Wert& wert);

}  // namespace quorva::json
