/*
 * Turns key presses in the shell's webviews into tab, window and dialog actions. tasten_setzen
 * registers tasten_pruefen as the platform's key handler, and webview_einrichten has a webview's
 * keys intercepted. A press is first tried as a dialog key, then as an accelerator; the boolean
 * result tells whether the page is denied the key. tastenaktion works out window and system from
 * the pressing webview and posts the action, and tastenaktion_ausfuehren reads the tab list only
 * when that posted work runs.
 */
#include "tasten/tasten.hpp"

#include <algorithm>
#include <variant>

#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "popup/popup.hpp"
#include "sprache/tabelle.hpp"

namespace quorva::tasten {

std::optional<Tastenaktion> taste_erkennen(const plattform::Tastendruck& d) {
  if (!d.strg || d.alt || d.altgr) return std::nullopt;
  // Tab is tested before Shift is rejected, because here Shift only picks the direction.
  if (d.zeichen == U'\t') return Tastenaktion{d.umschalt ? Art::voriger : Art::naechster};
  if (d.umschalt) return std::nullopt;
  // The digit's place is tested before the character: a key giving "+" with ziffer 1 still selects
  // the first tab.
  if (d.ziffer >= 1 && d.ziffer <= 8) return Tastenaktion{Art::tab_n, d.ziffer};
  if (d.ziffer == 9) return Tastenaktion{Art::letzter};
  switch (d.zeichen) {
    case U't': return Tastenaktion{Art::neuer_tab};
    case U'n': return Tastenaktion{Art::neues_fenster};
    case U'w': return Tastenaktion{Art::schliessen};
    default: return std::nullopt;
  }
}

bool wiederholt_wirksam(Art art) { return art == Art::naechster || art == Art::voriger; }

// Positions count from 0 while a.n counts from 1, and aktiv must be below anzahl.
std::optional<std::size_t> zielposition(const Tastenaktion& a, std::size_t anzahl, std::size_t aktiv) {
  // Also protects the modulo and the subtraction below from a count of zero.
  if (anzahl == 0) return std::nullopt;
  switch (a.art) {
    case Art::naechster: return aktiv + 1 < anzahl ? aktiv + 1 : 0;
    // Adding anzahl first keeps the unsigned subtraction from wrapping: with 3 tabs and position
    // 0, (3 + 0 - 1) % 3 gives 2, the last tab.
    case Art::voriger: return (anzahl + aktiv - 1) % anzahl;
    case Art::tab_n: {
      // With three tabs, n = 5 gives 4 >= 3 and so selects nothing, rather than the last tab.
      if (a.n < 1 || a.n > 8 || static_cast<std::size_t>(a.n - 1) >= anzahl) return std::nullopt;
      return static_cast<std::size_t>(a.n - 1);
    }
    case Art::letzter: return anzahl - 1;
    default: return std::nullopt;
  }
}

// Escape acts on the press that comes back: checked in the GUI test
// BedienungTest.EscapeKommtZurueckWennDieSeiteEsLaesst, WebKit hands an Escape the page leaves
// back to the key handler as a second press, and one the page cancels not.
Dialogwahl dialogtaste(const plattform::Tastendruck& d, bool einstellungen) {
  if (d.alt || d.altgr || d.umschalt) return Dialogwahl::weiter;
  if (d.strg && d.zeichen == U'w') return d.wiederholt ? Dialogwahl::schlucken : Dialogwahl::schliessen;
  // wiederholt is not consulted, since a returned Escape may carry that flag too, as it does in
  // the tests.
  if (einstellungen && !d.strg && d.zeichen == U'\x1b' && d.zurueck) return Dialogwahl::schliessen;
  return Dialogwahl::weiter;
}

namespace {

bool ist_einstellungsfenster(const fenster::Anwendung& app, const std::string& webview) {
  const auto z = huelle::zuordnung_lesen(*app.huelle, webview);
  return z && std::holds_alternative<huelle::EinstellungenZuordnung>(*z);
}

// The keys of the settings window and popups; none for any other webview.
std::optional<bool> dialogtaste_pruefen(const fenster::Anwendung& app, const plattform::Tastendruck& druck) {
  // No value and false differ for the caller: no value lets the tab keys be tried, while false
  // ends the handling and leaves the key to the dialog's page, as for Ctrl+T in a popup.
  const bool einstellungen = ist_einstellungsfenster(app, druck.webview);
  if (!einstellungen && !popup::ist_popup(druck.webview)) return std::nullopt;
  const auto wahl = dialogtaste(druck, einstellungen);
  if (wahl == Dialogwahl::schliessen)
    if (const auto fenster = app.p().fenster_der_webview(druck.webview)) {
      // After the key's handling, never inside the view's own event.
      const std::string label = *fenster;
      fenster::im_hauptthread(app, [label](const fenster::Anwendung& a) { a.p().fenster_schliessen_anfragen(label); });
    }
  // A swallowed repeat counts as handled as well, and so does a close whose window was not found.
  return wahl != Dialogwahl::weiter;
}

}  // namespace

bool tasten_pruefen(const fenster::Anwendung& app, const plattform::Tastendruck& druck) {
  if (const auto dialog = dialogtaste_pruefen(app, druck)) return *dialog;
  const auto aktion = taste_erkennen(druck);
  if (!aktion) return false;
  // A held key is swallowed; only switching tabs goes on with it.
  if (!druck.wiederholt || wiederholt_wirksam(aktion->art)) tastenaktion(app, druck.webview, *aktion);
  // True even if the action later finds nothing to do, so Ctrl+5 with three tabs does not reach
  // the page.
  return true;
}

// System and login state are read at the key press, from the webview that got it, because another
// tab may be active once the posted action runs.
void tastenaktion(const fenster::Anwendung& app, const std::string& webview, const Tastenaktion& aktion) {
  const auto z = huelle::zuordnung_lesen(*app.huelle, webview);
  if (!z) return;
  std::string fenster;
  bool test = false;
  bool anmeldung = false;
  if (const auto* tab = std::get_if<huelle::TabZuordnung>(&*z)) {
    fenster = tab->fenster;
    test = huelle::ist_testsystem(*app.huelle, webview);
    anmeldung = fenster::tab_auf_anmeldeseite(app, webview);
  } else if (const auto* leiste = std::get_if<huelle::LeisteZuordnung>(&*z)) {
    fenster = leiste->fenster;
    // A tab bar has no system of its own, so the window answers for it.
    test = fenster::fenster_system(app, fenster);
    anmeldung = fenster::fenster_auf_anmeldeseite(app, fenster);
  } else {
    return;
  }
  if (anmeldung && (aktion.art == Art::neuer_tab || aktion.art == Art::neues_fenster)) return;
  huelle::aktives_fenster_setzen(*app.huelle, fenster);
  // Captures copies, as the work can run after this call and its references are gone.
  fenster::im_hauptthread(app, [fenster, aktion, test](const fenster::Anwendung& a) {
    tastenaktion_ausfuehren(a, fenster, aktion, test);
  });
}

void tastenaktion_ausfuehren(const fenster::Anwendung& app, const std::string& fenster, const Tastenaktion& aktion,
                             bool test) {
  switch (aktion.art) {
    case Art::neuer_tab:
      fenster::tab_oeffnen(app, fenster, std::nullopt, true, test);
      return;
    case Art::neues_fenster:
      fenster::system_fenster_oeffnen(app, fenster, std::nullopt, test);
      return;
    default:
      break;
  }
  std::vector<std::uint32_t> ids;
  std::optional<std::uint32_t> aktiv;
  {
    // Copies the list under the lock and releases it before anything is closed or activated. The
    // window may have gone since the key press, in which case nothing happens.
    auto z = app.huelle->zustand_sperren();
    const auto it = z->fenster.find(fenster);
    if (it == z->fenster.end()) return;
    ids = it->second.tabliste.ids;
    aktiv = it->second.tabliste.aktiv;
  }
  if (ids.empty()) return;
  if (aktion.art == Art::schliessen) {
    // One tab: main keeps it; any other ERP window closes as a whole.
    if (ids.size() == 1) {
      if (fenster == huelle::HAUPTFENSTER) return;
      // The step coordinates the close where one is set; the platform is asked directly only
      // without it.
      if (app.schritte->fenster_schliessen) {
        app.schritte->fenster_schliessen(fenster);
      } else {
        app.p().fenster_schliessen(fenster);
      }
      return;
    }
    if (aktiv && app.schritte->tab_schliessen) app.schritte->tab_schliessen(fenster, *aktiv);
    return;
  }
  // Stays 0 when no tab is active or the active id is not in the list. For ids {3, 2} with tab 2
  // active it becomes 1, and Ctrl+Tab wraps to position 0, tab 3.
  std::size_t c = 0;
  if (aktiv)
    if (const auto pos = std::find(ids.begin(), ids.end(), *aktiv); pos != ids.end())
      c = static_cast<std::size_t>(pos - ids.begin());
  if (const auto ziel = zielposition(aktion, ids.size(), c)) fenster::tab_aktivieren(app, fenster, ids[*ziel]);
}

void tasten_setzen(const fenster::Anwendung& app) {
  // The handler holds its own copy of app, so schritte must be set before this call; a pointer
  // replaced later is not seen by it.
  app.p().tastenhandler_setzen([app](const plattform::Tastendruck& d) { return tasten_pruefen(app, d); });
  const std::string& sprache = app.huelle->sprache;
  plattform::Suchtexte texte;
  texte.feld = sprache::text_holen(sprache, "suche.feld");
  texte.voriger = sprache::text_holen(sprache, "suche.voriger");
  texte.naechster = sprache::text_holen(sprache, "suche.naechster");
  texte.schliessen = sprache::text_holen(sprache, "suche.schliessen");
  texte.keine_treffer = sprache::text_holen(sprache, "suche.keine_treffer");
  // A function rather than a finished text, because the count is known only per search. It owns a
  // copy of the language.
  texte.treffer = [sprache](unsigned anzahl) {
    return sprache::text_holen(sprache, "suche.treffer", {{"anzahl", std::to_string(anzahl)}});
  };
  app.p().suchtexte_setzen(std::move(texte));
}

void webview_einrichten(const fenster::Anwendung& app, const std::string& webview, fenster::Webviewart art) {
  app.p().tasten_abfangen(webview);
  // Only the pages of the ERP get the engine's own keys: the tab bar is the shell's.
  if (art == fenster::Webviewart::tab) app.p().enginetasten_geben(webview);
}

}  // namespace quorva::tasten
