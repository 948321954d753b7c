#include "rahmen/aktionen.hpp"

#include <type_traits>
#include <variant>

#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "huelle/schreiber.hpp"
#include "rahmen/farben.hpp"
#include "rahmen/verteilen.hpp"
#include "regeln/regeln.hpp"

namespace quorva::rahmen {

namespace {

namespace n = fensterrahmen::nachricht;
using fenster::Anwendung;

// Every refusal of an action names the action address as the log shows it: "quorva-fenster:".
constexpr std::string_view GESPERRT = "gesperrt";
constexpr std::string_view AKTION_IM_PROTOKOLL = "quorva-fenster:";

void sperren(const Anwendung& app, std::string_view zusatz = {}) {
  std::string text(AKTION_IM_PROTOKOLL);
  if (!zusatz.empty()) text.append(" ").append(zusatz);
  huelle::protokoll(*app.huelle, GESPERRT, text);
}

systeme::Systeme systeme_lesen(const Anwendung& app) {
  auto [server, testserver, anbieten] = huelle::server_paar(*app.huelle);
  return {std::move(server), std::move(testserver), anbieten};
}

// The target of a tab or window the page asked for, when a tab of its system may show it; a
// refusal is logged with the target's origin and path.
bool ziel_erlaubt(const Anwendung& app, const url::Url& ziel, bool test) {
  const auto adresse = systemadresse(systeme_lesen(app), test);
  if (adresse && regeln::im_tab_erlaubt(ziel, *adresse)) return true;
  huelle::protokoll(*app.huelle, GESPERRT, regeln::adresse_fuer_protokoll(ziel));
  return false;
}

void einstellungen_posten(const Anwendung& app, const std::string& fenster, std::string bereich) {
  fenster::im_hauptthread(app, [fenster, bereich = std::move(bereich)](const Anwendung& a) {
    if (a.schritte->einstellungen_oeffnen) a.schritte->einstellungen_oeffnen(fenster, bereich);
  });
}

void thema_ausfuehren(const Anwendung& app, const std::string& webview, const n::Thema& t, bool test) {
  const auto system = systemadresse(systeme_lesen(app), test);
  if (!system) {
    sperren(app);
    return;
  }
  huelle::thema_merken(*app.huelle, *system, t.t);
  // The theme a page shows at its load is kept only for the next start's system choice.
  if (t.laden) return;
  if (!huelle::thema_setzen(*app.huelle, *system, t.t, t.s)) return;
  fenster::im_hauptthread(app, [webview, system = *system, thema = t.t, skin = t.s](const Anwendung& a) {
    thema_verteilen(a, webview, system, thema, skin);
  });
}

void email_ausfuehren(const Anwendung& app, const n::Email& e, bool test) {
  const auto system = systemadresse(systeme_lesen(app), test);
  if (!system) {
    sperren(app);
    return;
  }
  if (!huelle::email_eintragen(*app.huelle, *system, e.wert)) return;
  fenster::im_hauptthread(app, [system = *system](const Anwendung& a) { emails_verteilen(a, system); });
}

// The action of a tab {fenster, id} with webview label `webview`, after the checks common to all.
void verteilen(const Anwendung& app, const std::string& webview, const huelle::TabZuordnung& tab,
               const fensterrahmen::Fensternachricht& nachricht, bool test) {
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, n::Minimieren> || std::is_same_v<A, n::Maximieren> ||
                      std::is_same_v<A, n::Schliessen>) {
          fenster::fensteraktion_ausfuehren(app, tab.fenster, nachricht);
        } else if constexpr (std::is_same_v<A, n::Neu>) {
          neu_aus_seite(app, tab.fenster, a.wahl, test);
        } else if constexpr (std::is_same_v<A, n::Tab>) {
          if (!ziel_erlaubt(app, a.ziel, test)) return;
          huelle::aktives_fenster_setzen(*app.huelle, tab.fenster);
          fenster::im_hauptthread(app, [f = tab.fenster, ziel = a.ziel, test](const Anwendung& b) {
            fenster::tab_oeffnen(b, f, ziel, false, test);
          });
        } else if constexpr (std::is_same_v<A, n::Fenster>) {
          if (!ziel_erlaubt(app, a.ziel, test)) return;
          fenster::im_hauptthread(app, [f = tab.fenster, ziel = a.ziel, test](const Anwendung& b) {
            fenster::system_fenster_oeffnen(b, f, ziel, test);
          });
        } else if constexpr (std::is_same_v<A, n::Kopf>) {
          kopffarben_setzen(app, tab.fenster, tab.id, a.farben);
        } else if constexpr (std::is_same_v<A, n::Farben>) {
          erpfarben_setzen(app, tab.fenster, tab.id, a.farben);
        } else if constexpr (std::is_same_v<A, n::Drucker>) {
          // Only a page of the tab's own system may ask for the printer settings, and only when
          // the print helper is there. The engine does not say which document opened the
          // request: the document the view shows asks (the engine's own address names a
          // pending target, and after "stay" in a leave prompt still about:blank).
          const auto adresse = app.p().webview_dokument(webview);
          const auto u = adresse ? url::parsen(*adresse) : std::nullopt;
          if (!gleicher_ursprung(u, systeme_lesen(app), test) || !app.druck || !app.druck->helfer) {
            sperren(app);
            return;
          }
          einstellungen_posten(app, tab.fenster, "drucker");
        } else if constexpr (std::is_same_v<A, n::Anmeldung>) {
          huelle::eintrag_setzen(*app.huelle, tab.id, a.an);
        } else if constexpr (std::is_same_v<A, n::Thema>) {
          thema_ausfuehren(app, webview, a, test);
        } else if constexpr (std::is_same_v<A, n::Email>) {
          email_ausfuehren(app, a, test);
        } else if constexpr (std::is_same_v<A, n::Bereit>) {
          // The action says nothing of the document that sent it; the shell knows which
          // document the view has committed.
          if (!huelle::vorgeladen_mit_eigener_seite(*app.huelle, webview)) return;
          fenster::im_hauptthread(app, [webview](const Anwendung& b) {
            if (b.schritte->vorladen_bereit) b.schritte->vorladen_bereit(webview);
          });
        } else if constexpr (std::is_same_v<A, n::Update>) {
          huelle::aktives_fenster_setzen(*app.huelle, tab.fenster);
          einstellungen_posten(app, tab.fenster, "updates");
        } else {
          static_assert(!sizeof(A), "every action is handled");
        }
      },
      nachricht);
}

}  // namespace

