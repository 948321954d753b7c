#pragma once
// The fixture of the GUI tests of ERP windows and tabs: the real platform with the real shell
// state and the window code, against the fake ERP server, and xdotool for what a user does.

#include <atomic>
#include <chrono>
#include <thread>

#include "erp_server.hpp"
#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "hilfen.hpp"
#include "huelle/operationen.hpp"
#include "testhilfe.hpp"

namespace probe {

using namespace quorva;

// A page whose script counts while it lives, with a field to type into and a button to click,
// below the drag area that the window-frame script lays over the top of a page without header.
constexpr std::string_view ZAEHLER = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Zähler</title>
<style>
  body { margin: 0; background: #fff; font: 24px sans-serif; }
  #feld { position: absolute; left: 20px; top: 120px; width: 400px; height: 40px; font-size: 24px; }
  #knopf { position: absolute; left: 20px; top: 200px; width: 300px; height: 80px; background: #1565c0; color: #fff; }
  #z { position: absolute; left: 20px; top: 320px; font-size: 48px; }
</style></head>
<body>
<input id="feld" autocomplete="off">
<button id="knopf" onclick="window.klicks = (window.klicks || 0) + 1">Klick</button>
<p id="z">0</p>
<script>
  window.zaehler = 0;
  setInterval(() => { window.zaehler++; document.getElementById('z').textContent = window.zaehler; }, 50);
</script>
</body></html>
)";

class Schalentest : public Plattformtest {
 protected:
  void SetUp() override {
    Plattformtest::SetUp();
    if (HasFatalFailure()) return;
    server = testhilfe::ErpServer::starten();
    ASSERT_TRUE(server);
    server->datei_schreiben("index.html", "<!doctype html><title>Start</title><p>ERP</p>");
    server->datei_schreiben("zaehler.html", ZAEHLER);
    einstellungen::Einstellungen e;
    e.server = server->http();
    app.plattform = p.get();
    app.post = p->posthandle();
    app.huelle = huelle::test_huelle(datenordner, e);
    app.druck = std::make_shared<huelle::Druck>(datenordner / "druck", std::nullopt);
    auto schritte = std::make_shared<fenster::Schritte>();
    schritte->beenden = [this] { ++beendet; };
    schritte->fenster_schliessen = [this](const std::string& label) {
      angefragt.push_back(label);
      if (schliessen_erlaubt) p->fenster_schliessen(label);
    };
    app.schritte = schritte;
    p->fensterereignisse_setzen([this](const plattform::Fensterereignis& ereignis) {
      fenster::fensterereignis(app, ereignis);
    });
    p->titelereignisse_setzen([this](const plattform::Titelereignis& ereignis) {
      fenster::tab_titel_setzen(app, ereignis.webview, ereignis.titel);
    });
    p->befehle_setzen([this](plattform::Aufruf a) {
      aufrufe.push_back(a.befehl + " " + a.webview + " " + a.fenster);
      a.antworten(true, "null");
      return true;
    });
    ASSERT_TRUE(zugriff.faehigkeit_hinzufuegen({"erp-probe", {"tab-*"}, {}, false, {server->http("/*")},
                                                {"allow-quorva-info"}}).ok());
  }
  void TearDown() override {
    p->fensterereignisse_setzen({});
    p->titelereignisse_setzen({});
    Plattformtest::TearDown();
  }

  huelle::Fenstereintrag eintrag(const std::string& label) {
    auto z = app.huelle->zustand_sperren();
    return z->fenster.at(label);
  }
  std::uint32_t naechster_tab() {
    auto z = app.huelle->zustand_sperren();
    return z->naechster_tab;
  }
  int zahl(const std::string& webview, const std::string& ausdruck) {
    // Not yet a number while the page is still loading.
    const auto text = skript(webview, "String(" + ausdruck + ")");
    try {
      return std::stoi(text.substr(text.empty() ? 0 : 1));
    } catch (const std::exception&) {
      return -1;
    }
  }
  // Opens an ERP window with its first tab at the address, shown at the rectangle.
  void erp_fenster(const std::string& label, const std::string& adresse, plattform::Rechteck platz) {
    auto tab = fenster::erp_fenster_mit_tab(app, label, false);
    ASSERT_TRUE(tab) << tab.fehler();
    p->fenster_platz_setzen(label, platz);
    ASSERT_TRUE(p->fenster_zeigen(label).ok());
    fenster::anordnen(app, label, true);
    p->webview_laden(tab.wert(), adresse);
  }

  std::unique_ptr<testhilfe::ErpServer> server;
  fenster::Anwendung app;
  int beendet = 0;
  bool schliessen_erlaubt = true;
  std::vector<std::string> angefragt;
  std::vector<std::string> aufrufe;
};

}  // namespace probe
