#include "start/vorladen.hpp"

#include <algorithm>
#include <limits>
#include <thread>
#include <variant>

#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "start/laden.hpp"
#include "start/startseite.hpp"

namespace quorva::start {

namespace {

std::optional<huelle::TabZuordnung> tab_von(huelle::Hauptzustand& z, const std::string& label) {
  const auto it = z.labels.find(label);
  if (it == z.labels.end()) return std::nullopt;
  if (const auto* tab = std::get_if<huelle::TabZuordnung>(&it->second)) return *tab;
  return std::nullopt;
}

// Gives up a preloaded webview: closed, and its label with its records forgotten.
void verwerfen(const fenster::Anwendung& app, const std::string& label) {
  if (app.p().webview_adresse(label)) app.p().webview_schliessen(label);
  huelle::label_vergessen(*app.huelle, label);
}

}  // namespace

void system_vorladen(const fenster::Anwendung& app, const std::string& tab, const std::string& adresse, bool test,
                     std::chrono::milliseconds frist) {
  auto& h = *app.huelle;
  auto& p = app.p();
  {
    auto z = h.zustand_sperren();
    if (std::any_of(z->vorgeladen.begin(), z->vorgeladen.end(),
                    [&](const auto& eintrag) { return eintrag.second.ersetzt == tab; }))
      return;
  }
  if (tab == huelle::tab_label(1)) huelle::system_gewaehlt(h, adresse);
  const url::Url ziel = server_adresse(adresse);

  const auto besitzer = huelle::zuordnung_lesen(h, tab);
  const auto* alt = besitzer ? std::get_if<huelle::TabZuordnung>(&*besitzer) : nullptr;
  const auto innen = alt && p.fenster_existiert(alt->fenster) ? p.fenster_innen(alt->fenster) : std::nullopt;
  if (innen) {
    std::uint32_t id = 0;
    {
      auto z = h.zustand_sperren();
      id = z->naechster_tab++;
    }
    const std::string label = huelle::tab_label(id);
    // Just right of the visible area at the full size: the page lays itself out as it will be
    // shown. Its timers keep running out there, while its animation frames wait until it is
    // shown (checked on WebKitGTK, see the platform notes), and the window keeps its size.
    constexpr int GROESSTE = std::numeric_limits<int>::max();
    const int x = innen->breite > GROESSTE - 64 ? GROESSTE : innen->breite + 64;
    const plattform::Rechteck platz{x, 0, innen->breite, innen->hoehe};
    auto erstellt = p.webview_erstellen(fenster::tab_webview_bauen(app, label, alt->fenster, platz, false));
    if (erstellt) {
      {
        auto z = h.zustand_sperren();
        huelle::Tabeintrag eintrag;
        eintrag.test = test;
        z->tabs[id] = std::move(eintrag);
        z->labels[label] = huelle::TabZuordnung{alt->fenster, id};
        z->vorgeladen[label] = huelle::Vorladung{alt->fenster, tab};
      }
      fenster::webview_einrichten_anfordern(app, label, fenster::Webviewart::tab);
      tab_laden(app, label, ziel);
      std::thread([app, label, frist] {
        std::this_thread::sleep_for(frist);
        app.post.posten([app, label] { vorgeladen_einsetzen(app, label); });
      }).detach();
      return;
    }
    huelle::protokoll(h, "fehler", "vorladen " + erstellt.fehler().text);
  }
  // No hidden tab: the system is loaded in the calling tab itself.
  huelle::tab_system_setzen(h, tab, test, std::nullopt);
  tab_laden(app, tab, ziel);
}

void vorgeladen_einsetzen(const fenster::Anwendung& app, const std::string& vorgeladen) {
  auto& h = *app.huelle;
  std::optional<huelle::Vorladung> vorladung;
  std::optional<std::string> fenster;
  {
    auto z = h.zustand_sperren();
    const auto it = z->vorgeladen.find(vorgeladen);
    if (it == z->vorgeladen.end()) return;  // already swapped in or dropped
    vorladung = it->second;
    z->vorgeladen.erase(it);
    const auto neu = tab_von(*z, vorgeladen);
    const auto alt = tab_von(*z, vorladung->ersetzt);
    // Both are tabs of the window the preload was made in, and the replaced one is still in
    // its bar while the new one is not.
    const auto f = neu && alt && neu->fenster == alt->fenster ? z->fenster.find(alt->fenster) : z->fenster.end();
    if (f != z->fenster.end()) {
      auto& liste = f->second.tabliste;
      const auto platz = std::find(liste.ids.begin(), liste.ids.end(), alt->id);
      if (platz != liste.ids.end() && std::find(liste.ids.begin(), liste.ids.end(), neu->id) == liste.ids.end()) {
        *platz = neu->id;
        if (liste.aktiv == alt->id) liste.aktiv = neu->id;
        fenster = f->first;
      }
    }
  }
  if (!fenster) {
    verwerfen(app, vorgeladen);
    return;
  }
  // The new tab takes the old one's place and size and the focus before the old one goes.
  fenster::anordnen(app, *fenster, true);
  verwerfen(app, vorladung->ersetzt);
}

}  // namespace quorva::start
