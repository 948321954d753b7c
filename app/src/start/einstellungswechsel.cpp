#include "start/einstellungswechsel.hpp"

#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "lokal/lokal.hpp"
#include "start/laden.hpp"

namespace quorva::start {

Tabfolge tab_folge(const systeme::Systeme& vorher, const systeme::Systeme& nachher, bool test, bool auf_startseite) {
  Tabfolge folge;
  if (vorher == nachher) return folge;
  if (auf_startseite) {
    folge.startseite = true;
    return folge;
  }
  const auto& neu = test ? nachher.testserver : nachher.server;
  const auto& alt = test ? vorher.testserver : vorher.server;
  if (!neu) {
    // The test system went away: the tab moves to production when there is one.
    if (!test || !nachher.server) return folge;
    folge.ziel = *nachher.server + "/";
    folge.test = false;
  } else {
    if (neu == alt) return folge;
    folge.ziel = *neu + "/";
    folge.test = test;
  }
  folge.alte_adresse = alt;
  return folge;
}

void nach_einstellungen(const fenster::Anwendung& app, const systeme::Systeme& vorher, const systeme::Systeme& nachher,
                        const std::optional<std::string>& auslassen) {
  auto& h = *app.huelle;
  auto& p = app.p();
  for (const auto& fenster : huelle::fenster_labels(h)) {
    std::vector<std::uint32_t> ids;
    {
      auto z = h.zustand_sperren();
      if (const auto it = z->fenster.find(fenster); it != z->fenster.end()) ids = it->second.tabliste.ids;
    }
    for (const auto id : ids) {
      const std::string tab = huelle::tab_label(id);
      if (tab == auslassen) continue;
      const auto adresse = p.webview_dokument(tab);
      const auto u = adresse ? url::parsen(*adresse) : std::nullopt;
      const bool auf_startseite = u && lokal::ist_startseite(*u);
      const auto folge = tab_folge(vorher, nachher, huelle::ist_testsystem(h, tab), auf_startseite);
      if (folge.startseite) {
        startseite_zeigen(app, tab);
      } else if (folge.ziel) {
        huelle::tab_system_setzen(h, tab, folge.test, folge.alte_adresse);
        if (const auto ziel = url::parsen(*folge.ziel)) tab_laden(app, tab, *ziel);
      }
    }
    fenster::leiste_aktualisieren(app, fenster);
  }
}

}  // namespace quorva::start
