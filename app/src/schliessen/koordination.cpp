#include "schliessen/koordination.hpp"

#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <variant>
#include <vector>

#include "beenden/beenden.hpp"
#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "huelle/uhr.hpp"
#include "regeln/regeln.hpp"
#include "schliessen/ablauf.hpp"
#include "tabs/tabliste.hpp"

namespace quorva::schliessen {

std::atomic<bool> waechter_laeuft{false};

namespace {

constexpr std::string_view LEERE_ADRESSE = "about:blank";

// The tabs that a pending window or all-windows request was made for. Its close goes ahead
// only while the windows hold no other tab: a tab opened in (or moved into) a window after the
// request began has not been asked, so the request is made again, which asks it too. Held
// under a lock of its own, never together with another.
struct Gefragt {
  std::mutex sperre;
  std::vector<std::pair<SchliessAnfrage, std::set<std::uint32_t>>> anfragen;
};

Gefragt& gefragt() {
  static Gefragt* g = new Gefragt();  // never destroyed: detached threads may still reach it
  return *g;
}

void gefragt_merken(const SchliessAnfrage& anfrage, std::set<std::uint32_t> tabs) {
  auto& g = gefragt();
  std::lock_guard lock(g.sperre);
  std::erase_if(g.anfragen, [&](const auto& e) { return e.first == anfrage; });
  g.anfragen.emplace_back(anfrage, std::move(tabs));
}

// The tabs the request was made for, taken out; none when it is unknown.
std::optional<std::set<std::uint32_t>> gefragt_nehmen(const SchliessAnfrage& anfrage) {
  auto& g = gefragt();
  std::lock_guard lock(g.sperre);
  for (auto it = g.anfragen.begin(); it != g.anfragen.end(); ++it) {
    if (it->first != anfrage) continue;
    auto tabs = std::move(it->second);
    g.anfragen.erase(it);
    return tabs;
  }
  return std::nullopt;
}

std::vector<std::string> betroffene_fenster(const fenster::Anwendung& app, const SchliessAnfrage& anfrage) {
  if (const auto* t = std::get_if<TabAnfrage>(&anfrage)) return {t->fenster};
  if (const auto* f = std::get_if<FensterAnfrage>(&anfrage)) return {f->fenster};
  return huelle::fenster_labels(*app.huelle);
}

// The tab ids of the windows now, in bar order.
std::vector<std::pair<std::string, std::vector<std::uint32_t>>> tabs_der_fenster(
    const fenster::Anwendung& app, const std::vector<std::string>& fenster,
    std::map<std::string, std::optional<std::uint32_t>>* aktive = nullptr) {
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> alle;
  auto z = app.huelle->zustand_sperren();
  for (const auto& label : fenster) {
    const auto it = z->fenster.find(label);
    if (it == z->fenster.end()) continue;
    alle.emplace_back(label, it->second.tabliste.ids);
    if (aktive) (*aktive)[label] = it->second.tabliste.aktiv;
  }
  return alle;
}

bool serverseite(const std::optional<std::string>& adresse) {
  if (!adresse) return false;
  const auto u = url::parsen(*adresse);
  return u && (u->schema() == "http" || u->schema() == "https") && !regeln::interne_adresse(*u);
}

bool register_belegt(const fenster::Anwendung& app) {
  auto r = app.huelle->schliessen_sperren();
  return !r->leer();
}

// The sweeper: posts the guard step every 100 ms while the register holds anything. It clears
// the running flag only after seeing the register empty and looks again after clearing it, so
// a request that arrives in between is never left without a sweeper.
void takt(fenster::Anwendung app) {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(TAKT_MS));
    if (!app.post.posten([app] { schliessen_pruefen(app); })) {
      waechter_laeuft = false;
      return;
    }
    if (register_belegt(app)) continue;
    waechter_laeuft = false;
    if (!register_belegt(app)) return;
    if (waechter_laeuft.exchange(true)) return;
  }
}

void waechter_starten(const fenster::Anwendung& app) {
  if (!register_belegt(app) || waechter_laeuft.exchange(true)) return;
  std::thread(takt, app).detach();
}

