#pragma once
// PDFs for the memory bound, made at test time: pages whose content stream is Flate-compressed
// white space that inflates to a given size (a decompression bomb), or a small drawing.

#include <cstdint>
#include <string>
#include <vector>

namespace quorva::druckhelfer::test {

struct Bombenseite {
  std::uint64_t aufgeblasen = 0;  // bytes the content stream inflates to; 0: a small drawing
};

// An A4 document of these pages. A stream of n bytes takes about n / 1000 bytes in the file.
std::string bomben_pdf(const std::vector<Bombenseite>& seiten);

inline constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

}  // namespace quorva::druckhelfer::test
