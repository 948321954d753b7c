/*
 * Edits the id vector and the active id together, locating tabs by linear search, which is cheap
 * for so short a list. Each operation checks its arguments before it changes anything, so a
 * refused call leaves the list as it was.
 */
#include "tabs/tabliste.hpp"

#include <algorithm>
#include <iterator>

namespace quorva::tabs {

namespace {

std::optional<std::size_t> index_von(const TabListe& liste, std::uint32_t id) {
  const auto it = std::find(liste.ids.begin(), liste.ids.end(), id);
  if (it == liste.ids.end()) return std::nullopt;
  return static_cast<std::size_t>(std::distance(liste.ids.begin(), it));
}

}  // namespace

bool tab_hinzufuegen(TabListe& liste, std::uint32_t id, bool aktivieren) {
  if (liste.ids.size() >= MAX_TABS) return false;
  if (index_von(liste, id)) return false;
  liste.ids.push_back(id);
  if (aktivieren || !liste.aktiv) liste.aktiv = id;
  return true;
}

bool tab_entfernen(TabListe& liste, std::uint32_t id) {
  const auto i = index_von(liste, id);
  if (!i) return false;
  liste.ids.erase(liste.ids.begin() + static_cast<std::ptrdiff_t>(*i));
  if (liste.aktiv == id) {
    // After the erase, position *i holds the former right neighbour. With ids 5, 7, 9, removing an
    // active 7 activates 9; removing an active 9 leaves *i equal to the size, so 7 follows.
    if (*i < liste.ids.size()) {
      liste.aktiv = liste.ids[*i];
    } else if (!liste.ids.empty()) {
      liste.aktiv = liste.ids.back();
    } else {
      liste.aktiv.reset();
    }
  }
  return true;
}

std::optional<std::uint32_t> tab_index_entfernen(TabListe& liste, std::size_t index) {
  if (index >= liste.ids.size()) return std::nullopt;
  const std::uint32_t id = liste.ids[index];
  liste.ids.erase(liste.ids.begin() + static_cast<std::ptrdiff_t>(index));
  return id;
}

void tab_verschieben(TabListe& liste, std::uint32_t id, std::size_t index) {
  const auto i = index_von(liste, id);
  if (!i || index >= liste.ids.size() || index == *i) return;
  liste.ids.erase(liste.ids.begin() + static_cast<std::ptrdiff_t>(*i));
  // The index counts in the shortened list: moving 1 to index 2 in 1, 2, 3, 4 gives 2, 3, 1, 4.
  // The last index equals the shortened size, which insert accepts as the end.
  liste.ids.insert(liste.ids.begin() + static_cast<std::ptrdiff_t>(index), id);
}

bool tab_aktivieren(TabListe& liste, std::uint32_t id) {
  if (!index_von(liste, id)) return false;
  liste.aktiv = id;
  return true;
}

}  // namespace quorva::tabs
