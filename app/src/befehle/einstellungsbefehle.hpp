#pragma once
// The commands of the settings page: reading the settings, saving them (checked first, then
// stored, written and applied to the open windows) and closing the settings window.

#include <optional>
#include <string>

#include "befehle/argumente.hpp"
#include "befehle/befehlsschicht.hpp"
#include "systeme/systeme.hpp"

namespace quorva::befehle {

// {angemeldetBleiben, produktiv, test, testAnbieten}; testAnbieten only with a test address.
Antwort einstellungen_lesen(const Kontext& k, const plattform::Aufruf& aufruf);
// Checks and stores the settings: {"ok":true}, or {"feld","ok":false,"reason"} for the field
// the page marks. A settings file that cannot be written fails the call and changes nothing.
Antwort einstellungen_speichern(const Kontext& k, const plattform::Aufruf& aufruf);
// Closes the settings window from the event loop; answers null at once.
Antwort abbrechen(const Kontext& k, const plattform::Aufruf& aufruf);

// The systems of a save, or the refusal answer naming the field. Pure.
Ergebnis<systeme::Systeme, json::Wert> systeme_pruefen(const Eingabe& eingabe);

// The update status record of the settings page.
Antwort update_stand(const Kontext& k, const plattform::Aufruf& aufruf);
// Starts a check when one may run (the answer then reads "pruefen"), then the status record.
Antwort update_pruefen(const Kontext& k, const plattform::Aufruf& aufruf);
// Verifies the ready update again on the blocking pool and asks to quit so that it is installed
// with a restart; then the status record.
Antwort update_installieren(const Kontext& k, const plattform::Aufruf& aufruf);

// The log line of category "testserver" for the systems: the test address or "-", and
// " angeboten" when one is configured and offered. Pure.
std::string testserver_text(const systeme::Systeme& systeme);

}  // namespace quorva::befehle
