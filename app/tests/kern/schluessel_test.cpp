/*
 * Checks the random call key twice: once from the real kernel source, and once from a scripted
 * source that plays short reads and errors. The scripted runs show that interrupted or blocked
 * reads are repeated up to a limit, while other errors end the attempt at once.
 */
#include "plattform/schluessel.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

using namespace quorva::plattform;

namespace {

// A source that plays its answers in turn: a positive count gives that many bytes, else -1
// with the errno given; after the list every call fails with the last answer again.
struct Folge {
  struct Schritt {
    ssize_t n;
    int fehler;
  };
  std::vector<Schritt> schritte;
  std::size_t i = 0;
  int aufrufe = 0;
  ssize_t operator()(void* ziel, std::size_t n) {
    ++aufrufe;
    // The index sticks to the last step, so a one-step list acts as a source that fails for ever.
    const auto s = schritte[std::min(i++, schritte.size() - 1)];
    if (s.n > 0) {
      // Never writes more than was asked for, even if the step offers more.
      const auto k = std::min(static_cast<std::size_t>(s.n), n);
      std::memset(ziel, 0xab, k);
      return static_cast<ssize_t>(k);
    }
    errno = s.fehler;
    return s.n;
  }
};

TEST(Aufrufschluessel, AusDemKernel) {
  auto a = aufrufschluessel();
  auto b = aufrufschluessel();
  ASSERT_TRUE(a.ok() && b.ok());
  // 32 bytes written as two lowercase hex digits each.
  EXPECT_EQ(a.wert().size(), 64u);
  EXPECT_EQ(a.wert().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a.wert(), b.wert());
}

TEST(Aufrufschluessel, WiederholtNurUnterbrocheneLesungenUndEndet) {
  struct Fall {
    const char* name;
    std::vector<Folge::Schritt> schritte;
    bool ok;
    int hoechstens;  // calls of the source
  };
  // In the first row 5 bytes arrive, two calls fail and the 30 offered are cut to the 27 still
  // needed: 4 calls. A read of 0 bytes also counts against the limit.
  const std::vector<Fall> faelle{
      {"kurze Lesungen", {{5, 0}, {-1, EINTR}, {-1, EAGAIN}, {30, 0}}, true, 4},
      {"anderer Fehler sofort", {{-1, ENOSYS}}, false, 1},
      {"Fehler nach Teil", {{8, 0}, {-1, EFAULT}}, false, 2},
      {"immer unterbrochen", {{-1, EINTR}}, false, SCHLUESSEL_VERSUCHE + 1},
      {"immer blockiert", {{-1, EAGAIN}}, false, SCHLUESSEL_VERSUCHE + 1},
      {"nie ein Byte", {{0, 0}}, false, SCHLUESSEL_VERSUCHE + 1},
  };
  for (const auto& fall : faelle) {
    Folge folge{fall.schritte};
    auto schluessel = aufrufschluessel([&](void* z, std::size_t n) { return folge(z, n); });
    EXPECT_EQ(schluessel.ok(), fall.ok) << fall.name;
    EXPECT_LE(folge.aufrufe, fall.hoechstens) << fall.name;
    if (schluessel.ok()) {
      std::string erwartet;
      for (int i = 0; i < 32; ++i) erwartet += "ab";
      EXPECT_EQ(schluessel.wert(), erwartet) << fall.name;
    } else {
      // rfind from position 0 tests for a prefix: the error text must begin with the name of the
      // call.
      EXPECT_EQ(schluessel.fehler().text.rfind("getrandom: ", 0), 0u) << fall.name;
    }
  }
}

}  // namespace
