#include "leiste/zustand.hpp"

#include "sprache/tabelle.hpp"
#include "tabs/tableiste.hpp"

namespace quorva::leiste {

std::optional<nlohmann::json> leistenzustand(const huelle::Hauptzustand& z, const std::string& fenster,
                                             bool maximiert, std::string_view sprache,
                                             const std::optional<std::string>& update) {
  const auto eintrag = z.fenster.find(fenster);
  if (eintrag == z.fenster.end()) return std::nullopt;
  const auto& liste = eintrag->second.tabliste;
  tabs::Tabeintraege tabs;
  for (const auto id : liste.ids)
    if (const auto tab = z.tabs.find(id); tab != z.tabs.end()) tabs.emplace(id, huelle::leisteneintrag(tab->second));
  const tabs::Textquelle texte = [sprache](std::string_view schluessel) {
    return sprache::text_holen(sprache, schluessel);
  };
  return tabs::tableiste_zustand(liste, tabs, maximiert, texte, update);
}

}  // namespace quorva::leiste
