#include "druck/aufgaben.hpp"

#include "druck/helfer.hpp"
#include "druckhelfer/status.hpp"
#include "huelle/operationen.hpp"

namespace quorva::druck {

Ergebnis<druck::Druckereinstellungen, druckhelfer::Feldfehler> druckeinstellungen_pruefen(
    huelle::Druck& druck, huelle::Huelle& huelle, const json::Wert& eingabe) {
  const auto installiert = druckernamen_holen(druck, true);
  return druckhelfer::druckeinstellungen_pruefen(eingabe, huelle::drucker_einstellungen(huelle),
                                                 installiert);
}

json::Wert druckstatus_aufgabe(huelle::Druck& druck, huelle::Huelle& huelle) {
  const auto installiert = druckernamen_holen(druck, false);
  const auto zuordnung = huelle::drucker_einstellungen(huelle);
  for (std::string_view format : druck::DRUCKFORMATE)
    (void)drucker_fuer_auftrag(druck, huelle, format, std::nullopt, installiert);
  for (const auto& d : druck::DOKUMENTE)
    (void)drucker_fuer_auftrag(druck, huelle, d.format, d.name, installiert);
  return druckhelfer::druckstatus_antwort(zuordnung, installiert);
}

json::Wert druckerliste_aufgabe(huelle::Druck& druck, huelle::Huelle& huelle) {
  const auto liste = druckerliste_holen(druck, true);
  return druckhelfer::druckerliste_antwort(liste.value_or(druckhelfer::Druckereintraege{}),
                                           huelle::drucker_einstellungen(huelle));
}

}  // namespace quorva::druck
