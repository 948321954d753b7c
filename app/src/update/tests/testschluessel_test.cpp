// A build made with tests/schluessel/e2e.cmake has the test key built in: a manifest signed with
// its private half verifies with the built-in key. Other builds skip this.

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
  if (eingebaut->bytes() != test->bytes()) GTEST_SKIP() << "not an end-to-end build";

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
