// The row packer: whatever the rows hold, its block inflates to exactly them, stays within its
// bound and ends on a byte boundary, so that blocks join into one stream.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "drucker/zeilenpacker.hpp"
#include "entpacken.hpp"

namespace quorva::druckhelfer {
namespace {

// Inflates raw deflate blocks closed by an empty final block.
std::string entpacken(const std::string& bloecke, std::string& fehler) {
  return test::entpacken(bloecke + std::string("\x03\x00", 2), fehler, true);
}

std::vector<std::uint8_t> zeilen(std::size_t zeile, std::size_t anzahl, int art, unsigned saat) {
  std::vector<std::uint8_t> b(zeile * anzahl, 0xFF);
  std::mt19937 zufall(saat);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const std::size_t x = i % zeile;
    switch (art) {
      case 0:  // noise
        b[i] = static_cast<std::uint8_t>(zufall());
        break;
      case 1:  // white with short grey strokes, as anti-aliased text
        if ((x / 3) % 41 < 5) b[i] = static_cast<std::uint8_t>((x / 3) * 37 + i / zeile);
        break;
      case 2:  // every row the one above: a rule or a stem
        b[i] = static_cast<std::uint8_t>(x * 7);
        break;
      case 3:  // a coloured fill: the pixel before, not the byte before
        b[i] = static_cast<std::uint8_t>(x % 3 == 0 ? 0x20 : x % 3 == 1 ? 0x80 : 0xE0);
        break;
      default:  // white
        break;
    }
  }
  return b;
}

TEST(Zeilenpacker, BlocksInflateToTheRowsAndJoin) {
  const struct {
    std::size_t zeile, anzahl, pixel;
    int art;
  } faelle[] = {
      {1, 1, 1, 4},        {2, 1, 1, 0},         {3, 5, 3, 3},      {7, 3, 1, 0},
      {258, 2, 1, 4},      {259, 3, 1, 2},       {7440, 9, 3, 1},   {7440, 4, 3, 2},
      {2480, 20, 1, 1},    {32768, 2, 1, 2},     {32769, 2, 1, 2},  {35433, 3, 3, 1},
      {1000, 50, 3, 0},    {300, 7, 3, 3},
  };
  std::string strom;
  std::string soll;
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::to_string(f.zeile) + " x " + std::to_string(f.anzahl) + " art " +
                 std::to_string(f.art));
    const auto bild = zeilen(f.zeile, f.anzahl, f.art, static_cast<unsigned>(f.zeile));
    std::vector<unsigned char> aus(zeilen_packen_platz(bild.size()));
    const std::size_t n = zeilen_packen(bild.data(), f.zeile, f.anzahl, f.pixel, aus.data());
    ASSERT_LE(n, aus.size());
    ASSERT_GE(n, 4U);
    // Closed like a sync flush: an empty stored block on a byte boundary.
    EXPECT_EQ(std::string(aus.begin() + static_cast<std::ptrdiff_t>(n - 4),
                          aus.begin() + static_cast<std::ptrdiff_t>(n)),
              std::string("\x00\x00\xFF\xFF", 4));
    const std::string block(aus.begin(), aus.begin() + static_cast<std::ptrdiff_t>(n));
    const std::string ein(bild.begin(), bild.end());
    std::string fehler;
    EXPECT_TRUE(entpacken(block, fehler) == ein);
    EXPECT_EQ(fehler, "");
    // Runs become copies; the first row of repeated rows and noise stay literals, as do rows
    // beyond the window's reach.
    if (f.art != 0 && (f.art != 2 || f.anzahl >= 3)) {
      EXPECT_LT(n, bild.size() / 2 + 64) << "runs must become copies";
    }
    strom += block;
    soll += ein;
  }
  std::string fehler;
  EXPECT_TRUE(entpacken(strom, fehler) == soll) << "the blocks one after another";
  EXPECT_EQ(fehler, "");
}

}  // namespace
}  // namespace quorva::druckhelfer
