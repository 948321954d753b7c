#pragma once
// Deflate of image rows in one block of the fixed Huffman codes, for rendered pages: a run of
// bytes is coded as a copy of the byte before, of the pixel before or of the row above,
// whichever reaches farthest, and every other byte as a literal. A row equal to the one above
// is copied whole without looking at its bytes one by one, and the literals between copies
// are found 30 positions at a time by vector compares. On pages that are mostly white with
// anti-aliased text and rules that is about eight times faster than zlib's fastest level, for
// an output about half as large again.
//
// The block is not final and is closed like a sync flush (an empty stored block), so that it
// ends on a byte boundary and joins any other such piece of one deflate stream. It refers only
// to its own bytes.

#include <cstddef>
#include <cstdint>

namespace quorva::druckhelfer {

// The most bytes `zeilen_packen` writes for that many image bytes.
std::size_t zeilen_packen_platz(std::size_t bytes);

// Deflates `zeilen` rows of `zeile` bytes each, `pixel` bytes a pixel (1 or 3), into `aus`
// (at least `zeilen_packen_platz` bytes); returns the bytes written.
std::size_t zeilen_packen(const std::uint8_t* bild, std::size_t zeile, std::size_t zeilen,
                          std::size_t pixel, unsigned char* aus);

}  // namespace quorva::druckhelfer
