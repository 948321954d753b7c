#include "start/erste_seite.hpp"

#include "main/laufereignisse.hpp"
#include "start/laden.hpp"

namespace quorva::start {

void erste_seite_zeigen(const fenster::Anwendung& app, const std::string& tab) {
  if (!app.p().webview_adresse(tab)) {
    startseite_zeigen(app, tab);
    return;
  }
  const main::Einmalplatz platz([app, tab] { startseite_zeigen(app, tab); });
  // The sweep may finish on any thread: the slot always runs on the main thread.
  auto weiter = [post = app.post, platz] { main::einmal_rueckruf(post, platz); };
  if (app.schritte->startcookies_entfernen) {
    app.schritte->startcookies_entfernen(tab, std::move(weiter));
  } else {
    weiter();
  }
  main::nach_drei_sekunden(app.p(), platz);
}

}  // namespace quorva::start
