#include <future>
#include <thread>

#include "befehle/seitentor.hpp"
#include "befehle/systembefehle.hpp"
#include "hintergrund/bild.hpp"
#include "huelle/operationen.hpp"
#include "systeme/systeme.hpp"

namespace quorva::befehle {

namespace {

// Runs the search on the platform's blocking pool and waits for it. An error when the pool
// dropped the work or the search ended abnormally.
Ergebnis<std::optional<std::string>, std::string> blockierend_suchen(const Kontext& k, std::vector<std::string> server,
                                                                     std::filesystem::path datei) {
  struct Zustand {
    std::promise<Ergebnis<std::optional<std::string>, std::string>> versprechen;
    bool erfuellt = false;
    ~Zustand() {
      if (!erfuellt) versprechen.set_value(fehlschlag(std::string("Hintergrundsuche: Aufgabe verworfen")));
    }
  };
  auto zustand = std::make_shared<Zustand>();
  auto antwort = zustand->versprechen.get_future();
  k.plattform.blockierend([zustand, server = std::move(server), datei = std::move(datei), get = k.http_get]() mutable {
    try {
      zustand->versprechen.set_value(hintergrund::hintergrund_suchen(server, datei, get));
    } catch (const std::exception& e) {
      zustand->versprechen.set_value(fehlschlag("Hintergrundsuche: " + std::string(e.what())));
    }
    zustand->erfuellt = true;
  });
  zustand.reset();
  return antwort.get();
}

}  // namespace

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
  auto gefunden = blockierend_suchen(k, std::move(liste), datei);
  if (!gefunden) return fehlschlag(gefunden.fehler());
  if (!*gefunden) return json::Wert(nullptr);
  auto url = hintergrund::bild_data_url(**gefunden);
  return url ? json::Wert(std::move(*url)) : json::Wert(nullptr);
}

}  // namespace quorva::befehle
