#pragma once
// The fixture of the print bridge in WebKitGTK: the real bridge, command layer, shell state and
// print state, against the fake ERP server and a stand-in print helper that keeps what it was
// given (and, while the file "halt" exists in the data folder, hangs in the printer); and this
// process's memory. For the bridge's GUI tests and its benchmark.

#include <fstream>
#include <iostream>
#include <utility>

#include "aufruf_hilfe.hpp"
#include "befehle/befehlsschicht.hpp"
#include "druck/bruecke.hpp"
#include "druck/druckauftrag.hpp"
#include "erp_server.hpp"
#include "hilfen.hpp"
#include "huelle/operationen.hpp"
#include "testhilfe.hpp"

namespace probe {

class BrueckeTest : public Plattformtest {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    Plattformtest::SetUp();
    if (HasFatalFailure()) return;
    erp = quorva::testhilfe::ErpServer::starten();
    ASSERT_TRUE(erp);
    erp->datei_schreiben("index.html",
                         "<!DOCTYPE html><title>ERP</title><iframe id='rahmen' src='/rahmen.html'></iframe>");
    erp->datei_schreiben("rahmen.html", "<!DOCTYPE html><title>Rahmen</title>");
    const std::string d = ordner.pfad().string();
    const auto helfer = quorva::druck::skript(ordner.pfad(), "quorva-druck",
                                      "d='" + d + "'\n"
                                      R"SH(case "$1" in
drucker) echo '{"ok":true,"drucker":[{"name":"A4","standard":true},{"name":"Etikett","standard":false}]}' ;;
drucken)
  if [ -f "$d/halt" ]; then : > "$d/im-helfer"; while [ -f "$d/halt" ]; do sleep 0.05; done; fi
  printf '%s\n' "$@" > "$d/argumente"; cat "$5" > "$d/gedruckt.pdf"; echo '{"ok":true}' ;;
esac)SH");
    druck = std::make_shared<quorva::huelle::Druck>(ordner.pfad() / "druck", helfer);
    quorva::einstellungen::Einstellungen e;
    e.server = erp->http();
    e.drucker.a4 = "A4";
    e.drucker.etikett = "Etikett";
    huelle = quorva::huelle::test_huelle(ordner.pfad(), e);
    schicht = quorva::befehle::Befehlsschicht::einrichten(*p, huelle, std::make_shared<quorva::befehle::Grundaufgaben>(*p, huelle),
                                                  {}, druck);
    quorva::druck::rechte_fuer_server(*p, *druck, *huelle, erp->http(), std::nullopt);
  }
  void TearDown() override {
    schicht.reset();
    erp.reset();
    Plattformtest::TearDown();
  }

  // An ERP window "main" with one tab webview that gets the print bridge (and the extra script
  // before it), showing `adresse`.
  void tab(const std::string& label, const std::string& adresse, std::vector<std::string> vorher = {}) {
    if (!p->fenster_existiert("main")) {
      quorva::plattform::Fensteroptionen f;
      f.label = "main";
      f.platz = quorva::plattform::Rechteck{0, 0, 800, 600};
      ASSERT_TRUE(p->fenster_erstellen(f).ok());
      ASSERT_TRUE(p->fenster_zeigen("main").ok());
    }
    const auto id = static_cast<std::uint32_t>(std::stoul(label.substr(4)));
    {
      auto z = huelle->zustand_sperren();
      z->labels[label] = quorva::huelle::TabZuordnung{"main", id};
      z->tabs[id] = {};
    }
    quorva::plattform::Webviewoptionen w;
    w.label = label;
    w.fenster = "main";
    w.adresse = adresse;
    w.init_skripte = std::move(vorher);
    w.init_skripte.push_back(*quorva::druck::druckbruecke_skript(*druck));
    ASSERT_TRUE(p->webview_erstellen(w).ok());
    ASSERT_TRUE(warte_bis([&] { return geladen(label); })) << adresse;
  }

  // Runs the promise the expression gives in the page and waits for it: "ok <json>" or
  // "fehler <message>".
  std::string versprechen(const std::string& ausdruck, const std::string& webview = "tab-1", double sekunden = 30) {
    const std::string name = "__ergebnis" + std::to_string(++rufe);
    skript(webview, "window." + name + " = null; Promise.resolve().then(() => " + ausdruck + ").then(v => window." +
                        name + " = 'ok ' + JSON.stringify(v), e => window." + name + " = 'fehler ' + (e && e.message || e)); 0");
    std::string ergebnis;
    warte_bis(
        [&] {
          ergebnis = skript(webview, "window." + name);
          return ergebnis != "null" && !ergebnis.empty();
        },
        sekunden);
    return ergebnis;
  }
  std::string log() { return quorva::huelle::lesen(ordner.pfad() / "protokoll.log"); }
  std::string gedruckt() { return quorva::huelle::lesen(ordner.pfad() / "gedruckt.pdf"); }

  // Builds a PDF-looking byte array of n bytes in the page (bytes 0..255 repeating after the
  // header) and keeps it as window.__pdf.
  void pdf_im_browser(std::size_t n, const std::string& webview = "tab-1") {
    skript(webview, "{ const k = '%PDF-1.4\\n'; const a = new Uint8Array(" + std::to_string(n) +
                        "); for (let i = 0; i < a.length; i++) a[i] = i < k.length ? k.charCodeAt(i) : i % 256;"
                        " window.__pdf = a; } 0");
  }
  static std::string pdf_erwartet(std::size_t n) {
    const std::string k = "%PDF-1.4\n";
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = i < k.size() ? k[i] : static_cast<char>(i % 256);
    return s;
  }

  quorva::huelle::Testordner ordner;
  std::unique_ptr<quorva::testhilfe::ErpServer> erp;
  std::shared_ptr<quorva::huelle::Druck> druck;
  std::shared_ptr<quorva::huelle::Huelle> huelle;
  std::shared_ptr<quorva::befehle::Befehlsschicht> schicht;
  int rufe = 0;
};

// This process's resident memory and its peak so far, in MB (VmRSS, VmHWM).
inline std::pair<double, double> speicher_mb() {
  std::ifstream status("/proc/self/status");
  double rss = 0, spitze = 0;
  for (std::string zeile; std::getline(status, zeile);) {
    if (zeile.starts_with("VmRSS:")) rss = std::stod(zeile.substr(6)) / 1024;
    if (zeile.starts_with("VmHWM:")) spitze = std::stod(zeile.substr(6)) / 1024;
  }
  return {rss, spitze};
}

// Reports a measured figure beside the test's result (never judged: memory is the benchmarks').
inline void berichten(const std::string& name, double wert) {
  ::testing::Test::RecordProperty(name, std::to_string(static_cast<long long>(wert)));
  std::cout << "[ bericht  ] " << name << " = " << static_cast<long long>(wert) << "\n";
}
}  // namespace probe
