#pragma once
// The blocking operations behind the print status, the printer list and the printer check of
// a settings save. They run on the blocking pool; no lock is held while the helper runs.

#include "druck/druckerpruefung.hpp"
#include "huelle/druckzustand.hpp"
#include "huelle/huelle.hpp"
#include "json/json_streng.hpp"

namespace quorva::druck {

// The printer part of a settings save against the printers installed now (read afresh).
Ergebnis<druck::Druckereinstellungen, druck::Feldfehler> druckeinstellungen_pruefen(
    huelle::Druck& druck, huelle::Huelle& huelle, const json::Wert& eingabe);

// The print status for ERP pages; logs each configured printer that is not installed once.
json::Wert druckstatus_aufgabe(huelle::Druck& druck, huelle::Huelle& huelle);

// The printer list for the settings page, read afresh; an empty list when it cannot be read.
json::Wert druckerliste_aufgabe(huelle::Druck& druck, huelle::Huelle& huelle);

}  // namespace quorva::druck
