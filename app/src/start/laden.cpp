#include "start/laden.hpp"

#include "huelle/operationen.hpp"
#include "lokal/lokal.hpp"
#include "start/startseite.hpp"

namespace quorva::start {

void startseite_zeigen(const fenster::Anwendung& app, const std::string& tab) {
  auto& h = *app.huelle;
  const auto [server, testserver, anbieten] = huelle::server_paar(h);
  std::map<std::string, anmeldung::Thema> themen;
  {
    auto z = h.zustand_sperren();
    themen = z->anmeldung.themen;
  }
  const auto seite = startseite_bestimmen({server, testserver, anbieten}, themen, h.sprache);
  if (seite.produktiv) huelle::tab_system_setzen(h, tab, false, std::nullopt);
  if (seite.lokal) {
    lokale_seite_laden(app, tab, seite.adresse);
  } else {
    tab_laden(app, tab, seite.adresse);
  }
}

void erststart_zeigen(const fenster::Anwendung& app, const std::string& tab) {
  lokale_seite_laden(app, tab, startseite_bestimmen({}, {}, app.huelle->sprache).adresse);
}

void lokale_seite_laden(const fenster::Anwendung& app, const std::string& label, const url::Url& adresse) {
  {
    auto z = app.huelle->zustand_sperren();
    z->lokale_seiten.insert_or_assign(label, adresse);
  }
  tab_laden(app, label, adresse);
}

void tab_laden(const fenster::Anwendung& app, const std::string& label, const url::Url& adresse) {
  fenster::im_hauptthread(app, [label, ziel = adresse.href()](const fenster::Anwendung& a) {
    if (a.p().webview_adresse(label)) a.p().webview_laden(label, ziel);
  });
}

}  // namespace quorva::start
