#pragma once
// A shell on the platform double with the real window code and layout, for the start-page tests.

#include <chrono>
#include <functional>
#include <thread>

#include "fenster/anordnung.hpp"
#include "fenster/fenster.hpp"
#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "testhilfe.hpp"

namespace quorva::start {

struct Aufbau {
  huelle::Testordner ordner;
  plattform::PlattformDouble p;
  fenster::Anwendung app;

  explicit Aufbau(einstellungen::Einstellungen e) {
    app.plattform = &p;
    app.post = p.posthandle();
    app.huelle = huelle::test_huelle(ordner.pfad(), std::move(e));
    app.druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", std::nullopt);
    auto schritte = std::make_shared<fenster::Schritte>();
    schritte->anordnen = [this](const std::string& f, bool fokus) { fenster::fenster_anordnen(app, f, fokus); };
    schritte->leiste_aktualisieren = [this](const std::string& f) { fenster::anordnung_anfordern(app, f); };
    app.schritte = schritte;
  }

  // Pumps what worker threads post until the condition holds; false after 20 s.
  bool warten_bis(const std::function<bool()>& bedingung) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!bedingung()) {
      if (std::chrono::steady_clock::now() > ende) return false;
      p.abarbeiten();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Pumps for a while, for what must not happen.
  void pumpen(std::chrono::milliseconds dauer) {
    const auto ende = std::chrono::steady_clock::now() + dauer;
    while (std::chrono::steady_clock::now() < ende) {
      p.abarbeiten();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::string adresse(const std::string& webview) {
    const auto w = p.webview(webview);
    return w ? w->adresse : "";
  }
  std::vector<std::uint32_t> tabs(const std::string& fenster) {
    auto z = app.huelle->zustand_sperren();
    return z->fenster.at(fenster).tabliste.ids;
  }
  std::optional<std::uint32_t> aktiv(const std::string& fenster) {
    auto z = app.huelle->zustand_sperren();
    return z->fenster.at(fenster).tabliste.aktiv;
  }
  std::string protokolldatei() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }
};

inline einstellungen::Einstellungen systeme(const char* server, const char* testserver = nullptr,
                                            bool anbieten = false) {
  einstellungen::Einstellungen e;
  if (server) e.server = server;
  if (testserver) e.testserver = testserver;
  e.testAnbieten = anbieten;
  return e;
}

}  // namespace quorva::start
