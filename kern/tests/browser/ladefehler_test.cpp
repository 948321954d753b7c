/*
 * Checks how a load failure becomes a status number, a name and one of three classes, using plain
 * strings and numbers in place of live GLib errors. A quark string gives a domain, the domain and
 * code give a Fehlerstatus, and fehlerstatus_art turns that into network, tls or other.
 * Certificate problems take a second way in, as a flag mask through zertifikat_status, and meet
 * the first at fehlerstatus_art. The tests share no state and can run in any order.
 */
#include "browser/ladefehler.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace quorva::browser {
namespace {

// 18 is the last value with a name and 19 the first without, so these two pin the upper edge; -1
// pins the lower one. INT32_MIN is included because its magnitude does not fit in an int32, so a
// conversion that simply negates the number would overflow.
TEST(Ladefehler, NamesByValueAndDecimalOutside) {
  EXPECT_EQ(fehlerstatus_name(0), "UNKNOWN");
  EXPECT_EQ(fehlerstatus_name(5), "CERTIFICATE_IS_INVALID");
  EXPECT_EQ(fehlerstatus_name(18), "VALID_PROXY_AUTHENTICATION_REQUIRED");
  EXPECT_EQ(fehlerstatus_name(19), "19");
  EXPECT_EQ(fehlerstatus_name(-1), "-1");
  EXPECT_EQ(fehlerstatus_name(INT32_MIN), "-2147483648");
  EXPECT_EQ(fehlerstatus_name(INT32_MAX), "2147483647");
}

// The two sets list the whole of network and tls. Whatever is in neither has to be other,
// including numbers that have no name.
TEST(Ladefehler, ClassesOfEveryStatus) {
  const std::set<std::int32_t> netz{6, 7, 10, 11, 12, 13};
  const std::set<std::int32_t> tls{1, 2, 3, 4, 5};
  // Starts below 0 and runs well past 18, so both edges of the named range are crossed.
  for (std::int32_t s = -2; s <= 42; ++s) {
    const Ladefehlerart erwartet = netz.count(s)  ? Ladefehlerart::network
                                   : tls.count(s) ? Ladefehlerart::tls
                                                  : Ladefehlerart::other;
    EXPECT_EQ(fehlerstatus_art(s), erwartet) << s;
  }
  // The loop knows only numbers. These two checks go by enumerator, so they would notice if one of
  // them were renumbered into a network or tls value.
  EXPECT_EQ(fehlerstatus_art(static_cast<std::int32_t>(Fehlerstatus::CONNECTION_ABORTED)),
            Ladefehlerart::other);
  EXPECT_EQ(fehlerstatus_art(static_cast<std::int32_t>(Fehlerstatus::OPERATION_CANCELED)),
            Ladefehlerart::other);
  EXPECT_EQ(ladefehlerart_text(Ladefehlerart::network), "network");
  EXPECT_EQ(ladefehlerart_text(Ladefehlerart::tls), "tls");
  EXPECT_EQ(ladefehlerart_text(Ladefehlerart::other), "other");
}

// A code means something only within its domain, and the rows rely on that: 0 is an unresolved
// host from the resolver, an invalid response from libsoup and an unexpected error from GIO.
// Likewise 302 is a cancelled load under "WebKitNetworkError" but unexpected under an unknown
// quark.
TEST(Ladefehler, WebkitLoadErrorsMapOntoStatusAndClass) {
  struct Fall {
    std::string_view quark;
    std::int32_t code;
    Fehlerstatus status;
    Ladefehlerart art;
  };
  const Fall faelle[] = {
      // Stopped navigations: never a load error (class other, OPERATION_CANCELED).
      {"WebKitNetworkError", 302, Fehlerstatus::OPERATION_CANCELED, Ladefehlerart::other},
      {"WebKitPolicyError", 102, Fehlerstatus::OPERATION_CANCELED, Ladefehlerart::other},
      {"WebKitPluginError", 204, Fehlerstatus::OPERATION_CANCELED, Ladefehlerart::other},
      {"g-io-error-quark", 19, Fehlerstatus::OPERATION_CANCELED, Ladefehlerart::other},
      // Network failures.
      {"g-resolver-error-quark", 0, Fehlerstatus::HOST_NAME_NOT_RESOLVED, Ladefehlerart::network},
      {"g-io-error-quark", 39, Fehlerstatus::CANNOT_CONNECT, Ladefehlerart::network},
      {"g-io-error-quark", 24, Fehlerstatus::TIMEOUT, Ladefehlerart::network},
      {"g-io-error-quark", 37, Fehlerstatus::SERVER_UNREACHABLE, Ladefehlerart::network},
      {"g-io-error-quark", 38, Fehlerstatus::DISCONNECTED, Ladefehlerart::network},
      {"g-io-error-quark", 44, Fehlerstatus::CONNECTION_RESET, Ladefehlerart::network},
      {"g-io-error-quark", 34, Fehlerstatus::CONNECTION_RESET, Ladefehlerart::network},
      // A refused certificate.
      {"g-tls-error-quark", 2, Fehlerstatus::CERTIFICATE_IS_INVALID, Ladefehlerart::tls},
      // Others: logged, no error page.
      {"soup-session-error-quark", 2, Fehlerstatus::REDIRECT_FAILED, Ladefehlerart::other},
      {"soup-session-error-quark", 0, Fehlerstatus::ERROR_HTTP_INVALID_SERVER_RESPONSE,
       Ladefehlerart::other},
      {"WebKitPolicyError", 103, Fehlerstatus::UNEXPECTED_ERROR, Ladefehlerart::other},
      {"g-io-error-quark", 0, Fehlerstatus::UNEXPECTED_ERROR, Ladefehlerart::other},
      {"g-tls-error-quark", 4, Fehlerstatus::UNEXPECTED_ERROR, Ladefehlerart::other},
      {"irgendein-quark", 302, Fehlerstatus::UNEXPECTED_ERROR, Ladefehlerart::other},
  };
  for (const auto& f : faelle) {
    // Both steps run in sequence, as for a real error: "g-io-error-quark" with 39 gives
    // CANNOT_CONNECT, and that status alone then gives network. An unknown quark must still yield
    // a domain that can be passed on.
    const Fehlerstatus s = ladefehler_status(fehlerbereich_aus_quark(f.quark), f.code);
    EXPECT_EQ(s, f.status) << f.quark << " " << f.code;
    EXPECT_EQ(fehlerstatus_art(static_cast<std::int32_t>(s)), f.art) << f.quark << " " << f.code;
  }
}

// The key is the pair of domain and code, since the same number may appear under several domains.
// Two rows with the same pair would give one error two possible answers.
TEST(Ladefehler, TableHoldsEachCodeOnce) {
  std::set<std::pair<Fehlerbereich, std::int32_t>> gesehen;
  for (const auto& z : LADEFEHLER) {
    // `emplace` returns false in `second` when the pair is already in the set, so the failure
    // names the later of the two rows.
    EXPECT_TRUE(gesehen.emplace(z.bereich, z.code).second) << z.name;
  }
}

// Several flags can be set at once, yet one status comes out. The combined rows fix the ranking:
// an expired certificate that is also revoked reports the revocation, one with a wrong identity
// reports the identity, and one from an unknown issuer reports CERTIFICATE_IS_INVALID, so expiry
// gives way in all three. An empty mask and an unassigned bit such as 1u << 20 also end in
// CERTIFICATE_IS_INVALID.
TEST(Ladefehler, CertificateFlagsGiveTheMostSeriousStatus) {
  struct Fall {
    std::uint32_t flaggen;
    Fehlerstatus status;
  };
  const Fall faelle[] = {
      {TLS_UNBEKANNTE_STELLE, Fehlerstatus::CERTIFICATE_IS_INVALID},
      {TLS_FALSCHE_IDENTITAET, Fehlerstatus::CERTIFICATE_COMMON_NAME_IS_INCORRECT},
      {TLS_ABGELAUFEN, Fehlerstatus::CERTIFICATE_EXPIRED},
      {TLS_NOCH_NICHT_GUELTIG, Fehlerstatus::CERTIFICATE_EXPIRED},
      {TLS_WIDERRUFEN, Fehlerstatus::CERTIFICATE_REVOKED},
      {TLS_UNSICHER, Fehlerstatus::CERTIFICATE_IS_INVALID},
      {TLS_ALLGEMEIN, Fehlerstatus::CERTIFICATE_IS_INVALID},
      {TLS_ABGELAUFEN | TLS_FALSCHE_IDENTITAET, Fehlerstatus::CERTIFICATE_COMMON_NAME_IS_INCORRECT},
      {TLS_ABGELAUFEN | TLS_WIDERRUFEN, Fehlerstatus::CERTIFICATE_REVOKED},
      {TLS_ABGELAUFEN | TLS_UNBEKANNTE_STELLE, Fehlerstatus::CERTIFICATE_IS_INVALID},
      {0, Fehlerstatus::CERTIFICATE_IS_INVALID},
      {1u << 20, Fehlerstatus::CERTIFICATE_IS_INVALID},
  };
  for (const auto& f : faelle) {
    const Fehlerstatus s = zertifikat_status(f.flaggen);
    EXPECT_EQ(s, f.status) << f.flaggen;
    // Holds for the empty and unknown masks too: whatever the flags, a certificate problem must
    // not slip into network or other.
    EXPECT_EQ(fehlerstatus_art(static_cast<std::int32_t>(s)), Ladefehlerart::tls);
  }
}

}  // namespace
}  // namespace quorva::browser
