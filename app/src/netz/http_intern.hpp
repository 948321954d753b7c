#pragma once
// For the client's own tests: a request that trusts the given certificate file instead of
// the system's certificate store, and the choice of the proxy.

#include <filesystem>
#include <string>
#include <vector>

#include "netz/http.hpp"

namespace quorva::netz::intern {

// The proxy for libcurl (CURLOPT_PROXY) from the desktop's answer for an address, best first:
// the first entry libcurl can use, with its scheme in libcurl's form; an empty text (direct)
// for "direct://", for an empty answer and when no entry can be used.
std::string curl_proxy(const std::vector<std::string>& proxies);

Ergebnis<std::uint16_t, HttpFehler> http_anfrage_mit_zertifikat(
    const HttpAnfrage& anfrage, const KopfRueckruf& kopf, const StueckRueckruf& stueck,
    const std::filesystem::path& zertifikat);

}  // namespace quorva::netz::intern
