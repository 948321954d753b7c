#include "main/schritte.hpp"

#include <memory>
#include <utility>

#include "beenden/beenden.hpp"
#include "einstellungsfenster/einstellungsfenster.hpp"
#include "fenster/anordnung.hpp"
#include "leiste/leiste.hpp"
#include "rahmen/aktionen.hpp"
#include "schliessen/koordination.hpp"
#include "sitzung/cookies.hpp"
#include "start/vorladen.hpp"
#include "webview/ereignisse.hpp"

#include "kontextmenue/kontextmenue.hpp"
#include "tasten/tasten.hpp"

namespace quorva::main {

namespace {

// A step's hold on the application handle. The handle holds the steps, so a step that held a
// whole handle would keep its own steps alive for ever; it holds them weakly instead and takes
// them back for each run (after the steps are gone the step does nothing).
template <class F>
auto mit_app(const fenster::Anwendung& app, F schritt) {
  fenster::Anwendung ohne = app;
  ohne.schritte.reset();
  return [ohne = std::move(ohne), schwach = std::weak_ptr<const fenster::Schritte>(app.schritte),
          schritt = std::move(schritt)](auto&&... argumente) {
    auto a = ohne;
    a.schritte = schwach.lock();
    if (a.schritte) schritt(a, std::forward<decltype(argumente)>(argumente)...);
  };
}

}  // namespace

void schritte_setzen(fenster::Schritte& schritte, const fenster::Anwendung& app) {
  // Window layout and tab-bar push.
  schritte.anordnen = mit_app(app, [](const fenster::Anwendung& a, const std::string& fenster, bool fokus) {
    fenster::fenster_anordnen(a, fenster, fokus);
  });
  schritte.leiste_aktualisieren = mit_app(
      app, [](const fenster::Anwendung& a, const std::string& fenster) { fenster::anordnung_anfordern(a, fenster); });
  // The tab bar of a window that holds two tabs for the first time.
  schritte.leiste_anlegen =
      mit_app(app, [](const fenster::Anwendung& a, const std::string& fenster) { leiste::leiste_anlegen(a, fenster); });
  // The webview handlers of every new webview: the shell's events first, then each module's own.
  schritte.webview_einrichten = mit_app(app, [](const fenster::Anwendung& a, const std::string& webview,
                                               fenster::Webviewart art) {
    webview::webview_einrichten(a, webview, art);
  });
  // The action addresses that a tab's window-frame script opens.
  schritte.rahmenaktion = mit_app(app, [](const fenster::Anwendung& a, const std::string& webview,
                                         const std::string& adresse, bool geste) {
    rahmen::fensternachricht_ausfuehren(a, webview, adresse, geste);
  });
  // A preloaded tab whose page is ready takes the place of the choice page.
  schritte.vorladen_bereit = mit_app(
      app, [](const fenster::Anwendung& a, const std::string& webview) { start::vorgeladen_einsetzen(a, webview); });
  // Closing and quitting through the close coordination; the quit itself runs once.
  schritte.fenster_schliessen = mit_app(app, [](const fenster::Anwendung& a, const std::string& fenster) {
    schliessen::schliessen_koordinieren(a, schliessen::FensterAnfrage{fenster});
  });
  schritte.tab_schliessen = mit_app(app, [](const fenster::Anwendung& a, const std::string& fenster, std::uint32_t id) {
    schliessen::schliessen_anfordern(a, fenster, id);
  });
  schritte.alle_schliessen =
      mit_app(app, [](const fenster::Anwendung& a) { schliessen::schliessen_koordinieren(a, schliessen::AlleAnfrage{}); });
  schritte.schliessen_ausfuehren = mit_app(app, [](const fenster::Anwendung& a, schliessen::Aktionen aktionen) {
    schliessen::schliessen_ausfuehren(a, std::move(aktionen));
  });
  schritte.beenden = mit_app(app, [](const fenster::Anwendung& a) { beenden::beenden_ablauf(a); });
  // The one settings window, opened for an ERP window ("" for none) at a section.
  schritte.einstellungen_oeffnen = mit_app(app, [](const fenster::Anwendung& a, const std::string& fenster,
                                                   const std::optional<std::string>& bereich) {
    einstellungsfenster::einstellungen_oeffnen(a, fenster, bereich);
  });
  // The session cookies that are not kept go before the first page.
  schritte.startcookies_entfernen = mit_app(
      app, [](const fenster::Anwendung& a, const std::string& tab, std::function<void()> weiter) {
        sitzung::startcookies_entfernen(a, tab, std::move(weiter));
      });
  // Every new tab and tab bar takes its accelerator keys and every tab its context menu, after
  // the set-up above. The platform is all these need, so they hold the handle without steps.
  {
    fenster::Anwendung ohne = app;
    ohne.schritte = std::make_shared<const fenster::Schritte>();
    schritte.webview_einrichten = [weiter = std::move(schritte.webview_einrichten), ohne](
                                      const std::string& webview, fenster::Webviewart art) {
      if (weiter) weiter(webview, art);
      tasten::webview_einrichten(ohne, webview, art);
      kontextmenue::webview_einrichten(ohne, webview, art);
    };
  }
}

}  // namespace quorva::main
