#pragma once
// The access table of the IPC commands: the permission pair of every command, the static
// capabilities by webview label, the capabilities added while the shell runs, and the decision
// whether a call from a webview and page is admitted.

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gemeinsam/ergebnis.hpp"

namespace quorva::konfiguration {

// Every command the shell knows, in byte order.
inline constexpr std::array<std::string_view, 23> BEFEHLE{
    "quorva_abbrechen",           "quorva_change_server",       "quorva_druck_drucken",
    "quorva_druck_status",        "quorva_drucker_lesen",       "quorva_einstellungen_lesen",
    "quorva_einstellungen_speichern", "quorva_fenster",         "quorva_hintergrund",
    "quorva_info",                "quorva_probedruck",          "quorva_retry",
    "quorva_systeme_lesen",       "quorva_tab_aktivieren",      "quorva_tab_loesen",
    "quorva_tab_neu",             "quorva_tab_schliessen",      "quorva_tab_verschieben",
    "quorva_tabs_zustand",        "quorva_update_installieren", "quorva_update_pruefen",
    "quorva_update_stand",        "quorva_waehlen"};

// "allow-quorva-<name>" or "deny-quorva-<name>": the command name without "quorva_", with "-"
// for "_".
std::string erlaubnis_kennung(std::string_view befehl, bool erlauben);

// A label pattern covers the whole label, case-sensitively; "*" stands for any run of
// characters, every other character for itself.
bool muster_passt(std::string_view muster, std::string_view text);

// Whether an address lies on the local page origin (scheme, host, no port, no user part).
bool ist_lokal(std::string_view adresse);

// A permission: which commands it allows and which it denies.
struct Erlaubnis {
  std::string kennung;
  std::vector<std::string> erlaubt;
  std::vector<std::string> verboten;
};

// A capability: webview and window label patterns, where the calling page must come from (the
// local page origin and/or remote URL patterns) and the permissions it grants.
struct Faehigkeit {
  std::string kennung;
  std::vector<std::string> webviews;
  std::vector<std::string> fenster;
  bool lokal = false;
  std::vector<std::string> fern;  // URL patterns "<scheme>://<host>[:port]/<path glob>"
  std::vector<std::string> erlaubnisse;
};

// One entry of the resolved table: the caller context (none: the local page origin; else one
// remote URL pattern) and the label patterns.
struct Eintrag {
  std::optional<std::string> fern;
  std::vector<std::string> fenster;
  std::vector<std::string> webviews;
};

struct Befehlseintraege {
  std::vector<Eintrag> erlaubt;
  std::vector<Eintrag> verboten;
};

// The 46 permissions of the commands.
std::vector<Erlaubnis> erlaubnisse();

// The four static capabilities.
std::vector<Faehigkeit> statische_faehigkeiten();

class Zugriffstabelle {
 public:
  // The table of the configuration: the static capabilities resolved.
  Zugriffstabelle();

  // Admitted when no deny entry of the command matches the caller and an allow entry does:
  // its context matches the address and one of its webview patterns matches the webview label
  // or one of its window patterns the window label.
  bool zulassen(std::string_view befehl, std::string_view webview, std::string_view fenster,
                std::string_view adresse) const;

  // Resolves a capability and appends its entries. An unknown permission is an error and
  // adds nothing.
  Ergebnis<void, std::string> faehigkeit_hinzufuegen(const Faehigkeit& faehigkeit);

  // A copy of the resolved entries of one command.
  Befehlseintraege eintraege(std::string_view befehl) const;

 private:
  mutable std::mutex sperre_;
  std::vector<Erlaubnis> erlaubnisse_;
  std::vector<std::pair<std::string, Befehlseintraege>> tabelle_;
};

}  // namespace quorva::konfiguration
