#pragma once
// The close register: pending close requests with the close state of every tab they affect,
// the recently given-up tabs, and the transitions that turn the pages' answers into actions
// for the close executor. A tab showing a server page is closed only after its page has been
// left through about:blank; a page that stays calls its whole request off, and the tabs of
// that request that had already left their page are sent back to it.
//
// Every function here works on plain data; the caller holds the register's lock.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorva::schliessen {

// Close one tab. Tab ids are unique in the shell, so the window label only says where the
// request came from.
struct TabAnfrage {
  std::string fenster;
  std::uint32_t id = 0;

  bool operator==(const TabAnfrage&) const = default;
};

// Close one ERP window with all its tabs.
struct FensterAnfrage {
  std::string fenster;

  bool operator==(const FensterAnfrage&) const = default;
};

// Close every window and quit.
struct AlleAnfrage {
  bool operator==(const AlleAnfrage&) const = default;
};

using SchliessAnfrage = std::variant<TabAnfrage, FensterAnfrage, AlleAnfrage>;

// Whether a covers b: all covers every request; a window covers itself and the tab requests
// made in it (labels compared byte for byte); a tab request covers a tab request of the same
// id.
bool schliessanfrage_passt(const SchliessAnfrage& a, const SchliessAnfrage& b);

// States of a tab within one pending request.
inline constexpr std::uint8_t ZUSTAND_RUHT = 0;       // takes no part (no page to leave)
inline constexpr std::uint8_t ZUSTAND_VERLASSEN = 1;  // its page has been left; it may close
inline constexpr std::uint8_t ZUSTAND_WARTET = 2;     // sent to about:blank, not there yet
inline constexpr std::uint8_t ZUSTAND_ABGELEHNT = 4;  // the page stayed

// The close state of one tab within one pending request. Times are milliseconds of the
// shell's monotonic clock.
struct TabSchliessen {
  std::optional<std::uint64_t> navigation;  // the navigation to about:blank started then
  std::optional<std::uint64_t> probe;       // a probe is pending, sent then
  std::optional<std::uint64_t> antwort;     // the page answered a probe then
  std::string fenster;                      // the tab's window when the request was made
  std::optional<std::string> adresse;       // the address the tab showed then
  std::uint32_t id = 0;
  bool serverseite = false;  // the tab showed a page of an ERP server
  bool sichtbar = false;     // the tab is the one the user sees
  std::uint64_t anfragezeit = 0;
  std::uint8_t zustand = ZUSTAND_RUHT;
  // The tab has been sent back to its address because its request was called off; it is
  // sent back only once.
  bool zurueckgeschickt = false;

  bool operator==(const TabSchliessen&) const = default;
};

struct SchliessEintrag {
  SchliessAnfrage anfrage;
  std::map<std::uint32_t, TabSchliessen> tabs;  // by tab id
  bool aufgegeben = false;  // a tab was refused: the request will not be carried out

  bool operator==(const SchliessEintrag&) const = default;
};

// A tab that a request gave up waiting for: if its page is left after all, it is closed
// (when the request was for that tab alone) or sent back to its address.
struct ZuletztEintrag {
  std::string adresse;
  std::optional<SchliessAnfrage> anfrage;
  std::uint64_t zeit = 0;

  bool operator==(const ZuletztEintrag&) const = default;
};

// Recently given-up tabs are kept this long, unless the register is set otherwise.
inline constexpr std::uint64_t ZULETZT_MS = 60000;

struct SchliessRegister {
  std::vector<SchliessEintrag> eintraege;          // pending, in order of creation
  std::map<std::uint32_t, ZuletztEintrag> zuletzt;  // by tab id
  std::uint64_t zuletzt_ms = ZULETZT_MS;           // how long a given-up tab is kept there

  bool leer() const { return eintraege.empty() && zuletzt.empty(); }
  bool operator==(const SchliessRegister&) const = default;
};

// Kinds of actions for the close executor.
inline constexpr std::uint32_t AKTION_VERLASSEN = 0;   // navigate the tab to about:blank
inline constexpr std::uint32_t AKTION_PROBE = 1;       // probe whether the tab's page answers
inline constexpr std::uint32_t AKTION_AKTIVIEREN = 2;  // activate the tab, bring its window forward
inline constexpr std::uint32_t AKTION_AUSFUEHREN = 3;  // carry the request out (payload)
inline constexpr std::uint32_t AKTION_ZURUECK = 4;     // navigate the tab to the payload address

struct SchliessAktion {
  std::uint32_t art = AKTION_VERLASSEN;
  std::uint32_t tab = 0;
  std::variant<std::monostate, SchliessAnfrage, std::string> nutzlast;

  bool operator==(const SchliessAktion&) const = default;
};

using Aktionen = std::vector<SchliessAktion>;

// Whether some pending entry holds the tab in state ZUSTAND_WARTET.
bool schliessen_wartet(const std::vector<SchliessEintrag>& eintraege, std::uint32_t id);

// The tab's navigation to about:blank has completed: erfolgreich when the page was left,
// otherwise the page stayed.
Aktionen seite_verlassen(SchliessRegister& register_, std::uint32_t id, bool erfolgreich);

// The tab's webview is gone: it no longer holds up any request. Only for a tab without a page;
// a tab whose page could not be asked goes through verlassen_unmoeglich.
Aktionen schliessen_vergessen(SchliessRegister& register_, std::uint32_t id);

// The navigation to about:blank could not be started although the tab still shows its page.
// The page was never asked, so the tab counts as staying and its requests are called off.
Aktionen verlassen_unmoeglich(SchliessRegister& register_, std::uint32_t id);

// Decides one entry and appends its actions; true keeps it pending.
bool schliessen_eintrag_behalten(SchliessEintrag& eintrag, Aktionen& aktionen);

// Decides every pending entry that can be decided, in order, and removes those decided.
void schliessen_aufraeumen(SchliessRegister& register_, Aktionen& aktionen);

}  // namespace quorva::schliessen
