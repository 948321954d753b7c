#pragma once
// The check of the printer part of a settings save against the installed printers.

#include <optional>
#include <string>
#include <string_view>

#include "druck/druckereinstellungen.hpp"
#include "gemeinsam/ergebnis.hpp"
#include "json/json_streng.hpp"

namespace quorva::druck {

// The failure names the field: "a4", "etikett", "versand" or a document kind.
using Feldfehler = std::string;

// The printer to store for one field (none clears it), or the failure naming feld. A string
// equal to bisher is kept without looking at the installed printers; without a list
// (installiert none) any acceptable name passes; otherwise a new name must be installed.
Ergebnis<std::optional<std::string>, Feldfehler> druckerfeld_pruefen(
    const json::Wert& eingabe, std::string_view feld, const std::optional<std::string>& bisher,
    const druck::Druckerliste& installiert);

// The new assignment from the printer part of a save, or the first field that failed. Nothing is
// applied on failure; members other than a4, etikett, versand and dokumente are ignored.
Ergebnis<druck::Druckereinstellungen, Feldfehler> druckeinstellungen_pruefen(
    const json::Wert& eingabe, const druck::Druckereinstellungen& bisher,
    const druck::Druckerliste& installiert);

}  // namespace quorva::druck
