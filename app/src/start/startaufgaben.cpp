#include "start/startaufgaben.hpp"

#include "start/einstellungswechsel.hpp"
#include "start/laden.hpp"
#include "start/vorladen.hpp"

namespace quorva::start {

void Startaufgaben::startseite_zeigen(const std::string& tab) { start::startseite_zeigen(app_, tab); }

void Startaufgaben::system_vorladen(const std::string& tab, const std::string& server, bool test) {
  start::system_vorladen(app_, tab, server, test);
}

void Startaufgaben::tab_laden(const std::string& label, const url::Url& adresse) {
  start::tab_laden(app_, label, adresse);
}

void Startaufgaben::einstellungen_oeffnen(const std::string& fenster, const std::optional<std::string>& bereich) {
  if (app_.schritte->einstellungen_oeffnen) app_.schritte->einstellungen_oeffnen(fenster, bereich);
}

void Startaufgaben::nach_einstellungen(const systeme::Systeme& vorher, const systeme::Systeme& nachher,
                                       const std::optional<std::string>& auslassen) {
  start::nach_einstellungen(app_, vorher, nachher, auslassen);
}

}  // namespace quorva::start
