/*
 * Turns the address table into nested JSON arrays, keeping row order because the first matching
 * row wins.
 */
#include "druck/drucktabellen.hpp"

#include <string>

namespace quorva::druck {

json::Wert adressen_json() {
  json::Wert liste = json::Wert::array();
  for (const auto& a : ADRESSEN)
    liste.push_back(json::Wert::array(
        {std::string(a.muster), std::string(a.dokument), std::string(a.format)}));
  return liste;
}

}  // namespace quorva::druck
