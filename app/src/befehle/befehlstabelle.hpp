#pragma once
// The commands of the IPC bridge: their names, the code by which the page gate knows the 21
// page commands, and the exact match of a called name.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorva::befehle {

enum class Befehl : std::uint8_t {
  info = 0,
  einstellungen_lesen = 1,
  einstellungen_speichern = 2,
  abbrechen = 3,
  systeme_lesen = 4,
  waehlen = 5,
  retry = 6,
  change_server = 7,
  tabs_zustand = 8,
  tab_aktivieren = 9,
  tab_schliessen = 10,
  tab_neu = 11,
  fenster = 12,
  tab_verschieben = 13,
  tab_loesen = 14,
  drucker_lesen = 15,
  probedruck = 16,
  hintergrund = 17,
  update_stand = 18,
  update_pruefen = 19,
  update_installieren = 20,
  druck_status = 21,   // print check instead of a page code
  druck_drucken = 22,  // print check instead of a page code
};

inline constexpr std::size_t ANZAHL_BEFEHLE = 23;

// Names in the order of the enumeration.
inline constexpr std::array<std::string_view, ANZAHL_BEFEHLE> BEFEHLSNAMEN{
    "quorva_info",           "quorva_einstellungen_lesen", "quorva_einstellungen_speichern",
    "quorva_abbrechen",      "quorva_systeme_lesen",       "quorva_waehlen",
    "quorva_retry",          "quorva_change_server",       "quorva_tabs_zustand",
    "quorva_tab_aktivieren", "quorva_tab_schliessen",      "quorva_tab_neu",
    "quorva_fenster",        "quorva_tab_verschieben",     "quorva_tab_loesen",
    "quorva_drucker_lesen",  "quorva_probedruck",          "quorva_hintergrund",
    "quorva_update_stand",   "quorva_update_pruefen",      "quorva_update_installieren",
    "quorva_druck_status",   "quorva_druck_drucken"};

std::string_view befehlsname(Befehl befehl);

// The command of exactly this name (bytes, case-sensitive, no trimming); none for any other.
std::optional<Befehl> befehl_finden(std::string_view name);

// The page code of a page command (0 to 20); none for the two print commands.
std::optional<std::uint8_t> seitencode(Befehl befehl);

}  // namespace quorva::befehle
