#pragma once
// The close coordination and the quit against the platform double and a real shell state; the
// sweeper thread runs for real, so the tests pump the double until a condition holds.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "beenden/beenden.hpp"
#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "huelle/uhr.hpp"
#include "plattform/double.hpp"
#include "schliessen/ablauf.hpp"
#include "schliessen/koordination.hpp"
#include "testhilfe.hpp"

namespace quorva::schliessen {

// A server address that nobody answers (the discard port): the quit's logout fails at once.
inline constexpr const char* SERVER = "http://127.0.0.1:9";

struct Aufbau {
  huelle::Testordner ordner;
  plattform::PlattformDouble p;
  fenster::Anwendung app;

  Aufbau() {
    beenden::begonnen = false;
    beenden::herunterfahren = false;
    fenster::sitzungsende = false;
    einstellungen::Einstellungen e;
    e.server = SERVER;
    app.plattform = &p;
    app.post = p.posthandle();
    app.huelle = huelle::test_huelle(ordner.pfad(), e);
    app.druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", std::nullopt);
    auto schritte = std::make_shared<fenster::Schritte>();
    schritte->schliessen_ausfuehren = [this](Aktionen a) { schliessen_ausfuehren(app, std::move(a)); };
    schritte->beenden = [this] { beenden::beenden_ablauf(app); };
    app.schritte = schritte;
    p.fensterereignisse_setzen([this](const plattform::Fensterereignis& ereignis) { fenster::fensterereignis(app, ereignis); });
  }
  ~Aufbau() {
    // The sweeper ends once the register is empty and its posts are dropped.
    {
      auto r = app.huelle->schliessen_sperren();
      *r = {};
    }
    p.schleife_beendet();
    while (waechter_laeuft) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  // An ERP window with tabs at the addresses (the first active).
  void fenster(const std::string& label, const std::vector<std::string>& adressen) {
    auto tab = fenster::erp_fenster_mit_tab(app, label, false);
    ASSERT_TRUE(tab) << tab.fehler();
    p.webview_laden(tab.wert(), adressen.at(0));
    for (std::size_t i = 1; i < adressen.size(); ++i) {
      fenster::tab_oeffnen(app, label, std::nullopt, false, false);
      p.webview_laden(huelle::tab_label(naechster_tab() - 1), adressen[i]);
    }
  }
  std::uint32_t naechster_tab() {
    auto z = app.huelle->zustand_sperren();
    return z->naechster_tab;
  }
  std::vector<std::uint32_t> tabs(const std::string& fenster) {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    return it == z->fenster.end() ? std::vector<std::uint32_t>{} : it->second.tabliste.ids;
  }
  // What the webview handlers do when a tab's navigation to about:blank ends.
  void verlassen(std::uint32_t id, bool erfolg) {
    Aktionen aktionen;
    {
      auto r = app.huelle->schliessen_sperren();
      if (erfolg) navigation_vermerken(*r, id, huelle::ms_uhr());
      aktionen = seite_verlassen(*r, id, erfolg);
    }
    schliessen_ausfuehren(app, std::move(aktionen));
  }
  std::size_t zaehlen(const std::string& eintrag) {
    std::size_t n = 0;
    for (const auto& e : p.protokoll()) n += e == eintrag;
    return n;
  }
  bool register_leer() {
    auto r = app.huelle->schliessen_sperren();
    return r->leer();
  }
  std::vector<std::string> verwaist() { return p.verwaiste_aufrufe(); }
  template <class F>
  bool warten_bis(F bedingung, int sekunden = 20) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(sekunden);
    while (!bedingung()) {
      if (std::chrono::steady_clock::now() > ende) return false;
      p.abarbeiten();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

}  // namespace quorva::schliessen
