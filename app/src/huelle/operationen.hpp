#pragma once
// The operations on the shell state that the rest of the shell uses instead of touching the
// state itself. Each takes the one lock it needs, copies what it returns and releases the lock
// before it returns; none fails: an unknown label, id or key gives an empty or negative result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "huelle/huelle.hpp"

namespace quorva::huelle {

// The order of window lists: "main" first, then the byte order of the labels (erp-10 before
// erp-2). True when a comes before b.
bool fenster_reihenfolge(std::string_view a, std::string_view b);

std::vector<std::string> fenster_labels(Huelle& huelle);
// Remembers the label as the last window only when it is an ERP window.
void aktives_fenster_setzen(Huelle& huelle, const std::string& label);
// The window to bring forward: the last window when it still exists, else main, else the
// first label in byte order; none without ERP windows.
std::optional<std::string> aktives_fenster(Huelle& huelle);
// Forgets the window and every webview label it owns; the number of ERP windows left.
std::size_t fenster_vergessen(Huelle& huelle, const std::string& label);
std::string erp_fenster_label(Huelle& huelle);
// None: no such window; true: no tab bar yet and at least two tabs.
std::optional<bool> eintrag_flag(Huelle& huelle, const std::string& label);
bool tab_umhaengen(Huelle& huelle, std::uint32_t id, const std::string& quelle, const std::string& ziel);
void eintrag_setzen(Huelle& huelle, std::uint32_t id, bool anmeldeseite);
void tab_system_setzen(Huelle& huelle, const std::string& label, bool test,
                       std::optional<std::string> adresse);
bool ist_testsystem(Huelle& huelle, const std::string& label);
std::optional<std::string> server_fuer_label(Huelle& huelle, const std::string& label);
std::optional<WebviewZuordnung> zuordnung_lesen(Huelle& huelle, const std::string& label);
void einstellungen_fenster_melden(Huelle& huelle, bool offen);
void label_vergessen(Huelle& huelle, const std::string& label);
void ladefehler_merken(Huelle& huelle, const std::string& label, url::Url adresse);
void adresse_merken(Huelle& huelle, const std::string& label, url::Url adresse);
void label_vormerken(Huelle& huelle, const std::string& label);
bool label_vorgemerkt(Huelle& huelle, const std::string& label);
bool ist_vorgeladen(Huelle& huelle, const std::string& label);
// Notes whether the document a preloaded webview has just committed is its system's own page;
// nothing for a label that is not preloaded.
void vorgeladen_seite(Huelle& huelle, const std::string& label, bool eigene);
// A preloaded webview that shows its system's own page.
bool vorgeladen_mit_eigener_seite(Huelle& huelle, const std::string& label);
std::optional<std::string> server_lesen(Huelle& huelle);
std::tuple<std::optional<std::string>, std::optional<std::string>, bool> server_paar(Huelle& huelle);
druck::Druckereinstellungen drucker_einstellungen(Huelle& huelle);
// Stores what a system's pages reported; whether it changed.
bool thema_setzen(Huelle& huelle, const std::string& system, anmeldung::Thema thema,
                  std::optional<std::string> skin);
std::optional<Systemthema> systemthema_lesen(Huelle& huelle, const std::string& system);
std::vector<std::string> emails_lesen(Huelle& huelle, const std::string& system);
std::optional<update::UpdateDaten> geladenes_update(Huelle& huelle);
void update_setzen(Huelle& huelle, update::UpdateZustand zustand);

}  // namespace quorva::huelle
