#pragma once
// The installation record: a random id that stays the same across runs, kept in
// installation.json in the data folder; and the checks of the id and of the version text.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gemeinsam/ergebnis.hpp"

namespace quorva::installation {

inline constexpr std::string_view INSTALLATION_DATEI = "installation.json";

// Fills the bytes from a random source; false when the source failed.
using Zufallsquelle = std::function<bool(std::span<std::uint8_t>)>;

// The system's random source (getrandom).
bool systemzufall(std::span<std::uint8_t> ziel);

// A lower-case version-4 UUID of the RFC 4122 variant: 8-4-4-4-12 hex digits.
bool kennung_pruefen(std::string_view text);

// Three dot-separated numbers of 1 to 9 ASCII digits each.
bool version_pruefen(std::string_view text);

// The id that 16 random bytes give (version and variant bits set).
std::string kennung_aus_bytes(std::array<std::uint8_t, 16> bytes);

// A new id; none when the random source fails.
std::optional<std::string> kennung_erzeugen(const Zufallsquelle& zufall = systemzufall);

// The complete text of installation.json for an id.
std::string installation_json(std::string_view kennung);

// The stored id from the bytes of installation.json, when the file holds a valid one.
std::optional<std::string> kennung_lesen(const EAErgebnis<std::string>& bytes);

// The id for this run: the stored one when it is valid (nothing is written), else a new one
// that is written to the file (a failed write is ignored: the new id serves this run). None only
// when a new id is needed and the random source fails; the stored file is then left as it is.
std::optional<std::string> kennung_laden(const std::filesystem::path& datenordner,
                                         const Zufallsquelle& zufall = systemzufall);

}  // namespace quorva::installation
