#pragma once
// A probe page in the place of the tab bar, for GUI tests of the layout with the real window
// code: it records every tab-bar state pushed into it (window.pushes), and the window code is
// given the layout steps and a bar made hidden at 0 × 0 that counts as ready once its page has
// loaded. Tab pages that record the window-state events they receive (window.zustaende).

#include <memory>
#include <string>
#include <string_view>

#include "fenster/anordnung.hpp"
#include "schalentest.hpp"

namespace probe {

inline constexpr std::string_view LEISTE = R"(<!doctype html><html><head><meta charset="utf-8"></head>
<body style="margin:0;background:#123"><script>
  window.pushes = [];
  window.quorvaTabsZeigen = (zustand) => window.pushes.push(zustand);
</script></body></html>)";

inline constexpr std::string_view ZUSTANDSSEITE = R"(<!doctype html><html><head><meta charset="utf-8">
<title>Zustand</title></head><body style="margin:0;background:#e3f2fd"><script>
  window.zustaende = [];
  addEventListener('quorva-fenster-zustand', (e) => window.zustaende.push(e.detail.maximiert));
</script></body></html>)";

class Leistentest : public Schalentest {
 protected:
  void SetUp() override {
    Schalentest::SetUp();
    if (HasFatalFailure()) return;
    p->schema_registrieren("quorvatest", [](const std::string&, auto antworten) {
      antworten(quorva::plattform::Schemaantwort{std::string(LEISTE), "text/html", {}});
    });
    server->datei_schreiben("zustand.html", ZUSTANDSSEITE);
    auto schritte = std::make_shared<quorva::fenster::Schritte>(*app.schritte);
    schritte->anordnen = [this](const std::string& f, bool fokus) { quorva::fenster::fenster_anordnen(app, f, fokus); };
    schritte->leiste_aktualisieren = [this](const std::string& f) { quorva::fenster::anordnung_anfordern(app, f); };
    schritte->leiste_anlegen = [this](const std::string& f) {
      quorva::plattform::Webviewoptionen w;
      w.label = "leiste-" + f;
      w.fenster = f;
      w.adresse = "quorvatest://leiste/tabs.html";
      w.platz = quorva::plattform::Rechteck{0, 0, 0, 0};
      ASSERT_TRUE(p->webview_erstellen(w).ok());
      auto z = app.huelle->zustand_sperren();
      z->fenster.at(f).leiste_label = w.label;
    };
    app.schritte = schritte;
    p->ladeereignisse_setzen([this](const quorva::plattform::Ladeereignis& e) {
      ladeereignisse.push_back(e);
      if (e.webview.rfind("leiste-", 0) != 0 || e.art != quorva::plattform::Ladeereignisart::abgeschlossen) return;
      const auto fenster = e.webview.substr(7);
      // As the shell's own handler: a push made while the page still loaded reached no page,
      // so the next layout pushes the whole state again.
      {
        auto z = app.huelle->zustand_sperren();
        z->fenster.at(fenster).leiste_bereit = true;
        z->fenster.at(fenster).leiste_skript.reset();
      }
      quorva::fenster::leiste_aktualisieren(app, fenster);
    });
  }
  int pushes(const std::string& fenster = "main") { return zahl("leiste-" + fenster, "window.pushes.length"); }
};

}  // namespace probe
