#include "start/startseite.hpp"

#include <cstdlib>
#include <cstdio>

#include "lokal/lokal.hpp"

namespace quorva::start {

url::Url server_adresse(const std::string& adresse) {
  auto ziel = url::parsen(adresse + "/");
  if (!ziel) {
    std::fprintf(stderr, "normalisierter Server: %s\n", adresse.c_str());
    std::abort();
  }
  return std::move(*ziel);
}

Startseite startseite_bestimmen(const systeme::Systeme& s, const std::map<std::string, anmeldung::Thema>& themen,
                                const std::string& sprache) {
  if (!s.server) {
    return {lokal::seite_url(lokal::LokaleSeite::einstellungen,
                             {{"lang", sprache}, {std::string(lokal::ERSTEINRICHTUNG_NAME),
                                                  std::string(lokal::ERSTEINRICHTUNG_WERT)}}),
            true, false};
  }
  if (s.testAnbieten && s.testserver) {
    auto it = themen.find(*s.server);
    if (it == themen.end()) it = themen.find(*s.testserver);
    std::string thema;
    if (it != themen.end() && it->second != anmeldung::Thema::system) thema = anmeldung::thema_text(it->second);
    return {lokal::seite_url(lokal::LokaleSeite::auswahl, {{"lang", sprache}, {"thema", thema}}), true, true};
  }
  return {server_adresse(*s.server), false, true};
}

}  // namespace quorva::start