// The tab's records are dropped from every request; their actions are carried out after.
void vergessen(const fenster::Anwendung& app, std::uint32_t id, Aktionen& aktionen) {
  Aktionen neu;
  {
    auto r = app.huelle->schliessen_sperren();
    neu = schliessen_vergessen(*r, id);
  }
  aktionen.insert(aktionen.end(), std::make_move_iterator(neu.begin()), std::make_move_iterator(neu.end()));
}

void beantwortet(const fenster::Anwendung& app, std::uint32_t id) {
  auto r = app.huelle->schliessen_sperren();
  schliessen_beantwortet(*r, id, huelle::ms_uhr());
}

void aktivieren(const fenster::Anwendung& app, std::uint32_t id) {
  const auto z = huelle::zuordnung_lesen(*app.huelle, huelle::tab_label(id));
  const auto* tab = z ? std::get_if<huelle::TabZuordnung>(&*z) : nullptr;
  if (!tab) return;
  const huelle::TabZuordnung besitz = *tab;
  fenster::tab_aktivieren(app, besitz.fenster, id);
  auto& p = app.p();
  p.fenster_entminimieren(besitz.fenster);
  (void)p.fenster_zeigen(besitz.fenster);
  p.fenster_fokussieren(besitz.fenster);
}

void tab_schliessen(const fenster::Anwendung& app, const TabAnfrage& anfrage) {
  const std::string label = huelle::tab_label(anfrage.id);
  std::string fenster = anfrage.fenster;
  if (const auto z = huelle::zuordnung_lesen(*app.huelle, label))
    if (const auto* tab = std::get_if<huelle::TabZuordnung>(&*z)) fenster = tab->fenster;
  bool gefunden = false;
  std::size_t uebrig = 0;
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    if (it != z->fenster.end()) {
      gefunden = tabs::tab_entfernen(it->second.tabliste, anfrage.id);
      uebrig = it->second.tabliste.ids.size();
    }
  }
  if (!gefunden) return;
  if (app.p().webview_adresse(label)) app.p().webview_schliessen(label);
  huelle::label_vergessen(*app.huelle, label);
  if (uebrig > 0) {
    fenster::anordnen(app, fenster, true);
  } else {
    beenden::fenster_schliessen(app, fenster);
  }
}

// A window or all-windows request is carried out only while its windows hold no tab it has not
// asked; otherwise it is made again.
bool noch_zu_fragen(const fenster::Anwendung& app, const SchliessAnfrage& anfrage) {
  const auto gefragte = gefragt_nehmen(anfrage);
  if (!gefragte) return false;
  for (const auto& [label, ids] : tabs_der_fenster(app, betroffene_fenster(app, anfrage)))
    for (const auto id : ids)
      if (!gefragte->contains(id)) return true;
  return false;
}

void ausfuehren_anfrage(const fenster::Anwendung& app, const SchliessAnfrage& anfrage) {
  if (const auto* tab = std::get_if<TabAnfrage>(&anfrage)) {
    tab_schliessen(app, *tab);
    return;
  }
  if (noch_zu_fragen(app, anfrage)) {
    schliessen_koordinieren(app, anfrage);
    return;
  }
  if (const auto* f = std::get_if<FensterAnfrage>(&anfrage)) {
    beenden::fenster_schliessen(app, f->fenster);
    return;
  }
  const std::string main(huelle::HAUPTFENSTER);
  if (app.p().fenster_existiert(main)) fenster::fensterplatz_speichern(app, main);
  beenden::beenden_ablauf(app);
}

}  // namespace

