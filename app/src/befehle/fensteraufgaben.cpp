#include "befehle/fensteraufgaben.hpp"

#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "lokal/lokal.hpp"

namespace quorva::befehle {

void Grundaufgaben::startseite_zeigen(const std::string& tab) {
  const auto [server, testserver, anbieten] = huelle::server_paar(*huelle_);
  const auto sprache = huelle_->sprache;
  std::optional<url::Url> ziel;
  if (!server) {
    ziel = lokal::seite_url(lokal::LokaleSeite::einstellungen, {{"lang", sprache}, {"modus", "erst"}});
  } else if (anbieten && testserver) {
    huelle::tab_system_setzen(*huelle_, tab, false, std::nullopt);
    std::string thema;
    {
      auto z = huelle_->zustand_sperren();
      const auto& themen = z->anmeldung.themen;
      auto it = themen.find(*server);
      if (it == themen.end()) it = themen.find(*testserver);
      if (it != themen.end() && it->second != anmeldung::Thema::system) thema = anmeldung::thema_text(it->second);
    }
    ziel = lokal::seite_url(lokal::LokaleSeite::auswahl, {{"lang", sprache}, {"thema", thema}});
  } else {
    huelle::tab_system_setzen(*huelle_, tab, false, std::nullopt);
    ziel = url::parsen(*server + "/");
  }
  if (!ziel) return;
  if (lokal::lokale_seite(*ziel)) {
    auto z = huelle_->zustand_sperren();
    z->lokale_seiten.insert_or_assign(tab, *ziel);
  }
  tab_laden(tab, *ziel);
}

void Grundaufgaben::system_vorladen(const std::string& tab, const std::string& server, bool test) {
  // The choice in the first tab completes the start record when it waits for it.
  if (tab == "tab-1") huelle::system_gewaehlt(*huelle_, server);
  const auto ziel = url::parsen(server + "/");
  if (!ziel) return;
  huelle::tab_system_setzen(*huelle_, tab, test, std::nullopt);
  tab_laden(tab, *ziel);
}

void Grundaufgaben::tab_laden(const std::string& label, const url::Url& adresse) {
  plattform_.webview_laden(label, adresse.href());
}

void Grundaufgaben::einstellungen_oeffnen(const std::string& fenster, const std::optional<std::string>& bereich) {
  huelle::protokoll(*huelle_, "fehler",
                    "einstellungen " + fenster + (bereich ? " " + *bereich : std::string()) + ": kein Einstellungsfenster");
}

}  // namespace quorva::befehle
