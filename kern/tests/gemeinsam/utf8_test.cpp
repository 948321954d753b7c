#include "gemeinsam/utf8.hpp"

#include <gtest/gtest.h>

namespace quorva::utf8 {
namespace {

TEST(Utf8, RefusesMalformedSequences) {
  const std::string faelle[] = {
      "\xC0\xAF",          // overlong "/"
      "\xE0\x80\xAF",      // overlong, three bytes
      "\xED\xA0\x80",      // surrogate U+D800
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xE2\x82",          // truncated
      "\x80",              // lone continuation byte
      "\xFF",
  };
  for (const auto& f : faelle) {
    EXPECT_FALSE(gueltig(f)) << testing::PrintToString(f);
  }
  EXPECT_TRUE(gueltig("K\xC3\xBC\x6E\x64\x65\xE2\x82\xAC\xF0\x9F\x98\x80"));
}

TEST(Utf8, ReplacesEachMaximalSubpartOnce) {
  struct Fall {
    std::string ein, aus;
  };
  const Fall faelle[] = {
      {"a\xE2\x82", "a\uFFFD"},               // truncated at the end
      {"\xE2\x82z", "\uFFFDz"},               // truncated before ASCII
      {"\xF0\x9F\x98", "\uFFFD"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},           // C0 is never a lead byte
      {"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},  // overlong: 80 is outside E0's range
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xE2\x82\xE2\x82\xAC", "\uFFFD\u20AC"},
      {"\xFF\x80", "\uFFFD\uFFFD"},
      {"ok \u00E4", "ok \u00E4"},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(ersetzend(f.ein), f.aus) << testing::PrintToString(f.ein);
  }
}

TEST(Utf8, RoundTripAndLength) {
  const std::u32string text = U"a\u00E4\u20AC\U0001F600";
  EXPECT_EQ(dekodieren(kodieren(text)), text);
  EXPECT_EQ(laenge(kodieren(text)), 4u);
}

TEST(Utf8, TrimsTheTrimSetButNotNel) {
  EXPECT_EQ(trimmen("\u00A0\u3000 \t x y \u2028\uFEFF\r\n"), "x y");
  EXPECT_EQ(trimmen("\u0085x\u0085"), "\u0085x\u0085");
  EXPECT_EQ(trimmen("\u2000\u200A\u205F\u202F\u1680"), "");
  EXPECT_EQ(trimmen(""), "");
  // Invalid bytes are not trimmed away.
  EXPECT_EQ(trimmen(" \xFF "), "\xFF");
}

}  // namespace
}  // namespace quorva::utf8
