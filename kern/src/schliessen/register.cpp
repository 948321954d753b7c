/*
 * Decides close requests from the states of their tabs. Each report about a page changes the tab
 * only in entries where it still waits, then runs the clean-up, which puts every entry to
 * schliessen_eintrag_behalten. A request is carried out once no tab waits and none has refused. A
 * refusal calls it off for good, but the entry stays until its last waiting tab is settled, so
 * that tabs leaving late can still be sent back. Results are only appended as actions for the
 * caller to perform.
 */
#include "schliessen/register.hpp"

#include <algorithm>

namespace quorva::schliessen {

namespace {

// Joins the call operators of several lambdas in one object, so std::visit picks the one matching
// the type held.
template <class... F>
struct Faelle : F... {
  using F::operator()...;
};
// Lets the compiler derive F from the lambdas listed in braces.
template <class... F>
Faelle(F...) -> Faelle<F...>;

// Requests for a window or for everything give 0, so their target has to be read from the payload.
std::uint32_t tab_der_anfrage(const SchliessAnfrage& anfrage) {
  if (const auto* tab = std::get_if<TabAnfrage>(&anfrage)) return tab->id;
  return 0;
}

SchliessAktion ausfuehren(std::uint32_t tab, const SchliessAnfrage& anfrage) {
  return SchliessAktion{AKTION_AUSFUEHREN, tab, anfrage};
}

SchliessAktion zurueck(const TabSchliessen& tab) {
  return SchliessAktion{AKTION_ZURUECK, tab.id, tab.adresse.value_or(std::string())};
}

bool hat_zustand(const SchliessEintrag& eintrag, std::uint8_t zustand) {
  return std::any_of(eintrag.tabs.begin(), eintrag.tabs.end(),
                     [&](const auto& t) { return t.second.zustand == zustand; });
}

// Gives null for a tab that is settled or not in the entry, so a late report cannot overturn a
// state already decided.
TabSchliessen* wartend(SchliessEintrag& eintrag, std::uint32_t id) {
  const auto it = eintrag.tabs.find(id);
  if (it == eintrag.tabs.end() || it->second.zustand != ZUSTAND_WARTET) return nullptr;
  return &it->second;
}

}  // namespace

// Coverage runs one way, so the argument order matters: window "a" covers a request for tab 3 made
// in "a", but that tab request does not cover the window.
bool schliessanfrage_passt(const SchliessAnfrage& a, const SchliessAnfrage& b) {
  return std::visit(
      Faelle{
          [](const AlleAnfrage&) { return true; },
          [&](const FensterAnfrage& fenster) {
            if (const auto* f = std::get_if<FensterAnfrage>(&b)) return f->fenster == fenster.fenster;
            if (const auto* t = std::get_if<TabAnfrage>(&b)) return t->fenster == fenster.fenster;
            return false;
          },
          [&](const TabAnfrage& tab) {
            const auto* t = std::get_if<TabAnfrage>(&b);
            return t != nullptr && t->id == tab.id;
          },
      },
      a);
}

bool schliessen_wartet(const std::vector<SchliessEintrag>& eintraege, std::uint32_t id) {
  return std::any_of(eintraege.begin(), eintraege.end(), [&](const SchliessEintrag& e) {
    const auto it = e.tabs.find(id);
    return it != e.tabs.end() && it->second.zustand == ZUSTAND_WARTET;
  });
}

bool schliessen_eintrag_behalten(SchliessEintrag& eintrag, Aktionen& aktionen) {
  // The flag outlives the state that set it: later clean-ups treat the request as called off
  // whatever its tabs do.
  if (!eintrag.aufgegeben && hat_zustand(eintrag, ZUSTAND_ABGELEHNT)) eintrag.aufgegeben = true;
  // Once the request is called off, every tab that has left its page gets it back, also one
  // that reached that state after the refusal (its navigation timed out as left).
  if (eintrag.aufgegeben) {
    for (auto& [id, tab] : eintrag.tabs) {
      if (tab.zustand == ZUSTAND_VERLASSEN && !tab.zurueckgeschickt) {
        aktionen.push_back(zurueck(tab));
        // An entry with waiting tabs is visited by every clean-up; without this mark each visit
        // would send the tab back again.
        tab.zurueckgeschickt = true;
      }
    }
  }
  // Waiting is tested before the flag, so a called-off entry also stays while tabs are on their
  // way.
  if (hat_zustand(eintrag, ZUSTAND_WARTET)) return true;
  if (eintrag.aufgegeben) return false;
  // Reached with no tab waiting and no refusal, which includes an entry without any tabs.
  aktionen.push_back(ausfuehren(tab_der_anfrage(eintrag.anfrage), eintrag.anfrage));
  return false;
}

void schliessen_aufraeumen(SchliessRegister& register_, Aktionen& aktionen) {
  std::vector<SchliessEintrag> behalten;
  behalten.reserve(register_.eintraege.size());
  for (SchliessEintrag& eintrag : register_.eintraege) {
    // An entry is moved only after its decision, which reads and changes it in place.
    if (schliessen_eintrag_behalten(eintrag, aktionen)) behalten.push_back(std::move(eintrag));
  }
  register_.eintraege = std::move(behalten);
}

Aktionen seite_verlassen(SchliessRegister& register_, std::uint32_t id, bool erfolgreich) {
  Aktionen aktionen;
  // A pending request takes precedence; the recent list counts only when no entry waits for the
  // tab.
  if (!schliessen_wartet(register_.eintraege, id)) {
    const auto z = register_.zuletzt.find(id);
    if (z != register_.zuletzt.end()) {
      // Moved out first, because erasing the element destroys it. Each recent entry is used once.
      const ZuletztEintrag eintrag = std::move(z->second);
      register_.zuletzt.erase(z);
      // On failure the page stayed, as the give-up had assumed, so the entry just goes without an
      // action.
      if (erfolgreich) {
        if (eintrag.anfrage) {
          aktionen.push_back(ausfuehren(id, *eintrag.anfrage));
        } else {
          aktionen.push_back(SchliessAktion{AKTION_ZURUECK, id, eintrag.adresse});
        }
      }
      return aktionen;
    }
  }
  // The tab may wait in more than one request, and the report settles it in all of them.
  for (SchliessEintrag& eintrag : register_.eintraege) {
    TabSchliessen* tab = wartend(eintrag, id);
    if (!tab) continue;
    if (erfolgreich) {
      tab->zustand = ZUSTAND_VERLASSEN;
      // The request was called off earlier, so the tab goes straight back; the mark keeps the
      // clean-up below from adding a second action.
      if (eintrag.aufgegeben) {
        aktionen.push_back(zurueck(*tab));
        tab->zurueckgeschickt = true;
      }
    } else {
      tab->zustand = ZUSTAND_ABGELEHNT;
    }
  }
  schliessen_aufraeumen(register_, aktionen);
  return aktionen;
}

Aktionen schliessen_vergessen(SchliessRegister& register_, std::uint32_t id) {
  register_.zuletzt.erase(id);
  for (SchliessEintrag& eintrag : register_.eintraege) {
    // ZUSTAND_RUHT neither holds up nor refuses, so if this was the last waiting tab of a request
    // not called off, the clean-up carries it out.
    if (TabSchliessen* tab = wartend(eintrag, id)) tab->zustand = ZUSTAND_RUHT;
  }
  Aktionen aktionen;
  schliessen_aufraeumen(register_, aktionen);
  return aktionen;
}

Aktionen verlassen_unmoeglich(SchliessRegister& register_, std::uint32_t id) {
  for (SchliessEintrag& eintrag : register_.eintraege) {
    // Unlike in schliessen_vergessen, the state counts as a refusal, so the clean-up calls the
    // request off and sends tabs that have left back.
    if (TabSchliessen* tab = wartend(eintrag, id)) tab->zustand = ZUSTAND_ABGELEHNT;
  }
  Aktionen aktionen;
  schliessen_aufraeumen(register_, aktionen);
  return aktionen;
}

}  // namespace quorva::schliessen
