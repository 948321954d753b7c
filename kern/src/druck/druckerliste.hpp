#pragma once
// The installed printers as the print helper lists them.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "druck/druckereinstellungen.hpp"
#include "json/json_streng.hpp"

namespace quorva::druck {

struct Druckereintrag {
  std::string name;  // passes druckername_pruefen
  bool standard = false;
  std::string beschreibung;  // what the desktop shows for the queue; empty when the helper names none

  bool operator==(const Druckereintrag&) const = default;
};

using Druckereintraege = std::vector<Druckereintrag>;

// Only this many elements of the helper's list are looked at.
inline constexpr std::size_t MAX_DRUCKER = 500;

// The printers of the helper's answer to "drucker": only an object whose "ok" is true and whose
// "drucker" is an array counts. Of its first MAX_DRUCKER elements, each object with an
// acceptable "name" gives an entry; a name already listed is dropped; "standard" is true only
// for the JSON value true, "beschreibung" is taken when it is a text. None for any other answer.
std::optional<Druckereintraege> druckerliste_lesen(const json::Wert& antwort);

// The names of the entries, in their order.
std::vector<std::string> druckernamen(const Druckereintraege& eintraege);

}  // namespace quorva::druck
