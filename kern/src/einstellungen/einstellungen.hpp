#pragma once
// The settings record and its file einstellungen.json in the data folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "druck/druckereinstellungen.hpp"
#include "gemeinsam/ergebnis.hpp"
#include "json/json_streng.hpp"
#include "systeme/systeme.hpp"

namespace quorva::einstellungen {

inline constexpr std::string_view EINSTELLUNGEN_DATEI = "einstellungen.json";

// Bounds of a stored placement.
inline constexpr std::int32_t ZAHL_MAX = 99999;
inline constexpr std::int32_t BREITE_MIN = 800;
inline constexpr std::int32_t HOEHE_MIN = 600;

// Position and size of the main window.
struct Fensterplatz {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = BREITE_MIN;
  std::int32_t height = HOEHE_MIN;
  bool maximiert = false;

  bool operator==(const Fensterplatz&) const = default;
};

struct Einstellungen {
  std::optional<std::string> server;
  std::optional<std::string> testserver;
  bool testAnbieten = false;
  std::optional<Fensterplatz> fenster;
  bool angemeldetBleiben = true;
  druck::Druckereinstellungen drucker;

  bool operator==(const Einstellungen&) const = default;
};

// The record from the bytes of einstellungen.json or the failure to read them. Never fails: a
// malformed key gives that key's default alone. A missing file gives the defaults; a file that
// is there but cannot be read, is not JSON or not an object gives the defaults with
// angemeldetBleiben false, so that damage never keeps logins that the user may have refused.
Einstellungen einstellungen_lesen(const EAErgebnis<std::string>& bytes);

// Reads einstellungen.json from the data folder; never writes.
Einstellungen einstellungen_laden(const std::filesystem::path& datenordner);

// The member as a server address, when it is a string already in normalised form.
std::optional<std::string> server_feld_lesen(const json::Wert& objekt, const std::string& schluessel);

// An integer written without fraction or exponent with absolute value at most 99999
// (nullptr: the member is missing).
std::optional<std::int32_t> zahl_feld_lesen(const json::Wert* wert);

// The systems of the record.
systeme::Systeme gespeicherte_systeme(const Einstellungen& einstellungen);

// The systems in force for a run with these settings.
systeme::Systeme systeme_bestimmen(const Einstellungen& einstellungen);

// The complete text of einstellungen.json. Systems equal to the built-in ones are written as
// null, null, false; angemeldetBleiben only when false; drucker only when it differs from the
// default.
std::string einstellungen_json(const Einstellungen& einstellungen);

}  // namespace quorva::einstellungen
