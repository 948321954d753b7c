/*
 * Moves pending close requests forward in time. Registration merges a new request with the pending
 * ones and sends tabs away from their server pages; the two report functions only store times on a
 * waiting tab, and the guard step later judges those times. A waiting tab normally goes from
 * request to probe, answer and navigation start, each stage with its own limit. Registration and
 * guard step both end in schliessen_aufraeumen, which turns the tab states into a decision on each
 * request.
 */
#include "schliessen/ablauf.hpp"

#include <utility>

namespace quorva::schliessen {

namespace {

// Whether at least dauer has passed from seit to jetzt; a time before seit never has.
bool vergangen(std::uint64_t jetzt, std::uint64_t seit, std::uint64_t dauer) {
  // The first test protects the unsigned subtraction: with jetzt 5 and seit 10 it would wrap to a
  // huge number and count as passed.
  return jetzt >= seit && jetzt - seit >= dauer;
}

// The pointer leads into the entry's map, so it must not be kept across a clean-up or a
// registration, which move and replace the entries.
TabSchliessen* erster_mit_tab(SchliessRegister& register_, std::uint32_t id) {
  for (SchliessEintrag& eintrag : register_.eintraege) {
    const auto it = eintrag.tabs.find(id);
    if (it != eintrag.tabs.end()) return &it->second;
  }
  return nullptr;
}

// True while a visible tab has left its probe unanswered for the full limit. The guard step then
// activates no other tab of that request, so the user deals with one prompt at a time.
bool blockiert(const SchliessEintrag& eintrag, std::uint64_t jetzt) {
  for (const auto& [id, tab] : eintrag.tabs) {
    if (tab.zustand == ZUSTAND_WARTET && tab.sichtbar && !tab.navigation && tab.probe &&
        vergangen(jetzt, *tab.probe, BLOCKIERT_NACH_MS)) {
      return true;
    }
  }
  return false;
}

}  // namespace

Aktionen schliessen_eintragen(SchliessRegister& register_, const SchliessAnfrage& anfrage,
                              const std::vector<Tabangabe>& tabs, std::uint64_t jetzt) {
  Aktionen aktionen;
  // This check comes before any change, so repeating a covered request neither restarts its times
  // nor sends a second leave action.
  for (const SchliessEintrag& eintrag : register_.eintraege) {
    if (schliessanfrage_passt(eintrag.anfrage, anfrage)) return aktionen;
  }

  SchliessEintrag neu{anfrage, {}, false};
  std::vector<SchliessEintrag> behalten;
  // Now the other direction: entries covered by the new request are dissolved into it. If a
  // request for tab 7 of a window is pending and the window is then closed, tab 7 moves over with
  // its original request time. The new entry starts with aufgegeben false, even if an old one was
  // called off.
  for (SchliessEintrag& alt : register_.eintraege) {
    if (!schliessanfrage_passt(anfrage, alt.anfrage)) {
      behalten.push_back(std::move(alt));
      continue;
    }
    for (auto& [id, tab] : alt.tabs) {
      // A tab that has left its page moves along too: should the new request be called off,
      // it still gets its page back.
      const bool mitnehmen = tab.zustand == ZUSTAND_WARTET ||
                             (tab.zustand == ZUSTAND_VERLASSEN && !tab.zurueckgeschickt);
      if (mitnehmen) neu.tabs.emplace(id, std::move(tab));
    }
  }
  register_.eintraege = std::move(behalten);

  for (const Tabangabe& angabe : tabs) {
    // A tab taken over is already on its way or has left, so it must not be sent to about:blank
    // again.
    if (neu.tabs.contains(angabe.id)) continue;
    // Drops the tab's earlier give-up, so that a late departure from that old request cannot
    // trigger its action after this new one.
    register_.zuletzt.erase(angabe.id);
    TabSchliessen tab;
    tab.fenster = angabe.fenster;
    tab.adresse = angabe.adresse;
    tab.id = angabe.id;
    tab.serverseite = angabe.serverseite;
    tab.sichtbar = angabe.sichtbar;
    tab.anfragezeit = jetzt;
    // Other tabs keep the default ZUSTAND_RUHT and so never hold the request up.
    if (angabe.serverseite) {
      tab.zustand = ZUSTAND_WARTET;
      aktionen.push_back(SchliessAktion{AKTION_VERLASSEN, angabe.id, {}});
    }
    neu.tabs.emplace(angabe.id, std::move(tab));
  }

  register_.eintraege.push_back(std::move(neu));
  // If no tab waits, the request is decided here, and its carry-out action is returned by the same
  // call.
  schliessen_aufraeumen(register_, aktionen);
  return aktionen;
}

void schliessen_beantwortet(SchliessRegister& register_, std::uint32_t id, std::uint64_t jetzt) {
  TabSchliessen* tab = erster_mit_tab(register_, id);
  if (!tab || tab->zustand != ZUSTAND_WARTET || !tab->probe) return;
  // Clearing the probe ends the blocked condition, and the stored answer moves the tab to the
  // shorter stay limit in the guard step.
  tab->probe.reset();
  if (!tab->antwort) tab->antwort = jetzt;
}

void navigation_vermerken(SchliessRegister& register_, std::uint32_t id, std::uint64_t jetzt) {
  TabSchliessen* tab = erster_mit_tab(register_, id);
  // A start before any answer is ignored. Once recorded, it replaces the 500 ms stay limit with
  // the 5000 ms leave limit.
  if (!tab || tab->zustand != ZUSTAND_WARTET || !tab->antwort || tab->navigation) return;
  tab->navigation = jetzt;
}

Aktionen schliessen_zeitschritt(SchliessRegister& register_, std::uint64_t jetzt) {
  std::erase_if(register_.zuletzt,
                [&](const auto& z) { return vergangen(jetzt, z.second.zeit, register_.zuletzt_ms); });

  Aktionen aktionen;
  std::vector<std::pair<std::uint32_t, ZuletztEintrag>> aufgegeben;
  for (SchliessEintrag& eintrag : register_.eintraege) {
    // Worked out before the loop and set again on activation, so one pass activates at most one
    // tab per request.
    bool gesperrt = blockiert(eintrag, jetzt);
    for (auto& [id, tab] : eintrag.tabs) {
      if (tab.zustand != ZUSTAND_WARTET) continue;
      // The latest stage reached decides which limit applies. With a request at 1000, a pass at
      // 1400 probes; an answer at 1450 without a navigation start gives up at 1950, while silence
      // counts as blocked from 2200.
      if (tab.navigation) {
        if (vergangen(jetzt, *tab.navigation, VERLASSEN_NACH_MS)) tab.zustand = ZUSTAND_VERLASSEN;
      } else if (tab.antwort) {
        if (vergangen(jetzt, *tab.antwort, BLEIBEN_NACH_MS)) {
          tab.zustand = ZUSTAND_ABGELEHNT;
          std::optional<SchliessAnfrage> eigene;
          // Only a request for this one tab is remembered, because a late departure may then still
          // close it. After a window or quit request the tab is sent back instead.
          if (std::holds_alternative<TabAnfrage>(eintrag.anfrage)) eigene = eintrag.anfrage;
          aufgegeben.emplace_back(
              id, ZuletztEintrag{tab.adresse.value_or(std::string()), std::move(eigene), jetzt});
        }
      } else if (tab.probe) {
        // A tab already visible needs no activation, as the user can see its prompt.
        if (gesperrt || tab.sichtbar || !vergangen(jetzt, *tab.probe, BLOCKIERT_NACH_MS)) continue;
        // Bring the blocked tab's prompt before the user: it becomes the one shown in its window.
        for (auto& [anderer_id, anderer] : eintrag.tabs) {
          if (anderer.fenster == tab.fenster) anderer.sichtbar = false;
        }
        tab.sichtbar = true;
        aktionen.push_back(SchliessAktion{AKTION_AKTIVIEREN, id, {}});
        gesperrt = true;
      } else if (vergangen(jetzt, tab.anfragezeit, PROBE_NACH_MS)) {
        tab.probe = jetzt;
        aktionen.push_back(SchliessAktion{AKTION_PROBE, id, {}});
      }
    }
  }
  // If several requests gave up the same tab in this pass, the last one is kept.
  for (auto& [id, eintrag] : aufgegeben) register_.zuletzt.insert_or_assign(id, std::move(eintrag));

  schliessen_aufraeumen(register_, aktionen);
  return aktionen;
}

}  // namespace quorva::schliessen
