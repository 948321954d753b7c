#pragma once
// For the client's own tests: a request that trusts the given certificate file instead of
// the system's certificate store.

#include <filesystem>

#include "netz/http.hpp"

namespace quorva::netz::intern {

Ergebnis<std::uint16_t, HttpFehler> http_anfrage_mit_zertifikat(
    const HttpAnfrage& anfrage, const KopfRueckruf& kopf, const StueckRueckruf& stueck,
    const std::filesystem::path& zertifikat);

}  // namespace quorva::netz::intern
