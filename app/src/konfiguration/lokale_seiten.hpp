#pragma once
// Serving the embedded local pages: lookup by path, content type, the security policy of the
// HTML pages and the headers of every response.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lokal/lokal.hpp"

namespace quorva::konfiguration {

// The one origin under which the shell serves its embedded pages.
using lokal::LOKALER_URSPRUNG;

// One embedded file: its path relative to the page folder (without a leading "/") and its bytes.
struct Seitendatei {
  std::string_view pfad;
  std::string_view daten;
};

using Kopfzeilen = std::vector<std::pair<std::string, std::string>>;

// The security policy sent with every HTML page.
std::string sicherheitsrichtlinie();

// The headers every served file carries (besides content type, origin and policy).
const Kopfzeilen& feste_kopfzeilen();

// The content type of a file: by extension for .html .js .css .json .svg .txt, by content for
// PNG and WOFF2; none when neither tells.
std::optional<std::string> inhaltstyp(std::string_view pfad, std::string_view daten);

// The path of an address on the local page origin, without query and fragment ("/tabs.html");
// none for any other address.
std::optional<std::string> lokaler_pfad(std::string_view adresse);

struct Seitenantwort {
  std::string_view daten;
  std::string inhaltstyp;
  Kopfzeilen kopfzeilen;  // every header, content type excluded
};

// The answer to a request for `adresse`, looked up in the tables in order; none when the
// address is not on the local page origin or names no file.
std::optional<Seitenantwort> seite_beantworten(std::string_view adresse,
                                               std::span<const std::span<const Seitendatei>> tabellen);

}  // namespace quorva::konfiguration
