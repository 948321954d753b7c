#include <thread>

#include "befehle/blockierend.hpp"
#include "befehle/seitentor.hpp"
#include "befehle/systembefehle.hpp"
#include "hintergrund/bild.hpp"
#include "huelle/operationen.hpp"
#include "systeme/systeme.hpp"

namespace quorva::befehle {

Antwort hintergrund(const Kontext& k, const plattform::Aufruf& aufruf) {
  if (auto tor = seite_pruefen(k, aufruf, 17); !tor) return fehlschlag(tor.fehler());
  const auto datei = k.huelle->datenordner / hintergrund::DATEINAME;
  const auto [server, testserver, anbieten] = huelle::server_paar(*k.huelle);
  auto liste = systeme::server_liste(systeme::Systeme{server, testserver, anbieten});

  if (const auto gespeichert = hintergrund::bild_lesen(datei)) {
    if (auto url = hintergrund::bild_data_url(*gespeichert)) {
      // Refreshed for the next call; nobody waits for it.
      std::thread(hintergrund::hintergrund_thread, std::move(liste), datei, k.http_get).detach();
      return json::Wert(std::move(*url));
    }
  }
  auto gefunden = blockierend_warten(k, "Hintergrundsuche", [liste = std::move(liste), datei, get = k.http_get] {
    return hintergrund::hintergrund_suchen(liste, datei, get);
  });
  if (!gefunden) return fehlschlag(gefunden.fehler());
  if (!*gefunden) return json::Wert(nullptr);
  auto url = hintergrund::bild_data_url(**gefunden);
  return url ? json::Wert(std::move(*url)) : json::Wert(nullptr);
}

}  // namespace quorva::befehle