void schliessen_koordinieren(const fenster::Anwendung& app, const SchliessAnfrage& anfrage) {
  auto& p = app.p();
  const bool alle = std::holds_alternative<AlleAnfrage>(anfrage);
  const auto fenster = betroffene_fenster(app, anfrage);
  const auto vorn = huelle::aktives_fenster(*app.huelle);
  std::map<std::string, std::optional<std::uint32_t>> aktive;
  const auto tabs = tabs_der_fenster(app, fenster, &aktive);

  std::vector<Tabangabe> angaben;
  std::set<std::uint32_t> ids;
  for (const auto& [label, liste] : tabs) {
    // Whether the user sees the window: a window that cannot say counts as seen.
    bool gesehen = !p.fenster_existiert(label) || !p.fenster_minimiert(label);
    if (alle) gesehen = gesehen && vorn == label;
    for (const auto id : liste) {
      if (const auto* t = std::get_if<TabAnfrage>(&anfrage); t && t->id != id) continue;
      // What the tab shows is the document it has committed: the engine names a navigation's
      // target from its start on, and after "stay" in a leave prompt it goes on naming the
      // about:blank that was never reached while the page is still there (GUI tests of the
      // backend, verlassen_test), for as long as the page stays.
      auto adresse = p.webview_dokument(huelle::tab_label(id));
      angaben.push_back({label, adresse, id, serverseite(adresse), gesehen && aktive[label] == id});
      ids.insert(id);
    }
  }
  if (!std::holds_alternative<TabAnfrage>(anfrage)) gefragt_merken(anfrage, ids);

  Aktionen aktionen;
  {
    auto r = app.huelle->schliessen_sperren();
    aktionen = schliessen_eintragen(*r, anfrage, angaben, huelle::ms_uhr());
  }
  schliessen_ausfuehren(app, std::move(aktionen));
  waechter_starten(app);
}

void schliessen_anfordern(const fenster::Anwendung& app, const std::string& fenster, std::uint32_t id) {
  schliessen_koordinieren(app, TabAnfrage{fenster, id});
}

void schliessen_pruefen(const fenster::Anwendung& app) {
  Aktionen aktionen;
  {
    auto r = app.huelle->schliessen_sperren();
    aktionen = schliessen_zeitschritt(*r, huelle::ms_uhr());
  }
  schliessen_ausfuehren(app, std::move(aktionen));
}

void probe_senden(const fenster::Anwendung& app, std::uint32_t id) {
  // Whatever the page answers, and also when it cannot be asked, the probe counts as answered.
  // Checked in a GUI test on WebKitGTK: after a real click on the page, its leave prompt opens
  // before the navigation to about:blank reports any load event; a probe sent while the prompt
  // is open completes only once the prompt is closed; staying gives no load event at all,
  // leaving gives started, committed and finished for about:blank.
  app.p().skript_ausfuehren(huelle::tab_label(id), "0",
                            [app, id](plattform::PErgebnis<std::string>) { beantwortet(app, id); });
}

void schliessen_ausfuehren(const fenster::Anwendung& app, Aktionen aktionen) {
  auto& p = app.p();
  for (std::size_t i = 0; i < aktionen.size(); ++i) {
    const SchliessAktion a = aktionen[i];
    const std::string label = huelle::tab_label(a.tab);
    switch (a.art) {
      case AKTION_VERLASSEN:
        if (!p.webview_adresse(label)) {
          vergessen(app, a.tab, aktionen);
        } else {
          p.webview_laden(label, std::string(LEERE_ADRESSE));
        }
        break;
      case AKTION_PROBE:
        if (!p.webview_adresse(label)) {
          vergessen(app, a.tab, aktionen);
        } else if (!app.post.posten([app, id = a.tab] { probe_senden(app, id); })) {
          beantwortet(app, a.tab);
        }
        break;
      case AKTION_AKTIVIEREN:
        aktivieren(app, a.tab);
        break;
      case AKTION_AUSFUEHREN:
        if (const auto* anfrage = std::get_if<SchliessAnfrage>(&a.nutzlast)) ausfuehren_anfrage(app, *anfrage);
        break;
      case AKTION_ZURUECK:
        if (const auto* adresse = std::get_if<std::string>(&a.nutzlast); adresse && p.webview_adresse(label))
          if (const auto ziel = url::parsen(*adresse)) p.webview_laden(label, ziel->href());
        break;
      default:
        break;
    }
  }
}

}  // namespace quorva::schliessen
