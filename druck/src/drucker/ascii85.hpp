#pragma once
// Base-85 text of bytes as PostScript's ASCII85Decode filter reads it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorva::druckhelfer {

// Groups of four bytes as five characters ("z" for four zero bytes), in lines of at most 80
// characters; `ende` adds the final group and the end marker "~>". The text of bytes may be
// written in parts: a group may span two calls.
class Ascii85 {
 public:
  // The most characters `schreiben` and `zeile_beenden` write for that many bytes.
  static std::size_t platz(std::size_t bytes);

  void schreiben(std::string_view bytes, std::string& aus);
  // The same into memory of at least `platz(bytes.size())` characters; returns the end.
  char* schreiben(std::string_view bytes, char* aus);
  // Ends a begun line; the next character starts a line of its own.
  char* zeile_beenden(char* aus);
  void ende(std::string& aus);

 private:
  char* gruppe_schreiben(std::uint32_t gruppe, char* aus);
  char* zeichen(char z, char* aus);
  std::uint32_t gruppe_ = 0;
  int anzahl_ = 0;
  int spalte_ = 0;
};

}  // namespace quorva::druckhelfer
