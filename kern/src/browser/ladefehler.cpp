/*
 * Turns load failures into status values and sorts those values into the classes network, tls and
 * other. A GError domain name is first resolved to a Fehlerbereich, which together with the error
 * code selects the status; certificate flags take their own route through zertifikat_status. The
 * functions only read constant tables.
 */
#include "browser/ladefehler.hpp"

#include <algorithm>

namespace quorva::browser {
namespace {

constexpr std::array<Fehlerstatus, 6> NETZWERK{
    Fehlerstatus::TIMEOUT,         Fehlerstatus::DISCONNECTED,       Fehlerstatus::CANNOT_CONNECT,
    Fehlerstatus::CONNECTION_RESET, Fehlerstatus::SERVER_UNREACHABLE, Fehlerstatus::HOST_NAME_NOT_RESOLVED,
};

constexpr std::array<Fehlerstatus, 5> ZERTIFIKAT{
    Fehlerstatus::CERTIFICATE_COMMON_NAME_IS_INCORRECT, Fehlerstatus::CERTIFICATE_EXPIRED,
    Fehlerstatus::CLIENT_CERTIFICATE_CONTAINS_ERRORS,   Fehlerstatus::CERTIFICATE_REVOKED,
    Fehlerstatus::CERTIFICATE_IS_INVALID,
};

// Casts each status to an index into FEHLERSTATUS, so that array must stay in the numeric order of
// the enum.
template <std::size_t N>
bool benannt_in(const std::array<Fehlerstatus, N>& zeile, std::string_view name) {
  return std::any_of(zeile.begin(), zeile.end(), [&](Fehlerstatus s) {
    return FEHLERSTATUS[static_cast<std::size_t>(s)] == name;
  });
}

}  // namespace

std::string_view ladefehlerart_text(Ladefehlerart art) {
  switch (art) {
    case Ladefehlerart::network: return "network";
    case Ladefehlerart::tls: return "tls";
    case Ladefehlerart::other: break;
  }
  return "other";
}

std::string fehlerstatus_name(std::int32_t status) {
  if (status >= 0 && static_cast<std::size_t>(status) < FEHLERSTATUS.size()) {
    return std::string(FEHLERSTATUS[static_cast<std::size_t>(status)]);
  }
  return std::to_string(status);
}

Ladefehlerart fehlerstatus_art(std::int32_t status) {
  // A value outside the table becomes its decimal text, which matches no name: 7 gives "TIMEOUT"
  // and network, 19 gives "19" and other.
  const std::string name = fehlerstatus_name(status);
  if (benannt_in(NETZWERK, name)) return Ladefehlerart::network;
  if (benannt_in(ZERTIFIKAT, name)) return Ladefehlerart::tls;
  return Ladefehlerart::other;
}

std::optional<Fehlerbereich> fehlerbereich_aus_quark(std::string_view quark) {
  for (const auto& b : FEHLERBEREICHE) {
    if (b.quark == quark) return b.bereich;
  }
  return std::nullopt;
}

Fehlerstatus ladefehler_status(std::optional<Fehlerbereich> bereich, std::int32_t code) {
  if (bereich) {
    for (const auto& z : LADEFEHLER) {
      // Codes repeat across domains, so both must match: code 2 is HOST_NAME_NOT_RESOLVED for the
      // resolver but REDIRECT_FAILED for libsoup.
      if (z.bereich == *bereich && z.code == code) return z.status;
    }
  }
  return Fehlerstatus::UNEXPECTED_ERROR;
}

Fehlerstatus zertifikat_status(std::uint32_t tls_flaggen) {
  for (const auto& z : ZERTIFIKATFEHLER) {
    // Row order decides when several flags are set: bad identity with expired (2 | 8) gives
    // CERTIFICATE_COMMON_NAME_IS_INCORRECT.
    if ((z.flaggen & tls_flaggen) != 0) return z.status;
  }
  return Fehlerstatus::CERTIFICATE_IS_INVALID;
}

}  // namespace quorva::browser
