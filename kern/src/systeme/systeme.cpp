/*
 * Picks either the stored or the built-in address record as a whole, without mixing the two, and
 * flattens a record into a list.
 */
#include "systeme/systeme.hpp"

namespace quorva::systeme {

Systeme standard_systeme() {
  return Systeme{std::string(QUORVA_SERVER_STANDARD), std::string(QUORVA_TESTSERVER_STANDARD),
                 false};
}

Systeme systeme_bestimmen(const Systeme& gespeichert) {
  if (gespeichert.server) return gespeichert;
  return standard_systeme();
}

std::vector<std::string> server_liste(const Systeme& systeme) {
  std::vector<std::string> liste;
  for (const auto* adresse : {&systeme.server, &systeme.testserver}) {
    if (!*adresse) continue;
    // Equal production and test addresses give a single entry.
    if (!liste.empty() && liste.front() == **adresse) continue;
    liste.push_back(**adresse);
  }
  return liste;
}

}  // namespace quorva::systeme
