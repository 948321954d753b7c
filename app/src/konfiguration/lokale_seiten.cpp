/*
 * Answers requests for the embedded pages without touching the disk. An address is first reduced
 * to its path, which is looked up in the given tables; the hit is then given a content type and
 * its headers. Addresses outside the local origin and unknown paths yield no answer, which leaves
 * the reaction to the caller.
 */
#include "konfiguration/lokale_seiten.hpp"

#include <array>

#include "konfiguration/zugriff.hpp"

namespace quorva::konfiguration {

namespace {

struct Direktive {
  std::string_view name;
  std::string_view quellen;
};

// The bridge talks to the shell through the web-process extension, not over the network, so
// no origin of its own stands beside 'self' and ipc: in connect-src.
constexpr std::array<Direktive, 9> RICHTLINIE{{
    {"default-src", "'none'"},
    {"script-src", "'self'"},
    {"style-src", "'self'"},
    {"img-src", "'self' data:"},
    {"font-src", "'self'"},
    {"connect-src", "'self' ipc:"},
    {"base-uri", "'none'"},
    {"form-action", "'none'"},
    {"frame-ancestors", "'none'"},
}};

bool endet_mit(std::string_view text, std::string_view ende) { return text.ends_with(ende); }

}  // namespace

std::string sicherheitsrichtlinie() {
  std::string text;
  for (const auto& d : RICHTLINIE) {
    // Puts the separator between directives only, giving "default-src 'none'; script-src 'self';
    // ..." without a trailing semicolon.
    if (!text.empty()) text += "; ";
    text += d.name;
    text += ' ';
    text += d.quellen;
  }
  return text;
}

const Kopfzeilen& feste_kopfzeilen() {
  static const Kopfzeilen kopfzeilen{
      {"Cross-Origin-Resource-Policy", "same-origin"},
      {"Permissions-Policy", "camera=(), microphone=(), geolocation=(), display-capture=()"},
      {"X-Content-Type-Options", "nosniff"},
  };
  return kopfzeilen;
}

std::optional<std::string> inhaltstyp(std::string_view pfad, std::string_view daten) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> NACH_ENDUNG{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".txt", "text/plain"},
  }};
  // The extension wins over the content, and the comparison is case-sensitive: ".HTML" finds no
  // type here.
  for (const auto& [endung, typ] : NACH_ENDUNG)
    if (endet_mit(pfad, endung)) return std::string(typ);
  if (daten.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "image/png";
  if (daten.starts_with("wOF2")) return "application/font-woff";
  return std::nullopt;
}

std::optional<std::string> lokaler_pfad(std::string_view adresse) {
  if (!ist_lokal(adresse)) return std::nullopt;
  std::string_view rest = adresse.substr(LOKALER_URSPRUNG.size());
  const auto ende = rest.find_first_of("?#");
  // Cuts at whichever of "?" and "#" comes first, so "/tabs.html?a=1#b" becomes "/tabs.html". If
  // nothing is left, the path is "/".
  if (ende != std::string_view::npos) rest = rest.substr(0, ende);
  if (rest.empty()) return std::string("/");
  return std::string(rest);
}

std::optional<Seitenantwort> seite_beantworten(std::string_view adresse,
                                               std::span<const std::span<const Seitendatei>> tabellen) {
  const auto pfad = lokaler_pfad(adresse);
  // Fewer than two characters means just "/", which names no file; there is no default page.
  if (!pfad || pfad->size() < 2) return std::nullopt;
  const std::string_view gesucht = std::string_view(*pfad).substr(1);
  // The first match ends the search, so a file in an earlier table hides one of the same path in a
  // later table.
  for (const auto& tabelle : tabellen) {
    for (const auto& datei : tabelle) {
      if (datei.pfad != gesucht) continue;
      auto typ = inhaltstyp(datei.pfad, datei.daten);
      // The bytes are only viewed, so the table data must outlive the answer. The fixed headers
      // are copied, which lets the lines below add to them without changing the shared list.
      Seitenantwort antwort{datei.daten, typ.value_or("application/octet-stream"), feste_kopfzeilen()};
      antwort.kopfzeilen.emplace_back("Access-Control-Allow-Origin", std::string(LOKALER_URSPRUNG));
      // Only HTML gets the policy. The test relies on the exact text that inhaltstyp() returns, so
      // a charset added there would silently drop the header.
      if (antwort.inhaltstyp == "text/html")
        antwort.kopfzeilen.emplace_back("Content-Security-Policy", sicherheitsrichtlinie());
      return antwort;
    }
  }
  return std::nullopt;
}

}  // namespace quorva::konfiguration
