#include "json/json_streng.hpp"

#include <string>

#include <gtest/gtest.h>

namespace quorva::json {
namespace {

TEST(JsonStreng, RefusesWhatRfc8259OrTheRulesRefuse) {
  const std::string faelle[] = {
      "",
      " \t\r\n",
      "\xEF\xBB\xBF{}",          // byte-order mark
      "{} x",                    // trailing text
      "{\"a\":1,}",              // trailing comma
      "[1,]",
      "{\"a\":01}",              // leading zero
      "{\"a\":+1}",
      "{\"a\":1.}",
      "{\"a\":1e}",
      "{\"a\":.5}",
      "{\"a\":1e400}",           // overflows binary64
      "{\"a\":-1e400}",
      "{\"a\":True}",
      "{\"a\":NaN}",
      "{\"a\":\"\x01\"}",        // unescaped control character
      "{\"a\":\"\\x41\"}",       // unknown escape
      "{\"a\":\"\\uDC00\"}",     // lone low surrogate
      "{\"a\":\"\\uD800\"}",     // unpaired high surrogate
      "{\"a\":\"\\uD800\\u0041\"}",
      "{\"a\":\"\xC3\"}",        // truncated UTF-8
      "{\"a\":\"\xED\xA0\x80\"}",  // encoded surrogate
      "{\"a\":1,\"a\":2}",       // repeated top-level name
      "{\"\\u0061\":1,\"a\":2}",  // repeated after unescaping
      "\f{}",                    // form feed is no white space
      "{\"a\" 1}",
      "// x\n{}",
      std::string("{}\0x", 4),     // text after a NUL byte
      std::string("\"a\0\"", 4),
  };
  for (const auto& f : faelle) {
    EXPECT_FALSE(json_streng_lesen(f).ok()) << testing::PrintToString(f);
  }
}

TEST(JsonStreng, AcceptsStrictJsonAndKeepsOrder) {
  auto w = json_streng_lesen(" {\"b\":1,\"a\":[true,false,null],\"c\":{\"x\":\"\\u00e4\\uD83D\\uDE00\"},"
                             "\"d\":-0.5e-3,\"e\":18446744073709551615,\"f\":-9223372036854775808} \n");
  ASSERT_TRUE(w.ok()) << w.fehler().text;
  EXPECT_EQ(w->dump(), "{\"b\":1,\"a\":[true,false,null],\"c\":{\"x\":\"\xC3\xA4\xF0\x9F\x98\x80\"},"
                       "\"d\":-0.0005,\"e\":18446744073709551615,\"f\":-9223372036854775808}");
  EXPECT_TRUE(ist_ganzzahl((*w)["b"]));
  EXPECT_TRUE(ist_ganzzahl((*w)["e"]));
  EXPECT_FALSE(ist_ganzzahl((*w)["d"]));
  // A number past 64 bits or written with a fraction is no integer.
  EXPECT_FALSE(ist_ganzzahl(*json_streng_lesen("18446744073709551616")));
  EXPECT_FALSE(ist_ganzzahl(*json_streng_lesen("12.0")));
  EXPECT_FALSE(ist_ganzzahl(*json_streng_lesen("1e2")));
}

TEST(JsonStreng, RepeatedNamesBelowTheTopLevel) {
  const std::string text = "{\"a\":{\"x\":1,\"x\":2}}";
  auto w = json_streng_lesen(text);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ((*w)["a"]["x"], 2);
  EXPECT_FALSE(json_streng_lesen(text, Regeln{.namen_ueberall_eindeutig = true}).ok());
}

TEST(JsonStreng, NestingIsCappedAtSixteen) {
  const auto verschachtelt = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_TRUE(json_streng_lesen(verschachtelt(16)).ok());
  EXPECT_FALSE(json_streng_lesen(verschachtelt(17)).ok());
  EXPECT_FALSE(json_streng_lesen(verschachtelt(100000)).ok());
  EXPECT_TRUE(json_streng_lesen("{\"a\":" + verschachtelt(15) + "}").ok());
  EXPECT_FALSE(json_streng_lesen("{\"a\":" + verschachtelt(16) + "}").ok());
}

}  // namespace
}  // namespace quorva::json
