#include "huelle/huelle.hpp"

namespace quorva::huelle {

Huelle::Huelle(HuelleWerte werte)
    : datenordner(std::move(werte.datenordner)),
      version(std::move(werte.version)),
      engine(std::move(werte.engine)),
      kennung(std::move(werte.kennung)),
      user_agent(std::move(werte.user_agent)),
      sprache(std::move(werte.sprache)),
      devtools(werte.devtools),
      update_(std::move(werte.update)) {
  const systeme::Systeme systeme = einstellungen::systeme_bestimmen(werte.einstellungen);
  zustand_.start = std::move(werte.start);
  zustand_.server = systeme.server;
  zustand_.testserver = systeme.testserver;
  zustand_.test_anbieten = systeme.testAnbieten;
  zustand_.drucker = std::move(werte.einstellungen.drucker);
  zustand_.fensterplatz = werte.einstellungen.fenster;
  zustand_.angemeldet_bleiben = werte.einstellungen.angemeldetBleiben;
  zustand_.anmeldung = std::move(werte.anmeldung);
}

}  // namespace quorva::huelle
