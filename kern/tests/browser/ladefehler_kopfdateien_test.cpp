// Checks the load-error table and the feature switches against the installed WebKitGTK, GIO and libsoup: every row names
// a code by its C name, and that name must have the row's value in the row's domain.
#include "browser/browserargumente.hpp"
#include "browser/ladefehler.hpp"

#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <map>
#include <string>

namespace quorva::browser {
namespace {

// Pairs a code with its domain because the number alone is ambiguous: GIO, GLib's resolver and
// libsoup each count their codes on their own. The domain is a GQuark, which GLib hands out at run
// time, so it has no fixed value to write down.
struct Echt {
  GQuark bereich;
  int code;
};

// `#name` turns the constant into its own spelling, so the key and the value come from one token
// and cannot drift apart. A constant the installed headers do not declare stops the build here.
#define ZEILE(bereich, name) {#name, Echt{bereich, name}}

// The map is built on the first call and then kept, since the domain macros call functions that
// register quarks. Returning a reference matters: the test compares an iterator from one call with
// `end()` from another, which is valid only within the same container.
const std::map<std::string, Echt>& echte_codes() {
  static const std::map<std::string, Echt> codes{
      ZEILE(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED),
      ZEILE(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT),
      ZEILE(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL),
      ZEILE(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED),
      ZEILE(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST),
      ZEILE(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FAILED),
      ZEILE(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE),
      ZEILE(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI),
      ZEILE(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE),
      ZEILE(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT),
      ZEILE(WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD),
      ZEILE(G_IO_ERROR, G_IO_ERROR_CANCELLED),
      ZEILE(G_IO_ERROR, G_IO_ERROR_TIMED_OUT),
      ZEILE(G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND),
      ZEILE(G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT),
      ZEILE(G_IO_ERROR, G_IO_ERROR_INVALID_DATA),
      ZEILE(G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE),
      ZEILE(G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE),
      ZEILE(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED),
      ZEILE(G_IO_ERROR, G_IO_ERROR_PROXY_FAILED),
      ZEILE(G_IO_ERROR, G_IO_ERROR_PROXY_AUTH_FAILED),
      ZEILE(G_IO_ERROR, G_IO_ERROR_PROXY_NEED_AUTH),
      ZEILE(G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED),
      ZEILE(G_IO_ERROR, G_IO_ERROR_NOT_CONNECTED),
      ZEILE(G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND),
      ZEILE(G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE),
      ZEILE(G_RESOLVER_ERROR, G_RESOLVER_ERROR_INTERNAL),
      ZEILE(G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE),
      ZEILE(G_TLS_ERROR, G_TLS_ERROR_CERTIFICATE_REQUIRED),
      ZEILE(G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE_PASSWORD),
      ZEILE(SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_PARSING),
      ZEILE(SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_ENCODING),
      ZEILE(SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS),
      ZEILE(SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_RESTARTS),
      ZEILE(SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_REDIRECT_NO_LOCATION),
      ZEILE(SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_REDIRECT_BAD_URI),
  };
  return codes;
}

// The walk goes from LADEFEHLER to the map, so a row added to that table also needs a ZEILE above,
// or the test stops at it.
TEST(LadefehlerKopfdateien, EveryRowMatchesTheInstalledLibraries) {
  for (const auto& z : LADEFEHLER) {
    const auto echt = echte_codes().find(std::string(z.name));
    // ASSERT, not EXPECT: the next line dereferences the iterator, which must not happen at
    // `end()`.
    ASSERT_NE(echt, echte_codes().end()) << z.name;
    EXPECT_EQ(z.code, echt->second.code) << z.name;
    // The domain is compared by way of its string, the form that stays the same between runs.
    // G_IO_ERROR, for example, becomes "g-io-error-quark", which must lead back to the row's own
    // domain.
    const std::string_view quark = g_quark_to_string(echt->second.bereich);
    EXPECT_EQ(fehlerbereich_aus_quark(quark), z.bereich) << z.name << " " << quark;
  }
}

// zertifikat_status reads a raw bit mask, so each constant has to be the very bit GIO sets; with
// another value a certificate problem would get the wrong status.
TEST(LadefehlerKopfdateien, CertificateFlagsMatchGio) {
  EXPECT_EQ(TLS_UNBEKANNTE_STELLE, static_cast<std::uint32_t>(G_TLS_CERTIFICATE_UNKNOWN_CA));
  EXPECT_EQ(TLS_FALSCHE_IDENTITAET, static_cast<std::uint32_t>(G_TLS_CERTIFICATE_BAD_IDENTITY));
  EXPECT_EQ(TLS_NOCH_NICHT_GUELTIG, static_cast<std::uint32_t>(G_TLS_CERTIFICATE_NOT_ACTIVATED));
  EXPECT_EQ(TLS_ABGELAUFEN, static_cast<std::uint32_t>(G_TLS_CERTIFICATE_EXPIRED));
  EXPECT_EQ(TLS_WIDERRUFEN, static_cast<std::uint32_t>(G_TLS_CERTIFICATE_REVOKED));
  EXPECT_EQ(TLS_UNSICHER, static_cast<std::uint32_t>(G_TLS_CERTIFICATE_INSECURE));
  EXPECT_EQ(TLS_ALLGEMEIN, static_cast<std::uint32_t>(G_TLS_CERTIFICATE_GENERIC_ERROR));
}

// The list belongs to this test until the unref at the end. The checks in between are EXPECTs,
// which carry on after a failure and so still reach it.
TEST(LadefehlerKopfdateien, WebkitKnowsEveryFeatureSwitch) {
  WebKitFeatureList* liste = webkit_settings_get_all_features();
  // Comparing a string_view with the C string compares characters, not pointers, and is
  // case-sensitive.
  const auto bekannt = [&](std::string_view id) {
    for (gsize i = 0; i < webkit_feature_list_get_length(liste); ++i) {
      if (id == webkit_feature_get_identifier(webkit_feature_list_get(liste, i))) return true;
    }
    return false;
  };
  for (const auto& u : ARGUMENT_UMSETZUNGEN) {
    // Rows handled in another way carry an empty WebKit name, so there is nothing to look up for
    // them.
    if (u.umsetzung == Umsetzung::webkit_funktion) {
      EXPECT_TRUE(bekannt(u.webkit_funktion)) << u.webkit_funktion;
    }
  }
  webkit_feature_list_unref(liste);
}

}  // namespace
}  // namespace quorva::browser
