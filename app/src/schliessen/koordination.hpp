#pragma once
// The close coordination: closing a tab, an ERP window or all windows first sends every tab that
// shows a server page to about:blank, so that the page's own leave prompt can run; the close
// happens once every such tab has left its page, and a page that stays calls the whole request
// off. The register and its timed steps are the core library's; this drives them: the
// coordinator, the guard step that a sweeper thread posts every 100 ms while the register holds
// anything, the probes, and the executor of the register's actions. Main thread, except the
// sweeper, which only sleeps, posts and looks whether the register is empty.

#include <atomic>
#include <cstdint>
#include <string>

#include "fenster/anwendung.hpp"
#include "schliessen/register.hpp"

namespace quorva::schliessen {

// The guard step runs this often while the register holds anything.
inline constexpr std::uint64_t TAKT_MS = 100;

// True while a sweeper thread exists.
extern std::atomic<bool> waechter_laeuft;

// Registers the request for the tabs it concerns and runs its first actions.
void schliessen_koordinieren(const fenster::Anwendung& app, const SchliessAnfrage& anfrage);

// The request to close one tab of the window.
void schliessen_anfordern(const fenster::Anwendung& app, const std::string& fenster, std::uint32_t id);

// One pass of the guard.
void schliessen_pruefen(const fenster::Anwendung& app);

// Carries the actions out, front to back (forgetting a tab may append more).
void schliessen_ausfuehren(const fenster::Anwendung& app, Aktionen aktionen);

// Asks the tab's page whether it answers; the answer (or the failure to ask) is recorded.
void probe_senden(const fenster::Anwendung& app, std::uint32_t id);

}  // namespace quorva::schliessen
