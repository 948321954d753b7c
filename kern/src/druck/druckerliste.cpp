/*
 * Turns the helper's JSON answer into checked entries, and these into a plain list of names. An
 * answer of the wrong shape gives none, while an unusable element is merely skipped. The
 * difference matters when a printer is chosen: a missing list leaves an assigned name unchecked,
 * an empty one accepts no name.
 */
#include "druck/druckerliste.hpp"

#include <algorithm>

#include "druck/druckername.hpp"

namespace quorva::druck {

std::optional<Druckereintraege> druckerliste_lesen(const json::Wert& antwort) {
  if (!antwort.is_object()) return std::nullopt;
  const auto ok = antwort.find("ok");
  if (ok == antwort.end() || !ok->is_boolean() || !ok->get<bool>()) return std::nullopt;
  const auto drucker = antwort.find("drucker");
  if (drucker == antwort.end() || !drucker->is_array()) return std::nullopt;

  Druckereintraege eintraege;
  // The limit counts elements, not entries: skipped ones use it up too. It also bounds the linear
  // search for duplicates below.
  const std::size_t anzahl = std::min(drucker->size(), MAX_DRUCKER);
  for (std::size_t i = 0; i < anzahl; ++i) {
    const json::Wert& element = (*drucker)[i];
    if (!element.is_object()) continue;
    const auto name_it = element.find("name");
    auto name = druck::druckername_lesen(name_it == element.end() ? nullptr : &*name_it);
    if (!name) continue;
    const bool schon_da = std::any_of(eintraege.begin(), eintraege.end(),
                                      [&](const Druckereintrag& e) { return e.name == *name; });
    // The first entry of a name wins, with its standard flag and description.
    if (schon_da) continue;
    const auto standard = element.find("standard");
    const bool ist_standard =
        standard != element.end() && standard->is_boolean() && standard->get<bool>();
    const auto beschreibung = element.find("beschreibung");
    // name is moved from here, so nothing after this may use it.
    eintraege.push_back({std::move(*name), ist_standard,
                         beschreibung != element.end() && beschreibung->is_string() ? beschreibung->get<std::string>()
                                                                                  : std::string()});
  }
  return eintraege;
}

std::vector<std::string> druckernamen(const Druckereintraege& eintraege) {
  std::vector<std::string> namen;
  namen.reserve(eintraege.size());
  for (const auto& e : eintraege) namen.push_back(e.name);
  return namen;
}

}  // namespace quorva::druck
