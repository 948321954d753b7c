/*
 * Compares the complete argument vector built for a print call, so the order, the spelling and the
 * number of elements all count. The printer and the file come first in each case; a copy count of
 * 1 and an empty title add nothing.
 */
#include <gtest/gtest.h>

#include "druck/helferargumente.hpp"

namespace quorva::druck {
namespace {

using Liste = std::vector<std::string>;

TEST(DruckhelferArgumente, EineKopieOhneTitelGibtFuenfArgumente) {
  EXPECT_EQ(druckhelfer_argumente("A4", "/tmp/a.pdf", 1, ""),
            (Liste{"drucken", "--drucker", "A4", "--datei", "/tmp/a.pdf"}));
}

TEST(DruckhelferArgumente, KopienUndTitelFolgenInDieserReihe) {
  EXPECT_EQ(druckhelfer_argumente("A4", "/tmp/a.pdf", 10, ""),
            (Liste{"drucken", "--drucker", "A4", "--datei", "/tmp/a.pdf", "--kopien", "10"}));
  // The blanks in the path and the title stay inside one element each.
  EXPECT_EQ(druckhelfer_argumente("\\\\srv\\Büro", "/tmp/a b.pdf", 2, "Rechnung 4711"),
            (Liste{"drucken", "--drucker", "\\\\srv\\Büro", "--datei", "/tmp/a b.pdf", "--kopien",
                   "2", "--titel", "Rechnung 4711"}));
}

TEST(DruckhelferArgumente, WerteStehenUnveraendert) {
  // Nothing is quoted: a title that looks like an option is still the value of --titel.
  EXPECT_EQ(druckhelfer_argumente("PDF", "/x.pdf", 1, "--kopien 3"),
            (Liste{"drucken", "--drucker", "PDF", "--datei", "/x.pdf", "--titel", "--kopien 3"}));
  // Quotes and $(c) come through as plain characters, with no escaping added.
  EXPECT_EQ(druckhelfer_argumente("PDF", "/x.pdf", 1, "\"a\" 'b' $(c)"),
            (Liste{"drucken", "--drucker", "PDF", "--datei", "/x.pdf", "--titel", "\"a\" 'b' $(c)"}));
}

}  // namespace
}  // namespace quorva::druck
