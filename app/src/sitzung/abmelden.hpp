#pragma once
// The ERP session cookies: which cookies of the store are taken out, and the logout of the taken
// sessions at their servers, a POST to /api/auth/logout carrying the cookies. Pure rules and the
// blocking send; no platform.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gemeinsam/ergebnis.hpp"
#include "huelle/huelle.hpp"
#include "netz/http.hpp"

namespace quorva::sitzung {

// The names of the ERP session cookie, compared byte for byte.
inline constexpr std::string_view COOKIE_NAMEN[] = {"erp_session", "__Host-erp_session"};
inline constexpr std::string_view ABMELDEN_PFAD = "/api/auth/logout";
// The longest cookie value that is sent.
inline constexpr std::size_t WERT_GRENZE = 4096;

// One taken cookie: the server in origin form, the cookie's name and value.
struct Sitzungscookie {
  std::string server;
  std::string name;
  std::string wert;
  bool operator==(const Sitzungscookie&) const = default;
};

bool ist_sitzungsname(std::string_view name);

// Whether a cookie of the store is taken: an ERP session cookie that the stay-signed-in setting
// does not keep (with it on, only cookies without an expiry are taken).
bool cookie_nehmen(std::string_view name, bool sitzungscookie, bool angemeldet_bleiben);

// 1 to 4,096 bytes, each a cookie-octet of RFC 6265 (no space, comma, semicolon, backslash,
// double quote or control character).
bool wert_gueltig(std::string_view wert);

// One logout request: the server, its logout address and the header line with the pairs.
struct Abmeldung {
  std::string server;
  std::string adresse;
  std::string kopfzeile;  // "Cookie: <name>=<value>; <name>=<value>"
  bool operator==(const Abmeldung&) const = default;
};

// One request per server in the order the servers first appear; records with another name or
// an invalid value are left out; a pair already in the server's header is not added again
// (whole pairs compared, never parts of one).
std::vector<Abmeldung> abmeldungen_bauen(const std::vector<Sitzungscookie>& cookies);

// Sends one request; the status of the completed request or the failure.
using Sender = std::function<Ergebnis<std::uint16_t, netz::HttpFehler>(const netz::HttpAnfrage&)>;

// The shell's HTTP engine, reading only the head of the answer.
Ergebnis<std::uint16_t, netz::HttpFehler> kopf_senden(const netz::HttpAnfrage& anfrage);

// Blocking, on a worker thread: one POST per server with the time-out as limit and deadline,
// each logged under "abmelden" as "<server> ok" (status 200 to 299) or "<server> fehler".
void abmelden_senden(huelle::Huelle& huelle, const std::vector<Sitzungscookie>& cookies,
                     std::chrono::seconds zeitlimit, const Sender& senden = kopf_senden);

}  // namespace quorva::sitzung
