#include "rahmen/verteilen.hpp"

#include <algorithm>
#include <variant>

#include "fensterrahmen/seitenskripte.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"

namespace quorva::rahmen {

namespace {

std::vector<std::string> tabs_des_systems(const fenster::Anwendung& app, const std::string& system) {
  auto z = app.huelle->zustand_sperren();
  return thema_weitergeben(*z, system);
}

}  // namespace

std::vector<std::string> thema_weitergeben(const huelle::Hauptzustand& zustand, const std::string& system) {
  std::vector<std::string> labels;
  for (const auto& [fenster, eintrag] : zustand.fenster) {
    for (const auto id : eintrag.tabliste.ids) {
      const auto tab = zustand.tabs.find(id);
      if (tab == zustand.tabs.end()) continue;
      const auto& adresse = tab->second.test ? zustand.testserver : zustand.server;
      if (adresse && *adresse == system) labels.push_back(huelle::tab_label(id));
    }
  }
  std::sort(labels.begin(), labels.end());
  return labels;
}

void thema_verteilen(const fenster::Anwendung& app, const std::string& melder, const std::string& system,
                     anmeldung::Thema thema, const std::optional<std::string>& skin) {
  const std::string skript = fensterrahmen::thema_skript(system, thema, skin, true);
  auto& p = app.p();
  std::size_t anzahl = 0;
  for (const auto& label : tabs_des_systems(app, system)) {
    if (label == melder || !p.webview_adresse(label)) continue;
    p.skript_ausfuehren(label, skript, {});
    ++anzahl;
  }
  huelle::protokoll(*app.huelle, "thema",
                    system + " " + std::string(anmeldung::thema_text(thema)) + " " + std::to_string(anzahl));
}

void emails_verteilen(const fenster::Anwendung& app, const std::string& system) {
  const std::string skript = fensterrahmen::emails_skript(system, huelle::emails_lesen(*app.huelle, system));
  auto& p = app.p();
  for (const auto& label : tabs_des_systems(app, system))
    if (p.webview_adresse(label)) p.skript_ausfuehren(label, skript, {});
}

}  // namespace quorva::rahmen
