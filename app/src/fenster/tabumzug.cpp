#include <variant>

#include "fenster/tabs.hpp"

namespace quorva::fenster {

schliessen::Aktionen tab_umziehen(schliessen::SchliessRegister& register_, std::uint32_t id,
                                  const std::string& ziel, std::uint64_t jetzt) {
  schliessen::Aktionen aktionen;
  for (auto& eintrag : register_.eintraege) {
    const auto* fenster = std::get_if<schliessen::FensterAnfrage>(&eintrag.anfrage);
    if (!fenster || fenster->fenster == ziel) continue;
    const auto it = eintrag.tabs.find(id);
    if (it == eintrag.tabs.end()) continue;
    const schliessen::TabSchliessen tab = std::move(it->second);
    eintrag.tabs.erase(it);
    if (tab.zustand == schliessen::ZUSTAND_WARTET) {
      // The pending navigation to about:blank still brings the page back when it completes.
      register_.zuletzt[id] = {tab.adresse.value_or(""), std::nullopt, jetzt};
    } else if (tab.zustand == schliessen::ZUSTAND_VERLASSEN && tab.adresse) {
      aktionen.push_back({schliessen::AKTION_ZURUECK, id, *tab.adresse});
    }
  }
  for (auto& eintrag : register_.eintraege) {
    if (auto* tab = std::get_if<schliessen::TabAnfrage>(&eintrag.anfrage); tab && tab->id == id) tab->fenster = ziel;
    if (const auto it = eintrag.tabs.find(id); it != eintrag.tabs.end()) it->second.fenster = ziel;
  }
  schliessen::schliessen_aufraeumen(register_, aktionen);
  return aktionen;
}

}  // namespace quorva::fenster
