#pragma once
// The print status that ERP pages read and the printer list that the settings page reads.

#include "druck/druckereinstellungen.hpp"
#include "druck/druckerliste.hpp"
#include "json/json_streng.hpp"

namespace quorva::druck {

// {"dokumente":{<kind>:{"drucker":<name>}|null,...},"formate":{<format>:...},"version":1}: the
// printer a job of each kind and each format would use now.
json::Wert druckstatus_antwort(const druck::Druckereinstellungen& zuordnung,
                               const druck::Druckerliste& installiert);

// {"dokumente":[14 kind names],"drucker":[{"beschreibung":..,"name":..,"standard":..}],"gewaehlt":{...}}, where
// "gewaehlt" always holds "dokumente" with all 14 kinds.
json::Wert druckerliste_antwort(const Druckereintraege& drucker,
                                const druck::Druckereinstellungen& zuordnung);

}  // namespace quorva::druck
