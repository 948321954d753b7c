#pragma once
// The timed side of the close protocol as plain steps on the register: registering a request,
// the probe answers and navigation starts that the pages report, and the guard step that runs
// every 100 ms. The caller holds the register's lock and passes the time of its monotonic
// clock (milliseconds); nothing here reads a clock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "schliessen/register.hpp"

namespace quorva::schliessen {

// A waiting tab is probed this long after the request.
inline constexpr std::uint64_t PROBE_NACH_MS = 400;
// A probe unanswered this long marks a page blocked by its leave prompt.
inline constexpr std::uint64_t BLOCKIERT_NACH_MS = 800;
// A page that answered and has not started leaving this long after has stayed.
inline constexpr std::uint64_t BLEIBEN_NACH_MS = 500;
// A navigation to about:blank that started this long ago counts as having left the page.
inline constexpr std::uint64_t VERLASSEN_NACH_MS = 5000;

// What the coordinator found of one tab that a request affects.
struct Tabangabe {
  std::string fenster;
  std::optional<std::string> adresse;  // the document the tab shows, none without a webview
  std::uint32_t id = 0;
  bool serverseite = false;  // the address is a page of an ERP server
  bool sichtbar = false;     // the tab is the one the user sees
};

// Registers a request for the tabs it affects (in the order given). Nothing happens when a
// pending request covers it. Pending requests that it covers are taken into it with their tabs
// that are still waiting or have left their page, so those keep their times and their way
// back. Every other tab with a server page is sent to about:blank; the remaining tabs take no
// part. Returns the leave-page actions followed by those of the clean-up.
Aktionen schliessen_eintragen(SchliessRegister& register_, const SchliessAnfrage& anfrage,
                              const std::vector<Tabangabe>& tabs, std::uint64_t jetzt);

// The tab's page answered a probe: in the first pending entry holding the tab, when it waits
// with a probe pending, the probe is cleared and the first answer time kept.
void schliessen_beantwortet(SchliessRegister& register_, std::uint32_t id, std::uint64_t jetzt);

// The tab started its navigation to about:blank: in the first pending entry holding the tab,
// when it waits, has answered a probe and has no navigation start yet, the start is recorded.
void navigation_vermerken(SchliessRegister& register_, std::uint32_t id, std::uint64_t jetzt);

// One pass of the guard: expires old recent entries, sends probes, activates the first tab
// blocked by its prompt in each request, applies the time-outs, and cleans up.
Aktionen schliessen_zeitschritt(SchliessRegister& register_, std::uint64_t jetzt);

}  // namespace quorva::schliessen
