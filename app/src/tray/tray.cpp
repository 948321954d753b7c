#include "tray/tray.hpp"

#include <atomic>

#include "fenster/fenster.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "sprache/tabelle.hpp"
#include "trayeingebettet.hpp"
#include "update/dienst.hpp"

namespace quorva::tray {

namespace {

// Set while an about box is open: there is at most one.
std::atomic<bool> UEBER_OFFEN{false};

// The item's picture: 32 × 32 pixels with transparency, embedded as PNG.
std::string_view traybild() {
  for (const auto& d : eingebettet::trayeingebettet())
    if (d.pfad == "tray.png") return d.daten;
  return {};
}

// The ERP window that a step of the settings works for.
std::string erp_fenster(const fenster::Anwendung& app) {
  return fenster::letztes_fenster_suchen(app).value_or(std::string(huelle::HAUPTFENSTER));
}

}  // namespace

std::string ueber_text(std::string_view sprache, const Ueberwerte& w) {
  using sprache::text_holen;
  std::vector<std::string> z;
  z.push_back(text_holen(sprache, "ueber.variante", {{"variant", w.variante}}));
  z.push_back(text_holen(sprache, "ueber.version", {{"version", w.version}}));
  z.push_back(text_holen(sprache, "ueber.installation", {{"id", w.kennung}}));
  z.push_back(text_holen(sprache, "ueber.engine", {{"engine", w.engine}}));
  z.push_back(w.server ? text_holen(sprache, "ueber.produktiv", {{"server", *w.server}})
                       : text_holen(sprache, "ueber.kein_server"));
  if (w.testserver) z.push_back(text_holen(sprache, "ueber.test", {{"server", *w.testserver}}));
  if (w.fenster_ms && w.seite_ms) {
    const auto f = std::to_string(*w.fenster_ms), s = std::to_string(*w.seite_ms);
    z.push_back(text_holen(sprache, "ueber.start", {{"fenster", f}, {"seite", s}}));
  } else {
    z.push_back(text_holen(sprache, "ueber.start_offen"));
  }
  using Art = update::Ueberzeile::Art;
  switch (w.update.art) {
    case Art::aus: z.push_back(text_holen(sprache, "ueber.update.aus")); break;
    case Art::nie: z.push_back(text_holen(sprache, "ueber.update.nie")); break;
    case Art::aktuell: z.push_back(text_holen(sprache, "ueber.update.aktuell", {{"zeit", w.update.text}})); break;
    case Art::bereit: z.push_back(text_holen(sprache, "ueber.update.bereit", {{"version", w.update.text}})); break;
    case Art::installiert:
      z.push_back(text_holen(sprache, "ueber.update.installiert", {{"version", w.update.text}}));
      break;
  }
  z.push_back(text_holen(sprache, "ueber.protokoll", {{"pfad", (w.datenordner / "startup.log").string()}}));
  if (w.helfer && w.helfer->has_parent_path())
    z.push_back(text_holen(sprache, "ueber.druck_lizenzen", {{"pfad", (w.helfer->parent_path() / "lizenzen").string()}}));
  std::string text;
  for (const auto& zeile : z) text += (text.empty() ? "" : "\n") + zeile;
  return text;
}

plattform::Trayoptionen tray_optionen(std::string_view sprache) {
  plattform::Trayoptionen o;
  o.id = std::string(TRAY_ID);
  o.titel = sprache::text_holen(sprache, "tray.tooltip", {{"variant", huelle::variante_gross()}});
  o.bild = std::string(traybild());
  for (const auto id : {ANZEIGEN, NEU_LADEN, EINSTELLUNGEN, UPDATES, UEBER})
    o.menue.push_back({std::string(id), sprache::text_holen(sprache, "tray." + std::string(id))});
  o.menue.push_back({});
  o.menue.push_back({std::string(BEENDEN), sprache::text_holen(sprache, "tray.beenden")});
  o.mittelklick = std::string(ANZEIGEN);
  return o;
}

Ergebnis<void, std::string> tray_einrichten(const fenster::Anwendung& app) {
  auto gebaut = app.p().tray_erstellen(tray_optionen(app.huelle->sprache),
                                       [app](const std::string& id) { menue_ereignis(app, id); });
  if (!gebaut) return fehlschlag(gebaut.fehler().text);
  return {};
}

void menue_ereignis(const fenster::Anwendung& app, std::string_view id) {
  if (id == ANZEIGEN) {
    fenster::fenster_nach_vorn(app);
  } else if (id == NEU_LADEN) {
    fenster::fenster_nach_vorn(app);
    if (const auto f = fenster::letztes_fenster_suchen(app))
      if (const auto tab = fenster::aktiver_tab_webview(app, *f)) app.p().webview_neu_laden(*tab);
  } else if (id == EINSTELLUNGEN) {
    // After the menu's event has been handled.
    fenster::im_hauptthread(app, [](const fenster::Anwendung& a) {
      if (a.schritte->einstellungen_oeffnen) a.schritte->einstellungen_oeffnen(erp_fenster(a), std::nullopt);
    });
  } else if (id == UPDATES) {
    fenster::im_hauptthread(app, [](const fenster::Anwendung& a) {
      if (a.schritte->einstellungen_oeffnen) a.schritte->einstellungen_oeffnen(erp_fenster(a), std::string("updates"));
      if (a.update) a.update->pruefung_starten();
    });
  } else if (id == BEENDEN) {
    fenster::im_hauptthread(app, [](const fenster::Anwendung& a) {
      if (a.schritte->alle_schliessen) {
        a.schritte->alle_schliessen();
      } else {
        a.p().beenden();
      }
    });
  } else if (id == UEBER) {
    ueber_zeigen(app);
  }
}

void ueber_zeigen(const fenster::Anwendung& app) {
  if (UEBER_OFFEN.exchange(true)) return;
  auto& h = *app.huelle;
  Ueberwerte w;
  w.variante = huelle::variante_gross();
  w.version = h.version;
  w.kennung = h.kennung;
  w.engine = h.engine;
  std::tie(w.server, w.testserver, std::ignore) = huelle::server_paar(h);
  {
    auto z = h.zustand_sperren();
    w.fenster_ms = z->start.fenster_ms;
    w.seite_ms = z->start.seite_ms;
  }
  {
    auto u = h.update_sperren();
    w.update = u->ueberzeile;
  }
  w.datenordner = h.datenordner;
  if (app.druck) w.helfer = app.druck->helfer;
  std::optional<std::string> besitzer = fenster::letztes_fenster_suchen(app);
  if (besitzer && !app.p().fenster_sichtbar(*besitzer)) besitzer.reset();
  app.p().hinweis_zeigen(besitzer, sprache::text_holen(h.sprache, "ueber.titel"), ueber_text(h.sprache, w),
                         [] { UEBER_OFFEN.store(false); });
}

}  // namespace quorva::tray
