/*
 * Carries out the drag of a tab out of its bar and, separately, the matching change in the close
 * register. The drag checks the tab under the state lock, reads the pointer once, tries the window
 * under it and falls back to a new window. Both ways move the tab through tab_verlegen and only
 * then show, focus and lay out the receiving window. The register part touches no window: it edits
 * the register it is given and returns the actions for its caller.
 */
#include "fenster/tabumzug.hpp"

#include <algorithm>
#include <variant>
#include <vector>

#include "fenster/fenster.hpp"
#include "fenster/platzierung.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "tabs/fensterplatz.hpp"
#include "tabs/tabliste.hpp"

namespace quorva::fenster {

namespace {

// The number of tabs of an ERP window; none for any other label.
std::optional<std::size_t> tabzahl(const Anwendung& app, const std::string& fenster) {
  // The lock ends with this function, so the number is a snapshot; tab_verlegen can still refuse
  // the move afterwards.
  auto z = app.huelle->zustand_sperren();
  const auto it = z->fenster.find(fenster);
  if (it == z->fenster.end()) return std::nullopt;
  return it->second.tabliste.ids.size();
}

// The tab lands in the window under the pointer: true when that window took it or refused it
// after it was accepted as the target (no new window is made then).
bool auf_fenster_ablegen(const Anwendung& app, const std::string& quelle, std::uint32_t id,
                         const plattform::Punkt& zeiger) {
  auto& p = app.p();
  const auto ziel = p.fenster_unter_zeiger();
  if (!ziel || *ziel == quelle) return false;
  const auto anzahl = tabzahl(app, *ziel);
  // A window without a tab list or without room gives false, which leads to a new window, just
  // like a pointer below the drop band.
  if (!anzahl || *anzahl >= tabs::MAX_TABS) return false;
  const auto innen = p.fenster_innen(*ziel);
  if (!innen || !im_ablageband(zeiger, *innen, p.fenster_skalierung(*ziel).value_or(1))) return false;
  if (tab_verlegen(app, id, quelle, *ziel)) {
    p.fenster_entminimieren(*ziel);
    (void)p.fenster_zeigen(*ziel);
    p.fenster_fokussieren(*ziel);
    huelle::aktives_fenster_setzen(*app.huelle, *ziel);
    anordnen(app, *ziel, true);
  }
  return true;
}

std::vector<tabs::Monitor> kern_monitore(const std::vector<plattform::Monitor>& monitore) {
  std::vector<tabs::Monitor> aus;
  for (const auto& m : monitore)
    aus.push_back({{m.flaeche.x, m.flaeche.y, m.flaeche.breite, m.flaeche.hoehe},
                   {m.arbeitsflaeche.x, m.arbeitsflaeche.y, m.arbeitsflaeche.breite, m.arbeitsflaeche.hoehe},
                   static_cast<double>(m.skalierung)});
  return aus;
}

// A new window at the pointer with the source's size takes the tab; it goes again when the
// move fails.
void in_neues_fenster(const Anwendung& app, const std::string& quelle, std::uint32_t id,
                      const plattform::Punkt& zeiger) {
  auto& p = app.p();
  if (!p.fenster_existiert(quelle)) return;
  const std::string neu = huelle::erp_fenster_label(*app.huelle);
  // Nothing has moved yet, so after a failed creation the tab simply stays in its source window.
  if (auto erstellt = erp_fenster_erstellen(app, neu); !erstellt) {
    huelle::protokoll(*app.huelle, "fehler", "fenster " + erstellt.fehler());
    return;
  }
  // Placed before it is shown; without a readable source placement the new window keeps the one it
  // was created with.
  if (const auto platz = fensterplatz_lesen(app, quelle)) {
    const auto monitore = kern_monitore(p.monitore());
    const auto ecke = tabs::fensterplatz_fuer_tab(zeiger.x, zeiger.y, platz->width, platz->height, monitore);
    fensterplatz_setzen(app, neu, {ecke.x, ecke.y, platz->width, platz->height, false});
  }
  if (!tab_verlegen(app, id, quelle, neu)) {
    huelle::fenster_vergessen(*app.huelle, neu);
    p.fenster_schliessen(neu);
    return;
  }
  (void)p.fenster_zeigen(neu);
  p.fenster_fokussieren(neu);
  huelle::aktives_fenster_setzen(*app.huelle, neu);
  anordnen(app, neu, true);
}

}  // namespace

bool im_ablageband(const plattform::Punkt& zeiger, const plattform::Rechteck& innen, double skalierung) {
  // At scale 1.5 the band is 90 pixels: with innen.y = 200 the rows 200 to 289 count and 290 does
  // not. An inner height of 50 cuts it to 50. The sums run in 64 bits so that coordinates near the
  // 32-bit limit cannot overflow.
  const std::int64_t band = std::min<std::int64_t>(skaliert(ABLAGEBAND, skalierung_oder_eins(skalierung)), innen.hoehe);
  const std::int64_t x = zeiger.x, y = zeiger.y;
  return x >= innen.x && x < std::int64_t{innen.x} + innen.breite && y >= innen.y && y < innen.y + band;
}

void tab_loesen_ausfuehren(const Anwendung& app, const std::string& quelle, std::uint32_t id) {
  // The result leaves the block but the lock does not: tabzahl locks the same state again further
  // down.
  bool beweglich = false;
  {
    auto z = app.huelle->zustand_sperren();
    if (const auto it = z->fenster.find(quelle); it != z->fenster.end()) {
      const auto& ids = it->second.tabliste.ids;
      beweglich = ids.size() >= 2 && std::find(ids.begin(), ids.end(), id) != ids.end();
    }
  }
  if (beweglich) {
    // Without a pointer position there is no target, so the tab stays and only the log tells of
    // it.
    if (const auto zeiger = app.p().zeiger(); !zeiger) {
      huelle::protokoll(*app.huelle, "fehler", "loesen zeiger");
    } else if (!auf_fenster_ablegen(app, quelle, id, *zeiger)) {
      in_neues_fenster(app, quelle, id, *zeiger);
    }
  }
  leiste_neu_senden(app, quelle);
}

schliessen::Aktionen tab_umziehen(schliessen::SchliessRegister& register_, std::uint32_t id,
                                  const std::string& ziel, std::uint64_t jetzt) {
  schliessen::Aktionen aktionen;
  for (auto& eintrag : register_.eintraege) {
    const auto* fenster = std::get_if<schliessen::FensterAnfrage>(&eintrag.anfrage);
    if (!fenster || fenster->fenster == ziel) continue;
    const auto it = eintrag.tabs.find(id);
    if (it == eintrag.tabs.end()) continue;
    // Taken out before the erase, which destroys the map's element; the state and address are
    // still needed below.
    const schliessen::TabSchliessen tab = std::move(it->second);
    eintrag.tabs.erase(it);
    if (tab.zustand == schliessen::ZUSTAND_WARTET) {
      // The pending navigation to about:blank still brings the page back when it completes.
      register_.zuletzt[id] = {tab.adresse.value_or(""), std::nullopt, jetzt};
    } else if (tab.zustand == schliessen::ZUSTAND_VERLASSEN && tab.adresse) {
      aktionen.push_back({schliessen::AKTION_ZURUECK, id, *tab.adresse});
    }
  }
  // Runs after the first loop, so the entries given up there are gone and only those that stay
  // valid get the new window.
  for (auto& eintrag : register_.eintraege) {
    if (auto* tab = std::get_if<schliessen::TabAnfrage>(&eintrag.anfrage); tab && tab->id == id) tab->fenster = ziel;
    if (const auto it = eintrag.tabs.find(id); it != eintrag.tabs.end()) it->second.fenster = ziel;
  }
  // Last, because the first loop can leave a window request without tabs.
  schliessen::schliessen_aufraeumen(register_, aktionen);
  return aktionen;
}

}  // namespace quorva::fenster
