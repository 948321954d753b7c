/*
 * Builds two JSON answers from a printer assignment. The status answer runs each document kind and
 * print format through the selection functions with the installed printers, so it shows what a job
 * would use now. The list answer shows the stored assignment unresolved, next to the printers it
 * was handed. Where members are keyed by kind, both insert them by name through one shared index
 * order.
 */
#include "druck/druckstatus.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace quorva::druck {

namespace {

// No printer becomes JSON null instead of an object with an empty name, so each kind and format
// still has its member.
json::Wert druckereintrag(const std::optional<std::string>& name) {
  if (!name) return nullptr;
  json::Wert eintrag = json::Wert::object();
  eintrag["drucker"] = *name;
  return eintrag;
}

// The kinds in the byte order of their names.
std::array<std::size_t, druck::DOKUMENT_ANZAHL> dokumente_nach_namen() {
  // Indices are sorted instead of names, because callers also use them on zuordnung.dokumente,
  // which follows the order of DOKUMENTE. Here reihe starts 9, 0, 1: "anfrage", "angebot",
  // "auftragsbestaetigung".
  std::array<std::size_t, druck::DOKUMENT_ANZAHL> reihe{};
  for (std::size_t i = 0; i < reihe.size(); ++i) reihe[i] = i;
  std::sort(reihe.begin(), reihe.end(), [](std::size_t a, std::size_t b) {
    return druck::DOKUMENTE[a].name < druck::DOKUMENTE[b].name;
  });
  return reihe;
}

// Objects here keep their members in byte order; the format words are not in that order.
std::array<std::string_view, druck::DRUCKFORMATE.size()> formate_nach_namen() {
  auto reihe = druck::DRUCKFORMATE;
  std::sort(reihe.begin(), reihe.end());
  return reihe;
}

}  // namespace

json::Wert druckstatus_antwort(const druck::Druckereinstellungen& zuordnung,
                               const druck::Druckerliste& installiert) {
  json::Wert dokumente = json::Wert::object();
  for (std::size_t i : dokumente_nach_namen()) {
    const auto& d = druck::DOKUMENTE[i];
    dokumente[std::string(d.name)] =
        druckereintrag(druck::dokument_drucker_waehlen(zuordnung, d.format, d.name, installiert));
  }
  json::Wert formate = json::Wert::object();
  for (std::string_view f : formate_nach_namen())
    formate[std::string(f)] = druckereintrag(druck::format_drucker_waehlen(zuordnung, f, installiert));

  json::Wert antwort = json::Wert::object();
  antwort["dokumente"] = std::move(dokumente);
  antwort["formate"] = std::move(formate);
  antwort["version"] = 1;
  return antwort;
}

json::Wert druckerliste_antwort(const Druckereintraege& drucker,
                                const druck::Druckereinstellungen& zuordnung) {
  json::Wert arten = json::Wert::array();
  // This array keeps the table order, unlike the sorted members under "gewaehlt".
  for (const auto& d : druck::DOKUMENTE) arten.push_back(std::string(d.name));

  json::Wert liste = json::Wert::array();
  for (const auto& e : drucker) {
    json::Wert eintrag = json::Wert::object();
    eintrag["beschreibung"] = e.beschreibung;
    eintrag["name"] = e.name;
    eintrag["standard"] = e.standard;
    liste.push_back(std::move(eintrag));
  }

  // The settings page lists every kind: "dokumente" is always there, with all 14.
  const json::Wert gespeichert = druck::druckereinstellungen_json(zuordnung);
  json::Wert gewaehlt = json::Wert::object();
  // The at() lookups rely on druckereinstellungen_json writing a4, etikett and versand even when
  // no printer is set.
  gewaehlt["a4"] = gespeichert.at("a4");
  json::Wert eigene = json::Wert::object();
  for (std::size_t i : dokumente_nach_namen()) {
    // Null here means that the kind has no printer of its own, not that its jobs have none.
    const auto& name = zuordnung.dokumente[i];
    eigene[std::string(druck::DOKUMENTE[i].name)] = name ? json::Wert(*name) : json::Wert(nullptr);
  }
  gewaehlt["dokumente"] = std::move(eigene);
  gewaehlt["etikett"] = gespeichert.at("etikett");
  gewaehlt["versand"] = gespeichert.at("versand");

  json::Wert antwort = json::Wert::object();
  antwort["dokumente"] = std::move(arten);
  antwort["drucker"] = std::move(liste);
  antwort["gewaehlt"] = std::move(gewaehlt);
  return antwort;
}

}  // namespace quorva::druck
