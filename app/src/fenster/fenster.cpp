/*
 * Keeps ERP windows and their records in the shell state in step. Opening a further window checks
 * the target first, builds the window with its first tab, places it beside the caller, shows and
 * arranges it, and loads the address last. Platform events come in through one dispatcher that
 * answers those whose label has a record. The state lock is held in short scopes and is not held
 * across platform calls. Close requests and pending close actions are posted to the event loop, so
 * they run after the event that caused them.
 */
#include "fenster/fenster.hpp"

#include <thread>
#include <variant>
#include <vector>

#include "fenster/platzierung.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "huelle/schreiber.hpp"
#include "regeln/regeln.hpp"
#include "sprache/tabelle.hpp"

namespace quorva::fenster {

std::atomic<bool> sitzungsende{false};

void im_hauptthread(const Anwendung& app, std::function<void(const Anwendung&)> aufgabe) {
  // The post comes from a detached thread, so the caller does not wait for the task. The Anwendung
  // is copied into the thread and again into the posted closure, which keeps it usable after the
  // caller has returned. Two calls in a row start two threads, so their tasks may be queued in
  // either order. The lambda is mutable because the task is moved out of it.
  std::thread([app, aufgabe = std::move(aufgabe)]() mutable {
    app.post.posten([app, aufgabe = std::move(aufgabe)] { aufgabe(app); });
  }).detach();
}

namespace {

// The clean-up when an ERP window is gone.
void fenster_zerstoert(const Anwendung& app, const std::string& label) {
  {
    // The print lock has its own scope and is released before the state lock is taken, so the two
    // are not held together here.
    auto d = app.druck->druck_sperren();
    d->anfragen.erase(label);
  }
  // The tab ids are copied out before fenster_vergessen runs, because register_tabs still needs
  // them afterwards. An unknown label leaves the list empty.
  std::vector<std::uint32_t> ids;
  {
    auto z = app.huelle->zustand_sperren();
    if (const auto it = z->fenster.find(label); it != z->fenster.end()) ids = it->second.tabliste.ids;
  }
  // A result of 0 ends the program, through the hook when one is set and else through the
  // platform. The close register is then left as it is.
  if (huelle::fenster_vergessen(*app.huelle, label) == 0) {
    if (app.schritte->beenden) {
      app.schritte->beenden();
    } else {
      app.p().beenden();
    }
    return;
  }
  auto aktionen = register_tabs(app, ids);
  if (aktionen.empty() || !app.schritte->schliessen_ausfuehren) return;
  // The actions are moved into the task and carried out later on the main thread, through the
  // task's own copy of the Anwendung.
  im_hauptthread(app, [aktionen = std::move(aktionen)](const Anwendung& a) mutable {
    a.schritte->schliessen_ausfuehren(std::move(aktionen));
  });
}

bool ist_erp_fenster(const Anwendung& app, const std::string& label) {
  auto z = app.huelle->zustand_sperren();
  return z->fenster.contains(label);
}

}  // namespace

std::optional<url::Url> ziel_pruefen(const Anwendung& app, const std::optional<url::Url>& ziel, bool test) {
  // The server pair is read anew on each call, so a target is judged by the settings in force at
  // that moment.
  const auto [server, testserver, anbieten] = huelle::server_paar(*app.huelle);
  auto geprueft = regeln::systemziel({server, testserver, anbieten}, test, ziel);
  if (geprueft) return std::move(geprueft).wert();
  // The optional target in the error tells the two refusals apart: with one there is an address to
  // log, without one there is nothing to name.
  if (geprueft.fehler().ziel)
    huelle::protokoll(*app.huelle, "gesperrt", regeln::adresse_fuer_protokoll(*geprueft.fehler().ziel));
  return std::nullopt;
}

Ergebnis<void, std::string> erp_fenster_erstellen(const Anwendung& app, const std::string& label) {
  plattform::Fensteroptionen optionen;
  optionen.label = label;
  optionen.titel = sprache::text_holen(app.huelle->sprache, "app.name");
  optionen.platz = mittig(app.p().monitore(), FENSTER_BREITE, FENSTER_HOEHE);
  // mittig gives nothing without monitors; the window then gets its default size at the origin. On
  // a work area of 1920 × 1040 at 0,0 it gives x = 320 and y = 120.
  if (!optionen.platz) optionen.platz = plattform::Rechteck{0, 0, FENSTER_BREITE, FENSTER_HOEHE};
  optionen.min_breite = FENSTER_MIN_BREITE;
  optionen.min_hoehe = FENSTER_MIN_HOEHE;
  optionen.schliessen_abfangen = true;
  optionen.hintergrund = plattform::Farbe{255, 255, 255, 255};
  if (auto erstellt = app.p().fenster_erstellen(optionen); !erstellt) return fehlschlag(erstellt.fehler().text);
  auto z = app.huelle->zustand_sperren();
  // Registered after the platform has succeeded. Until this entry exists, ist_erp_fenster answers
  // false and fensterereignis drops the window's events.
  z->fenster[label] = huelle::Fenstereintrag{};
  return {};
}

Ergebnis<std::string, std::string> erp_fenster_mit_tab(const Anwendung& app, const std::string& label, bool test) {
  if (auto erstellt = erp_fenster_erstellen(app, label); !erstellt) return fehlschlag(erstellt.fehler());
  std::uint32_t id = 0;
  {
    auto z = app.huelle->zustand_sperren();
    // The number is drawn under the lock, which is released again because tab_anlegen locks the
    // state itself. A tab that fails leaves a gap in the numbering.
    id = z->naechster_tab++;
  }
  auto tab = tab_anlegen(app, label, id, true, test);
  if (!tab) {
    // The record goes before the window. The destroy event then finds no ERP window under this
    // label and does not reach fenster_zerstoert, which could end the program.
    huelle::fenster_vergessen(*app.huelle, label);
    app.p().fenster_schliessen(label);
    return fehlschlag(tab.fehler());
  }
  return std::move(tab).wert();
}

void system_fenster_oeffnen(const Anwendung& app, const std::string& aufrufer,
                            const std::optional<url::Url>& ziel, bool test) {
  // A refused target returns before a label is drawn or a window is made, so nothing has to be
  // undone.
  const auto geprueft = ziel_pruefen(app, ziel, test);
  if (!geprueft) return;
  const std::string label = huelle::erp_fenster_label(*app.huelle);
  auto erstellt = erp_fenster_mit_tab(app, label, test);
  if (!erstellt) {
    huelle::protokoll(*app.huelle, "fehler", "fenster " + erstellt.fehler());
    return;
  }
  auto& p = app.p();
  const auto von = p.fenster_platz(aufrufer);
  const auto neu = p.fenster_platz(label);
  // Both rectangles are needed for the cascade; when one cannot be read, the window stays where
  // erp_fenster_erstellen put it. A caller at 100,80 with scale 1 gives 130,110, then kept inside
  // the caller's work area.
  if (von && neu) {
    const auto monitor = p.fenster_monitor(aufrufer);
    const double skalierung = p.fenster_skalierung(aufrufer).value_or(1);
    const auto punkt = kaskade({von->x, von->y}, skalierung, neu->breite, neu->hoehe,
                               monitor ? std::optional(monitor->arbeitsflaeche) : std::nullopt);
    p.fenster_platz_setzen(label, {punkt.x, punkt.y, neu->breite, neu->hoehe});
  }
  (void)p.fenster_zeigen(label);
  p.fenster_fokussieren(label);
  huelle::aktives_fenster_setzen(*app.huelle, label);
  anordnen(app, label, true);
  // The tab has shown a blank page so far. Its address is loaded once the window is visible and
  // the layout has run.
  p.webview_laden(erstellt.wert(), geprueft->href());
}

std::optional<std::string> letztes_fenster_suchen(const Anwendung& app) { return huelle::aktives_fenster(*app.huelle); }

void fenster_nach_vorn(const Anwendung& app, const std::string& token) {
  const auto label = letztes_fenster_suchen(app);
  if (!label) return;
  auto& p = app.p();
  // Unminimising comes before showing and raising, and the token goes with the last step.
  p.fenster_entminimieren(*label);
  (void)p.fenster_zeigen(*label);
  p.fenster_nach_vorn(*label, token);
}

std::optional<std::string> aktiver_tab_webview(const Anwendung& app, const std::string& fenster) {
  std::optional<std::uint32_t> aktiv;
  {
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    if (it == z->fenster.end()) return std::nullopt;
    // The active id is copied so that the lock is free before the platform is asked. The address
    // query below serves as the test that the webview exists.
    aktiv = it->second.tabliste.aktiv;
  }
  if (!aktiv) return std::nullopt;
  std::string label = huelle::tab_label(*aktiv);
  if (!app.p().webview_adresse(label)) return std::nullopt;
  return label;
}

void fensteraktion_ausfuehren(const Anwendung& app, const std::string& fenster,
                              const fensterrahmen::Fensternachricht& aktion) {
  enum class Art { minimieren, maximieren, schliessen };
  // The message is reduced to this value before the worker starts, so the thread does not hold on
  // to the caller's variant. Other messages return without starting a thread.
  Art art;
  if (std::holds_alternative<fensterrahmen::nachricht::Minimieren>(aktion)) {
    art = Art::minimieren;
  } else if (std::holds_alternative<fensterrahmen::nachricht::Maximieren>(aktion)) {
    art = Art::maximieren;
  } else if (std::holds_alternative<fensterrahmen::nachricht::Schliessen>(aktion)) {
    art = Art::schliessen;
  } else {
    return;
  }
  // The worker makes the requests; the platform carries each out on the event loop.
  std::thread([post = app.post, plattform = app.plattform, fenster, art] {
    auto& p = *plattform;
    const auto frage = [&](auto f) { return plattform::fragen(post, f); };
    // A question that brings no answer counts as no window, and the worker ends.
    if (!frage([&] { return p.fenster_existiert(fenster); }).value_or(false)) return;
    switch (art) {
      case Art::minimieren:
        post.posten([plattform, fenster] { plattform->fenster_minimieren(fenster); });
        break;
      case Art::maximieren: {
        // The toggle needs the present state first: a maximised window gets false, a restored one
        // true. An unreadable state counts as restored, so the window is maximised.
        const bool maximiert = frage([&] { return p.fenster_maximiert(fenster); }).value_or(false);
        post.posten([plattform, fenster, maximiert] { (void)plattform->fenster_maximieren(fenster, !maximiert); });
        break;
      }
      case Art::schliessen:
        post.posten([plattform, fenster] { plattform->fenster_schliessen_anfragen(fenster); });
        break;
    }
  }).detach();
}

std::optional<einstellungen::Fensterplatz> fensterplatz_lesen(const Anwendung& app, const std::string& fenster) {
  const auto platzierung = app.p().fenster_platzierung(fenster);
  if (!platzierung) return std::nullopt;
  const auto& n = platzierung->normal;
  return einstellungen::Fensterplatz{n.x, n.y, n.breite, n.hoehe, platzierung->maximiert};
}

void fensterplatz_setzen(const Anwendung& app, const std::string& fenster, const einstellungen::Fensterplatz& platz) {
  const auto rechteck = platz_einpassen(platz, app.p().monitore());
  // Without a rectangle the window keeps its present place. The maximised flag in platz is not
  // applied here.
  if (rechteck) app.p().fenster_platz_setzen(fenster, *rechteck);
}

void fensterplatz_speichern(const Anwendung& app, const std::string& fenster) {
  const auto platz = fensterplatz_lesen(app, fenster);
  if (!platz) return;
  {
    auto z = app.huelle->zustand_sperren();
    // Stored in its own scope so that the lock is released before the settings are saved. An
    // unreadable placement has already returned and leaves the stored one untouched.
    z->fensterplatz = *platz;
  }
  (void)huelle::einstellungen_speichern(*app.huelle);
}

void fensterereignis(const Anwendung& app, const plattform::Fensterereignis& e) {
  using Art = plattform::Fensterereignisart;
  if (!ist_erp_fenster(app, e.label)) return;
  switch (e.art) {
    case Art::groesse:
    case Art::skalierung:
    case Art::zustand:  // GTK may report the maximised size before the maximised state
      // Laid out without focus, so a resize or state change does not move the keyboard focus into
      // the tab.
      anordnen(app, e.label, false);
      break;
    case Art::fokus:
      // This is what letztes_fenster_suchen later answers with.
      huelle::aktives_fenster_setzen(*app.huelle, e.label);
      break;
    case Art::schliessen_angefragt:
      // The platform has held the window; the close coordination decides.
      im_hauptthread(app, [label = e.label](const Anwendung& a) {
        // The hook is looked up when the task runs, not when the event arrives. Without one the
        // window is closed at once.
        if (a.schritte->fenster_schliessen) {
          a.schritte->fenster_schliessen(label);
        } else {
          a.p().fenster_schliessen(label);
        }
      });
      break;
    case Art::zerstoert:
      fenster_zerstoert(app, e.label);
      break;
    case Art::fokus_verloren:
    case Art::verschoben:
      break;
  }
}

}  // namespace quorva::fenster
