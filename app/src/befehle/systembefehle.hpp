#pragma once
// The commands of the system choice page, the error page and the footer of the local pages.

#include "befehle/befehlsschicht.hpp"

namespace quorva::befehle {

// {version, variant, engine}.
Antwort info(const Kontext& k, const plattform::Aufruf& aufruf);
// {produktiv, test}: the configured addresses or null, the test address also when it is not
// offered.
Antwort systeme_lesen(const Kontext& k, const plattform::Aufruf& aufruf);
// Loads the chosen system ("produktiv" or "test") in place of the choice page.
Antwort waehlen(const Kontext& k, const plattform::Aufruf& aufruf);
// Loads the tab's failed address again when it lies on the tab's system, else the system's
// start address; the start page when the tab's system is not configured.
Antwort retry(const Kontext& k, const plattform::Aufruf& aufruf);
// Opens the settings for the caller's window.
Antwort change_server(const Kontext& k, const plattform::Aufruf& aufruf);

// The retry target: the failed address when its origin is the system address exactly, else
// the system address followed by "/". None when that does not parse. Pure.
std::optional<url::Url> retry_ziel(const std::string& systemadresse, const std::optional<url::Url>& fehlgeschlagen);

// The login page's background picture as a data: URL, or null.
Antwort hintergrund(const Kontext& k, const plattform::Aufruf& aufruf);

}  // namespace quorva::befehle
