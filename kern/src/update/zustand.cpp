/*
 * Keeps a running operation and a result from standing side by side: setting either one clears the
 * other. The time update touches neither and spares the line of a held download.
 */
#include "update/zustand.hpp"

namespace quorva::update {

void update_vorgang_setzen(UpdateZustand& zustand, std::optional<Vorgang> vorgang) {
  zustand.vorgang = std::move(vorgang);
  zustand.ergebnis.reset();
}

void update_ergebnis_setzen(UpdateZustand& zustand, std::optional<UpdateResultat> ergebnis) {
  zustand.vorgang.reset();
  zustand.ergebnis = std::move(ergebnis);
}

void update_text_setzen(std::string_view zeit, UpdateZustand& zustand) {
  zustand.zeit = std::string(zeit);
  if (!zustand.download) zustand.ueberzeile = Ueberzeile{Ueberzeile::Art::aktuell, std::string(zeit)};
}

}  // namespace quorva::update
