#pragma once
// The download folder "update" in the data folder: at rest empty, or holding the manifest, its
// signature and the installer of one verified update. Reading a stored update back, checking an
// installer file, emptying the folder and storing manifest and signature.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gemeinsam/ergebnis.hpp"
#include "update/manifest.hpp"
#include "update/schluessel.hpp"

namespace quorva::update {

inline constexpr std::string_view MANIFEST_DATEI = "aktuell.json";
inline constexpr std::string_view SIGNATUR_DATEI = "aktuell.json.sig";

// What reading back a stored update needs.
struct UpdateKontext {
  std::filesystem::path ordner;  // the download folder
  std::string server;            // production address, origin form
  std::string variante;          // variant word
  std::string version;           // the running shell's version
  Pruefschluessel schluessel;
};

// The stored update when its manifest, signature and installer all verify; none otherwise.
std::optional<UpdateDaten> update_laden(const UpdateKontext& kontext);

// The installer must be a regular file (a link is refused) of exactly `groesse` bytes whose
// SHA-256 is `sha256`. Failures before hashing give "groesse", later ones "sha256".
Ergebnis<void, ManifestFehler> installer_pruefen(const std::filesystem::path& pfad,
                                                 std::uint64_t groesse, std::string_view sha256);

// Removes every entry of the folder except those named in `behalten`. Links are removed as
// links; nothing outside the folder is touched. Failures are ignored; a folder that cannot be
// opened (missing, not a folder, itself a link) is left alone.
void downloadordner_leeren(const std::filesystem::path& ordner,
                           std::span<const std::string> behalten);

// The clean-up at start: keeps a stored update that verifies and answers it, else empties the
// folder.
std::optional<UpdateDaten> update_aufraeumen(const UpdateKontext& kontext);

// Store the signature or manifest atomically; an earlier failure is passed on and nothing is
// written.
std::optional<EAFehler> signatur_ablegen(std::optional<EAFehler> frueher,
                                         const std::filesystem::path& ordner,
                                         std::string_view bytes);
std::optional<EAFehler> manifest_ablegen(std::optional<EAFehler> frueher,
                                         const std::filesystem::path& ordner,
                                         std::string_view bytes);

}  // namespace quorva::update
