/*
 * Turns the spooler's raw answer into the list of usable printers and checks a wanted name against
 * that list. Each check enumerates the queues afresh, and a failed enumeration is passed on as its
 * own error, not as a missing printer.
 */
#include "drucker/druckerliste.hpp"

#include <algorithm>
#include <string>

#include "argumente/regeln.hpp"
#include "gemeinsam/utf8.hpp"

namespace quorva::druckhelfer {

Druckerliste druckerliste_bilden(const Druckerabfrage& abfrage) {
  Druckerliste liste;
  for (const std::string& name : abfrage.namen) {
    // UTF-8 is tested first, so the name rule sees only valid text.
    if (!utf8::gueltig(name) || druckername_regel(name)) {
      ++liste.ausgelassen;
      continue;
    }
    const bool doppelt = std::any_of(liste.eintraege.begin(), liste.eintraege.end(),
                                     [&](const Druckereintrag& e) { return e.name == name; });
    // The first entry stays. An unusable name that comes twice never gets here and is counted
    // twice.
    if (doppelt) continue;
    const auto beschreibung = abfrage.beschreibungen.find(name);
    // When the default's own name was skipped above, no entry is marked.
    liste.eintraege.push_back({name, abfrage.standard && *abfrage.standard == name,
                               beschreibung == abfrage.beschreibungen.end() ? std::string()
                                                                            : meldung_bereinigen(beschreibung->second)});
  }
  return liste;
}

Ergebnis<Druckerliste> druckerliste(Spooler& spooler) {
  auto abfrage = spooler.drucker_aufzaehlen();
  if (!abfrage) return fehlschlag(abfrage.fehler());
  return druckerliste_bilden(*abfrage);
}

Ergebnis<void> drucker_muss_existieren(Spooler& spooler, std::string_view name) {
  auto liste = druckerliste(spooler);
  if (!liste) return fehlschlag(liste.fehler());
  // A queue left out for its name is not found here either.
  const bool da = std::any_of(liste->eintraege.begin(), liste->eintraege.end(),
                              [&](const Druckereintrag& e) { return e.name == name; });
  if (da) return {};
  return fehlschlag(fehler_aus_text(Fehlerart::kein_drucker,
                                    "Drucker „" + std::string(name) + "“ nicht gefunden"));
}

}  // namespace quorva::druckhelfer
