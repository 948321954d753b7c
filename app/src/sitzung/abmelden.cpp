/*
 * Turns taken session cookies into logout requests and sends them one after another on the calling
 * thread. abmelden_senden has abmeldungen_bauen filter the cookies and merge them into one header
 * per server, then hands each request to the sender and logs its outcome; a failed server does not
 * stop the ones after it. The rule for taking a cookie stands apart from this path and is applied
 * earlier, during the sweep.
 */
#include "sitzung/abmelden.hpp"

#include <algorithm>

#include "huelle/protokoll.hpp"

namespace quorva::sitzung {

namespace {

// The gaps between the ranges are 0x22, 0x2C, 0x3B and 0x5C. A semicolon (0x3B) let through would
// begin another pair in the header line, and a line break would end the header.
bool cookie_oktett(unsigned char c) {
  return c == 0x21 || (c >= 0x23 && c <= 0x2B) || (c >= 0x2D && c <= 0x3A) || (c >= 0x3C && c <= 0x5B) ||
         (c >= 0x5D && c <= 0x7E);
}

}  // namespace

bool ist_sitzungsname(std::string_view name) {
  return std::find(std::begin(COOKIE_NAMEN), std::end(COOKIE_NAMEN), name) != std::end(COOKIE_NAMEN);
}

bool cookie_nehmen(std::string_view name, bool sitzungscookie, bool angemeldet_bleiben) {
  return ist_sitzungsname(name) && (sitzungscookie || !angemeldet_bleiben);
}

bool wert_gueltig(std::string_view wert) {
  return !wert.empty() && wert.size() <= WERT_GRENZE &&
         std::all_of(wert.begin(), wert.end(), [](char c) { return cookie_oktett(static_cast<unsigned char>(c)); });
}

std::vector<Abmeldung> abmeldungen_bauen(const std::vector<Sitzungscookie>& cookies) {
  std::vector<Abmeldung> anfragen;
  std::vector<std::vector<std::string>> paare;  // beside each request: the pairs it carries
  for (const auto& c : cookies) {
    if (!ist_sitzungsname(c.name) || !wert_gueltig(c.wert)) continue;
    const std::string paar = c.name + "=" + c.wert;
    const auto it = std::find_if(anfragen.begin(), anfragen.end(), [&](const Abmeldung& a) { return a.server == c.server; });
    if (it == anfragen.end()) {
      anfragen.push_back({c.server, c.server + std::string(ABMELDEN_PFAD), "Cookie: " + paar});
      paare.push_back({paar});
      continue;
    }
    // Both vectors grow only together in the branch above, so a request's index also finds its
    // pairs.
    auto& bisher = paare[static_cast<std::size_t>(it - anfragen.begin())];
    // Searching the header text instead would drop valid pairs: "erp_session=ab" is also found
    // inside "erp_session=abc" and inside "__Host-erp_session=ab".
    if (std::find(bisher.begin(), bisher.end(), paar) != bisher.end()) continue;
    bisher.push_back(paar);
    it->kopfzeile += "; " + paar;
  }
  return anfragen;
}

Ergebnis<std::uint16_t, netz::HttpFehler> kopf_senden(const netz::HttpAnfrage& anfrage) {
  return netz::http_anfrage(anfrage, netz::kopf_ohne_koerper, netz::stueck_weiter);
}

void abmelden_senden(huelle::Huelle& huelle, const std::vector<Sitzungscookie>& cookies,
                     std::chrono::seconds zeitlimit, const Sender& senden) {
  for (const auto& a : abmeldungen_bauen(cookies)) {
    netz::HttpAnfrage anfrage;
    anfrage.methode = "POST";
    anfrage.url = a.adresse;
    anfrage.kopfzeilen = {a.kopfzeile};
    // Each server gets the full time anew, so with 5 s three silent servers can hold the worker
    // for about 15 s.
    anfrage.zeitlimit = zeitlimit;
    anfrage.frist = zeitlimit;
    const auto status = senden(anfrage);
    // The result is tested before its value is read; a completed request with status 302 or 401
    // still counts as "fehler". The log gets the server alone, without cookie values.
    const bool ok = status && status.wert() >= 200 && status.wert() <= 299;
    huelle::protokoll(huelle, "abmelden", a.server + (ok ? " ok" : " fehler"));
  }
}

}  // namespace quorva::sitzung
