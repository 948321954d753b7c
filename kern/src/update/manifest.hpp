#pragma once
// The update manifest "aktuell.json" and its detached signature: the checks that turn the two
// files into a verified update record, and the names and addresses derived from it. Everything
// here depends on its arguments alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gemeinsam/ergebnis.hpp"
#include "update/schluessel.hpp"

namespace quorva::update {

inline constexpr std::size_t MANIFEST_GRENZE = 65536;
inline constexpr std::size_t SIGNATUR_GRENZE = 1024;
inline constexpr std::uint64_t GROESSE_GRENZE = 314572800;  // 300 MiB

// Why a manifest was refused, in the order of the checks.
enum class ManifestFehler : std::uint8_t {
  zu_gross = 0,
  signatur = 1,
  json = 2,
  format = 3,
  variante = 4,
  version_ungueltig = 5,
  datei = 6,
  groesse = 7,
  sha256 = 8,
  version_nicht_neuer = 9,
};

// The name by which a refusal is reported, e.g. "version_ungueltig".
std::string_view fehler_name(ManifestFehler fehler);

// A verified update.
struct UpdateDaten {
  std::string version;    // as written in the manifest
  std::string datei;      // as written in the manifest
  std::string adresse;    // where the installer is fetched from
  std::string installer;  // the installer's file name in the download folder
  std::string sha256;     // 64 lower-case hexadecimal digits
  std::uint64_t groesse = 0;

  bool operator==(const UpdateDaten&) const = default;
};

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
};

// "major.minor.patch", each 1 to 9 decimal digits without a leading zero; nothing else.
std::optional<Version> version_lesen(std::string_view text);

// Whether the candidate is a greater version than the running one; false when either is no
// version.
bool version_neuer(std::string_view kandidat, std::string_view laufend);

// The display word of an edition that publishes installers, e.g. "Buero" for "buero" and for
// "buero-linux"; none for a variant word the table does not know.
std::optional<std::string_view> anzeigewort(std::string_view variante);

// "Quorva-Suite-<display word>-<version>-<suffix>", by the variant word.
std::string installer_name(std::string_view variante, std::string_view version);

// Where the installer named by `datei` is fetched from: an https address in normal form as it
// stands, or a plain file name under "<server>/desktop/<variante>/"; none when refused.
std::optional<std::string> datei_adresse(std::string_view datei, std::string_view server,
                                         std::string_view variante);

// "weiterleitung" for 300..399, else "http_<status>".
std::string http_status_text(std::uint16_t status);

// Checks the manifest bytes and their signature file with the key, for this variant word and
// running version; the server address (origin form) resolves a plain installer name.
Ergebnis<UpdateDaten, ManifestFehler> manifest_pruefen(std::string_view manifest,
                                                       std::string_view signatur,
                                                       const Pruefschluessel& schluessel,
                                                       std::string_view variante,
                                                       std::string_view laufende_version,
                                                       std::string_view server);

}  // namespace quorva::update
