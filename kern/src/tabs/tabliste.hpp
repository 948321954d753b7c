#pragma once
// The tabs of one ERP window in bar order, with the active tab, and the operations that keep
// the list's rules: at most 20 tabs, no id twice, an active tab whenever the list is not empty.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorva::tabs {

// A window holds at most this many tabs.
inline constexpr std::size_t MAX_TABS = 20;

struct TabListe {
  std::vector<std::uint32_t> ids;        // left to right
  std::optional<std::uint32_t> aktiv;   // none only while ids is empty

  bool operator==(const TabListe&) const = default;
};

// Appends id at the right end. Refused (false, nothing changes) when the list is full or
// already holds id. The new tab becomes active when aktivieren is set or no tab is active.
bool tab_hinzufuegen(TabListe& liste, std::uint32_t id, bool aktivieren);

// Removes id. When it was the active tab, its right neighbour becomes active, else the new
// last tab, else none. False when id is not in the list.
bool tab_entfernen(TabListe& liste, std::uint32_t id);

// Removes the id at index and returns it; the active tab is not touched. None when index is
// not below the number of tabs.
std::optional<std::uint32_t> tab_index_entfernen(TabListe& liste, std::size_t index);

// Moves id to the 0-based position index. Nothing changes when id is unknown, index is not
// below the number of tabs or id already stands there. The active tab is unchanged.
void tab_verschieben(TabListe& liste, std::uint32_t id, std::size_t index);

// Makes id the active tab; false (nothing changes) when id is not in the list.
bool tab_aktivieren(TabListe& liste, std::uint32_t id);

}  // namespace quorva::tabs
