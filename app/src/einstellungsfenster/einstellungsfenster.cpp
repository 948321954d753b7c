#include "einstellungsfenster/einstellungsfenster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "browser/browserargumente.hpp"
#include "fenster/fenster.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "lokal/lokal.hpp"
#include "sprache/tabelle.hpp"

namespace quorva::einstellungsfenster {

namespace {

constexpr std::int64_t INT_GRENZE = std::numeric_limits<std::int32_t>::max();

int saettigen(std::int64_t wert) {
  return static_cast<int>(std::clamp<std::int64_t>(wert, std::numeric_limits<std::int32_t>::min(), INT_GRENZE));
}

std::int64_t gekappt(int laenge) { return std::min<std::int64_t>(laenge, INT_GRENZE); }

// Centres one length on another and keeps it inside [anfang, anfang + bereich - laenge] when
// that range is known.
int achse(int bezug_anfang, int bezug_laenge, int laenge, std::optional<std::pair<int, int>> bereich) {
  std::int64_t wert = saettigen(std::int64_t{bezug_anfang} + (gekappt(bezug_laenge) - gekappt(laenge)) / 2);
  if (bereich) {
    const auto [anfang, groesse] = *bereich;
    wert = std::min<std::int64_t>(wert, saettigen(std::int64_t{anfang} + gekappt(groesse) - gekappt(laenge)));
    wert = std::max<std::int64_t>(wert, anfang);
  }
  return static_cast<int>(wert);
}

bool offen(plattform::Plattform& p) { return p.fenster_der_webview(std::string(LABEL)).has_value(); }

// Records the local page as the one the shell put into the webview, then loads it from the
// event loop (navigations never run inline in a handler).
void lokale_seite_laden(const fenster::Anwendung& app, const std::string& label, const url::Url& adresse) {
  {
    auto z = app.huelle->zustand_sperren();
    z->lokale_seiten.insert_or_assign(label, adresse);
  }
  app.post.posten([app, label, ziel = adresse.href()] { app.p().webview_laden(label, ziel); });
}

// Without a production address: the first-start page in main's active tab, unless it is there.
void erststart_oeffnen(const fenster::Anwendung& app) {
  fenster::fenster_nach_vorn(app);
  const auto tab = fenster::aktiver_tab_webview(app, std::string(huelle::HAUPTFENSTER));
  if (!tab) return;
  if (const auto jetzt = app.p().webview_dokument(*tab)) {
    const auto url = url::parsen(*jetzt);
    if (url && lokal::lokale_seite(*url) == lokal::LokaleSeite::einstellungen) return;
  }
  lokale_seite_laden(app, *tab,
                     lokal::seite_url(lokal::LokaleSeite::einstellungen,
                                      {{"lang", app.huelle->sprache},
                                       {std::string(lokal::ERSTEINRICHTUNG_NAME), std::string(lokal::ERSTEINRICHTUNG_WERT)}}));
}

void protokoll_fehler(const fenster::Anwendung& app, const std::string& text) {
  huelle::protokoll(*app.huelle, "fehler", "einstellungen " + text);
}

}  // namespace

int fensterhoehe(std::optional<double> arbeitshoehe) {
  if (!arbeitshoehe || !std::isfinite(*arbeitshoehe) || *arbeitshoehe <= 0) return HOEHE_MAX;
  const double hoehe = std::min<double>(*arbeitshoehe - HOEHENRAND, HOEHE_MAX);
  return static_cast<int>(std::max<double>(hoehe, HOEHE_MIN));
}

plattform::Punkt fensterposition(const plattform::Rechteck& bezug, int breite, int hoehe,
                                 const std::optional<plattform::Rechteck>& arbeitsflaeche) {
  std::optional<std::pair<int, int>> waagrecht, senkrecht;
  if (arbeitsflaeche) {
    waagrecht = {{arbeitsflaeche->x, arbeitsflaeche->breite}};
    senkrecht = {{arbeitsflaeche->y, arbeitsflaeche->hoehe}};
  }
  return {achse(bezug.x, bezug.breite, breite, waagrecht), achse(bezug.y, bezug.hoehe, hoehe, senkrecht)};
}

url::Url seitenadresse(const std::string& sprache, const std::optional<std::string>& bereich, bool mit_drucker) {
  std::string abschnitt;
  if (bereich == "drucker" && mit_drucker) abschnitt = "drucker";
  if (bereich == "updates") abschnitt = "updates";
  return lokal::seite_url(lokal::LokaleSeite::einstellungen, {{"lang", sprache}, {"bereich", abschnitt}});
}

void einstellungen_oeffnen(const fenster::Anwendung& app, const std::string& aufrufer,
                           const std::optional<std::string>& bereich) {
  auto& p = app.p();
  const std::string label(LABEL);

  // Open already: forward, and only the updates section reaches its page.
  if (offen(p)) {
    p.fenster_entminimieren(label);
    (void)p.fenster_zeigen(label);
    p.fenster_nach_vorn(label, "");
    if (bereich == "updates") p.skript_ausfuehren(label, std::string(UPDATES_SKRIPT), {});
    return;
  }
  if (!huelle::server_lesen(*app.huelle)) {
    erststart_oeffnen(app);
    return;
  }

  std::optional<std::string> bezug;
  if (!aufrufer.empty() && p.fenster_existiert(aufrufer)) {
    bezug = aufrufer;
  } else {
    bezug = fenster::letztes_fenster_suchen(app);
  }
  bool dunkel = false;
  std::optional<plattform::Monitor> monitor;
  if (bezug) {
    p.fenster_entminimieren(*bezug);
    (void)p.fenster_zeigen(*bezug);
    dunkel = p.fenster_dunkel(*bezug).value_or(false);
    monitor = p.fenster_monitor(*bezug);
  }
  std::optional<double> arbeitshoehe;
  if (monitor) arbeitshoehe = static_cast<double>(monitor->arbeitsflaeche.hoehe) / monitor->skalierung;
  const int hoehe = fensterhoehe(arbeitshoehe);
  const auto farbe = dunkel ? HINTERGRUND_DUNKEL : HINTERGRUND_HELL;

  plattform::Fensteroptionen fo;
  fo.label = label;
  fo.titel = sprache::text_holen(app.huelle->sprache, "einstellungen.seitentitel");
  fo.groesse = plattform::Groesse{BREITE, hoehe};
  fo.min_breite = MIN_BREITE;
  fo.min_hoehe = HOEHE_MIN;
  fo.dekoriert = true;
  fo.nur_schliessen = true;
  fo.besitzer = bezug;
  fo.hintergrund = farbe;
  if (auto erstellt = p.fenster_erstellen(fo); !erstellt) {
    protokoll_fehler(app, erstellt.fehler().text);
    return;
  }
  plattform::Webviewoptionen wo;
  wo.label = label;
  wo.fenster = label;
  wo.devtools = app.huelle->devtools;
  wo.fokussiert = true;
  wo.hintergrund = farbe;
  for (const auto& schalter : browser::webkit_schalter(browser::browser_argumente()))
    wo.schalter.emplace_back(std::string(schalter.funktion), schalter.aktiviert);
  if (auto erstellt = p.webview_erstellen(wo); !erstellt) {
    protokoll_fehler(app, erstellt.fehler().text);
    // The window is built together with its webview: without the webview it goes again.
    p.fenster_schliessen(label);
    return;
  }
  huelle::einstellungen_fenster_melden(*app.huelle, true);
  if (app.schritte->webview_einrichten &&
      !app.post.posten([app, label] { app.schritte->webview_einrichten(label, fenster::Webviewart::einstellungen); }))
    protokoll_fehler(app, "webview: Einrichtung nicht eingereiht");

  // Centred by its outer size: the window manager's title bar and borders count (a frame's
  // top-left corner is what a placement moves; without a window manager there is no frame).
  // Placed before it is first shown, so it never jumps.
  if (bezug) {
    const auto aussen = p.fenster_platz(*bezug);
    const auto eigen = p.fenster_platz(label);
    if (aussen && eigen) {
      std::optional<plattform::Rechteck> arbeit;
      if (monitor) arbeit = monitor->arbeitsflaeche;
      const auto rahmen = p.fenster_rahmen(label).value_or(plattform::Rahmen{});
      const auto ecke = fensterposition(*aussen, eigen->breite + rahmen.links + rahmen.rechts,
                                        eigen->hoehe + rahmen.oben + rahmen.unten, arbeit);
      p.fenster_platz_setzen(label, {ecke.x, ecke.y, eigen->breite, eigen->hoehe});
    }
  }
  if (auto gezeigt = p.fenster_zeigen(label); !gezeigt) {
    protokoll_fehler(app, gezeigt.fehler().text);
    return;
  }
  p.fenster_nach_vorn(label, "");
  lokale_seite_laden(app, label, seitenadresse(app.huelle->sprache, bereich, app.druck && app.druck->helfer));
}

void einstellungen_schliessen(plattform::Plattform& plattform) {
  if (offen(plattform)) plattform.fenster_schliessen_anfragen(std::string(LABEL));
}

void einstellungen_ereignis(const fenster::Anwendung& app, const plattform::Fensterereignis& ereignis) {
  if (ereignis.label != LABEL || ereignis.art != plattform::Fensterereignisart::zerstoert) return;
  huelle::einstellungen_fenster_melden(*app.huelle, false);
  huelle::label_vergessen(*app.huelle, std::string(LABEL));
}

}  // namespace quorva::einstellungsfenster
