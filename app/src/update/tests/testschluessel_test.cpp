// A program that links the test key of tests/schluessel (as the end-to-end shell does) has it
// built in: a manifest signed with its private half verifies with the built-in key.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>

#include "hilfen.hpp"
#include "update/schluessel.hpp"

namespace quorva::update {
namespace {

namespace fs = std::filesystem;

TEST(Testschluessel, SigniertFuerDenEingebautenSchluessel) {
  const fs::path ordner = QUORVA_TESTSCHLUESSEL_ORDNER;
  auto eingebaut = schluessel_lesen();
  auto test = schluessel_aus_text(test::lesen(ordner / "update-test.pem"));
  ASSERT_TRUE(eingebaut.ok());
  ASSERT_TRUE(test.ok());
  ASSERT_EQ(eingebaut->bytes(), test->bytes()) << "the test key is not the built-in key";

  test::TempOrdner t;
  const std::string text = R"({"format":1})";
  test::schreiben(t.pfad() / "m", text);
  test::ausfuehren("openssl pkeyutl -sign -rawin -inkey '" + (ordner / "update-test-privat.pem").string() +
                   "' -in '" + (t.pfad() / "m").string() + "' -out '" + (t.pfad() / "s").string() + "'");
  const std::string roh = test::lesen(t.pfad() / "s");
  ASSERT_EQ(roh.size(), 64u);
  std::array<unsigned char, 64> signatur{};
  std::memcpy(signatur.data(), roh.data(), 64);
  EXPECT_TRUE(signatur_gueltig(signatur, text, *eingebaut));
  EXPECT_FALSE(signatur_gueltig(signatur, text + " ", *eingebaut));
}

}  // namespace
}  // namespace quorva::update