bool braucht_geste(const fensterrahmen::Fensternachricht& nachricht) {
  return (GESTENMASKE >> nachricht.index()) & 1U;
}

bool auf_anmeldeseite_gesperrt(const fensterrahmen::Fensternachricht& nachricht) {
  return std::holds_alternative<n::Neu>(nachricht) || std::holds_alternative<n::Tab>(nachricht) ||
         std::holds_alternative<n::Fenster>(nachricht);
}

std::optional<std::string> systemadresse(const systeme::Systeme& systeme, bool test) {
  return test ? systeme.testserver : systeme.server;
}

bool gleicher_ursprung(const std::optional<url::Url>& adresse, const systeme::Systeme& systeme, bool test) {
  const auto system = systemadresse(systeme, test);
  return adresse && system && regeln::ursprung_gleich(*adresse, *system);
}

void fensternachricht_ausfuehren(const Anwendung& app, const std::string& webview, std::string_view adresse,
                                 bool geste) {
  const auto u = url::parsen(adresse);
  if (!u || !fensterrahmen::ist_fensterschema(*u)) return;
  // Tab bar, settings and popup webviews cannot perform actions.
  const auto besitzer = huelle::zuordnung_lesen(*app.huelle, webview);
  const auto* tab = besitzer ? std::get_if<huelle::TabZuordnung>(&*besitzer) : nullptr;
  if (!tab) {
    sperren(app);
    return;
  }
  const auto nachricht = fensterrahmen::fensternachricht_lesen(*u);
  if (!nachricht) {
    sperren(app);
    return;
  }
  if (braucht_geste(*nachricht) && !geste) {
    sperren(app, "ohne-benutzeraktion");
    return;
  }
  const bool test = huelle::ist_testsystem(*app.huelle, webview);
  if (auf_anmeldeseite_gesperrt(*nachricht) && fenster::tab_auf_anmeldeseite(app, webview)) {
    sperren(app, "anmeldung");
    return;
  }
  verteilen(app, webview, *tab, *nachricht, test);
}

void neu_aus_seite(const Anwendung& app, const std::string& fenster, fensterrahmen::Fensterwahl wahl, bool test) {
  using fensterrahmen::Fensterwahl;
  if (wahl == Fensterwahl::anderes) {
    const auto s = systeme_lesen(app);
    if (!s.testserver || !s.testAnbieten || !s.server) {
      sperren(app, "neu anderes");
      return;
    }
    test = !test;
  }
  huelle::aktives_fenster_setzen(*app.huelle, fenster);
  if (wahl == Fensterwahl::tab) {
    fenster::im_hauptthread(app, [fenster, test](const Anwendung& a) {
      fenster::tab_oeffnen(a, fenster, std::nullopt, true, test);
    });
  } else {
    fenster::im_hauptthread(app, [fenster, test](const Anwendung& a) {
      fenster::system_fenster_oeffnen(a, fenster, std::nullopt, test);
    });
  }
}

}  // namespace quorva::rahmen
