#include "befehle/fensteraufgaben.hpp"

#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "start/startseite.hpp"

namespace quorva::befehle {

void Grundaufgaben::startseite_zeigen(const std::string& tab) {
  const auto [server, testserver, anbieten] = huelle::server_paar(*huelle_);
  std::map<std::string, anmeldung::Thema> themen;
  {
    auto z = huelle_->zustand_sperren();
    themen = z->anmeldung.themen;
  }
  const auto seite = start::startseite_bestimmen({server, testserver, anbieten}, themen, huelle_->sprache);
  if (seite.produktiv) huelle::tab_system_setzen(*huelle_, tab, false, std::nullopt);
  if (seite.lokal) {
    auto z = huelle_->zustand_sperren();
    z->lokale_seiten.insert_or_assign(tab, seite.adresse);
  }
  tab_laden(tab, seite.adresse);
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
