#include "druck/aufgaben.hpp"

#include "druck/helfer.hpp"
#include "druck/druckstatus.hpp"
#include "huelle/operationen.hpp"

namespace quorva::druck {

Ergebnis<druck::Druckereinstellungen, druck::Feldfehler> druckeinstellungen_pruefen(
    huelle::Druck& druck, huelle::Huelle& huelle, const json::Wert& eingabe) {
  const auto installiert = druckernamen_holen(druck, true);
  return druck::druckeinstellungen_pruefen(eingabe, huelle::drucker_einstellungen(huelle),
                                                 installiert);
}

json::Wert druckstatus_aufgabe(huelle::Druck& druck, huelle::Huelle& huelle) {
  const auto installiert = druckernamen_holen(druck, false);
  const auto zuordnung = huelle::drucker_einstellungen(huelle);
  for (std::string_view format : druck::DRUCKFORMATE)
    (void)drucker_fuer_auftrag(druck, huelle, format, std::nullopt, installiert);
  for (const auto& d : druck::DOKUMENTE)
    (void)drucker_fuer_auftrag(druck, huelle, d.format, d.name, installiert);
  return druck::druckstatus_antwort(zuordnung, installiert);
}

json::Wert druckerliste_aufgabe(huelle::Druck& druck, huelle::Huelle& huelle) {
  const auto liste = druckerliste_holen(druck, true);
  return druck::druckerliste_antwort(liste.value_or(druck::Druckereintraege{}),
                                           huelle::drucker_einstellungen(huelle));
}

}  // namespace quorva::druck
