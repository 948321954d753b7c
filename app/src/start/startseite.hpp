#pragma once
// What a tab shows first: the first-start settings page when no production address is known,
// the system choice page when the test system is offered and has an address, else the
// production system's start address.

#include <map>
#include <optional>
#include <string>

#include "anmeldung/anmeldung.hpp"
#include "systeme/systeme.hpp"
#include "url/url.hpp"

namespace quorva::start {

struct Startseite {
  url::Url adresse;
  // A local page of the shell (else a server address).
  bool lokal = false;
  // The tab belongs to the production system with no extra address from now on.
  bool produktiv = false;
};

// The system address as a navigation target: the origin followed by "/". The stored addresses
// are normalised origins, so this cannot fail for them; an address that does not parse is a
// program fault.
url::Url server_adresse(const std::string& adresse);

// The first page for the systems in the language; the choice page carries the theme that the
// login memory remembers for the production address (failing that, for the test address) when
// it is light or dark.
Startseite startseite_bestimmen(const systeme::Systeme& systeme, const std::map<std::string, anmeldung::Thema>& themen,
                                const std::string& sprache);

}  // namespace quorva::start
