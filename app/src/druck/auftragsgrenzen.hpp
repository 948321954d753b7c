#pragma once
// The sizes of a print request, without dependencies: the web-process extension measures the
// calls it sends against them as the shell does.

#include <cstddef>

namespace quorva::druck {

// The largest PDF a page may print, and the length of its Base64 text.
inline constexpr std::size_t MAX_PDF = 52'428'800;
inline constexpr std::size_t MAX_PDF_BASE64 = 69'905'068;

// The largest call the bridge carries: a command's name and its argument text together. No call
// the shell can accept comes near it but a print request of the largest PDF, whose other fields,
// as the print bridge cuts them (a title of at most 1000 UTF-16 code units, format and kind
// shorter, the copies a number), take a few kilobytes however they are escaped.
inline constexpr std::size_t MAX_AUFRUF = MAX_PDF_BASE64 + 64 * 1024;

}  // namespace quorva::druck
