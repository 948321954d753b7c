#pragma once
// Percent-encode sets and helpers shared by the parser, the host parser and the form codec.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorva::url::kodierung {

enum class Satz : std::uint8_t {
  c0,           // C0 controls and everything above U+007E
  fragment,     // c0 + space " < > `
  query,        // c0 + space " # < >
  spezialquery, // query + '
  pfad,         // query + ? ^ ` { }
  userinfo,     // pfad + / : ; = @ [ \ ] |
  komponente,   // userinfo + $ % & + ,
  form,         // komponente + ! ' ( ) ~
};

bool im_satz(unsigned char b, Satz satz);

// Appends byte b, percent-encoded when it is in satz.
inline void anhaengen(std::string& ziel, unsigned char b, Satz satz) {
  if (im_satz(b, satz)) {
    static constexpr char hex[] = "0123456789ABCDEF";
    ziel.push_back('%');
    ziel.push_back(hex[b >> 4]);
    ziel.push_back(hex[b & 0xF]);
  } else {
    ziel.push_back(static_cast<char>(b));
  }
}

inline void anhaengen(std::string& ziel, std::string_view text, Satz satz) {
  for (char c : text) anhaengen(ziel, static_cast<unsigned char>(c), satz);
}

// Well-formed UTF-8: ill-formed sequences become U+FFFD.
std::string utf8_reparieren(std::string text);

inline bool ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool ascii_ziffer(int c) { return c >= '0' && c <= '9'; }
inline bool ascii_hex(int c) {
  return ascii_ziffer(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline char klein(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace quorva::url::kodierung
