#include "main/einrichtung.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "anmeldung/anmeldung.hpp"
#include "beenden/beenden.hpp"
#include "dateien/dateien.hpp"
#include "einstellungen/einstellungen.hpp"
#include "einstellungsfenster/einstellungsfenster.hpp"
#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "installation/installation.hpp"
#include "installation/user_agent.hpp"
#include "konfiguration/kennung.hpp"
#include "main/fehlerbericht.hpp"
#include "main/schritte.hpp"
#include "plattform/sprachen.hpp"
#include "druck/bruecke.hpp"
#include "druck/druckjob.hpp"
#include "regeln/regeln.hpp"
#include "sprache/sprachwahl.hpp"
#include "start/erste_seite.hpp"
#include "update/dienst.hpp"
#include "kontextmenue/kontextmenue.hpp"
#include "tasten/tasten.hpp"
#include "tray/tray.hpp"
#include "popup/popup.hpp"
#include "webview/ereignisse.hpp"

namespace quorva::main {

namespace {

// The failed call's message with errno as it was right after the call.
std::string fehlertext(const std::string& was, const std::filesystem::path& pfad) {
  const int nummer = errno;
  return was + " " + pfad.string() + ": " + std::strerror(nummer);
}

void verbinden(const fenster::Anwendung& app) {
  auto& p = app.p();
  p.fensterereignisse_setzen([app](const plattform::Fensterereignis& e) {
    fenster::fensterereignis(app, e);
    popup::popup_ereignis(app, e);
    einstellungsfenster::einstellungen_ereignis(app, e);
  });
  p.titelereignisse_setzen([app](const plattform::Titelereignis& e) {
    fenster::tab_titel_setzen(app, e.webview, e.titel);
    popup::popup_titel(app, e);
  });
  p.ladeereignisse_setzen([app](const plattform::Ladeereignis& e) { webview::ladeereignis(app, e); });
  p.navigationsfilter_setzen([app](const plattform::Navigation& n) { return webview::navigation_beginnt(app, n); });
  p.neue_fenster_setzen([app](plattform::Fensteranfrage& a) { popup::fensteranfrage(app, a); });
  // SIGTERM, SIGHUP and logind's shutdown end the shell at once.
  beenden::sitzungsende_verbinden(app);
}

}  // namespace

Ergebnis<std::filesystem::path, std::string> datenordner_bestimmen(
    const std::function<const char*(const char*)>& umgebung) {
  std::filesystem::path basis;
  if (const char* xdg = umgebung("XDG_DATA_HOME"); xdg && *xdg == '/') {
    basis = xdg;
  } else if (const char* heim = umgebung("HOME"); heim && *heim == '/') {
    basis = std::filesystem::path(heim) / ".local" / "share";
  } else {
    return fehlschlag(std::string("Datenordner: weder XDG_DATA_HOME noch HOME gesetzt"));
  }
  return basis / konfiguration::ANWENDUNGSKENNUNG;
}

Ergebnis<void, std::string> datenordner_anlegen(const std::filesystem::path& ordner) {
  std::error_code fehler;
  std::filesystem::create_directories(ordner.parent_path(), fehler);
  if (fehler) return fehlschlag("mkdir " + ordner.parent_path().string() + ": " + fehler.message());
  if (::mkdir(ordner.c_str(), 0700) == 0) return {};
  if (errno != EEXIST) return fehlschlag(fehlertext("mkdir", ordner));
  struct stat st {};
  if (::stat(ordner.c_str(), &st) != 0) return fehlschlag(fehlertext("stat", ordner));
  if (!S_ISDIR(st.st_mode)) return fehlschlag("Datenordner " + ordner.string() + ": kein Ordner");
  // A folder an older copy left readable for others: only its owner may tighten it.
  if ((st.st_mode & 0777) != 0700 && st.st_uid == ::geteuid() && ::chmod(ordner.c_str(), 0700) != 0)
    return fehlschlag(fehlertext("chmod", ordner));
  return {};
}

std::string engine_text(const std::string& version) { return "WebKitGTK " + (version.empty() ? "?" : version); }

std::string startzeile(const std::string& version, const std::string& engine, const std::optional<std::string>& server,
                       const std::optional<std::string>& testserver) {
  std::string zeile = huelle::variante_gross() + " " + version + " " + engine;
  if (server) zeile += " " + *server;
  if (testserver) zeile += " test=" + *testserver;
  return zeile;
}

Ergebnis<fenster::Anwendung, std::string> einrichten(plattform::Plattform& plattform, const Startangaben& angaben,
                                                     const Ersteseite& erste_seite) {
  // Data folder.
  auto ordner = datenordner_bestimmen(angaben.umgebung);
  if (!ordner) return fehlschlag(ordner.fehler());
  const std::filesystem::path datenordner = ordner.wert();
  if (auto angelegt = datenordner_anlegen(datenordner); !angelegt) return fehlschlag(angelegt.fehler());

  // Print state: the helper only with its PDF library beside it.
  std::optional<std::filesystem::path> helfer;
  if (angaben.programmordner) helfer = huelle::druckhelfer_finden(*angaben.programmordner);
  auto druck = std::make_shared<huelle::Druck>(datenordner / huelle::DRUCKORDNER, std::move(helfer));
  // Job files that an ended run left behind (a crash, a kill); a live run's stay.
  (void)druck::druckordner_aufraeumen(druck->druckordner);

  // Language; from here on the fault report logs and speaks it.
  const std::string sprache(sprache::sprache_waehlen(plattform::ui_sprachen()));
  DATENORDNER.setzen(datenordner);
  SPRACHE.setzen(sprache);

  huelle::HuelleWerte werte;
  werte.anmeldung = anmeldung::anmeldung_lesen(dateien::datei_lesen(datenordner / anmeldung::ANMELDUNG_DATEI));
  werte.einstellungen = einstellungen::einstellungen_laden(datenordner);
  werte.engine = engine_text(plattform.engine_version());
  werte.version = std::string(konfiguration::version());
  werte.kennung = installation::kennung_laden(datenordner).value_or("");
  werte.user_agent = installation::user_agent_bauen(plattform.standard_user_agent(), werte.version, werte.kennung,
                                                    installation::os_text(installation::os_release_lesen()));
  const auto systeme = einstellungen::systeme_bestimmen(werte.einstellungen);
  werte.start = huelle::startmessung_erstellen(systeme.server, systeme.testserver, systeme.testAnbieten);
  werte.datenordner = datenordner;
  werte.sprache = sprache;
  werte.devtools = angaben.devtools;

  fenster::Anwendung app;
  app.plattform = &plattform;
  app.post = plattform.posthandle();
  app.huelle = std::make_shared<huelle::Huelle>(std::move(werte));
  app.druck = std::move(druck);
  // Every ERP tab gets the print bridge when the print helper is there.
  app.druckbruecke = std::make_shared<const std::optional<std::string>>(druck::druckbruecke_skript(*app.druck));
  // The steps are filled in place, so every copy of app made from here on shares them.
  auto schritte = std::make_shared<fenster::Schritte>();
  app.schritte = schritte;
  schritte_setzen(*schritte, app);
  verbinden(app);
  // Accelerator keys and context menus of the webviews that the set-up step hands them.
  tasten::tasten_setzen(app);
  kontextmenue::kontextmenue_setzen(app);

  auto& h = *app.huelle;
  const auto [server, testserver, anbieten] = huelle::server_paar(h);
  // The configured servers' tab pages may call the two print commands.
  druck::rechte_fuer_server(plattform, *app.druck, h, server, testserver);
  huelle::protokoll(h, "start", startzeile(h.version, h.engine, server, testserver));

  // main with its first tab, placed, shown and laid out.
  auto tab = fenster::erp_fenster_mit_tab(app, std::string(huelle::HAUPTFENSTER), false);
  if (!tab) return fehlschlag(tab.fehler());
  const std::string main(huelle::HAUPTFENSTER);
  std::optional<einstellungen::Fensterplatz> platz;
  {
    auto z = h.zustand_sperren();
    platz = z->fensterplatz;
  }
  if (platz) fenster::fensterplatz_setzen(app, main, *platz);
  if (!platz || platz->maximiert) (void)plattform.fenster_maximieren(main, true);
  if (auto gezeigt = plattform.fenster_zeigen(main); !gezeigt) return fehlschlag(gezeigt.fehler().text);
  plattform.fenster_fokussieren(main);
  huelle::hauptfenster_gezeigt(h);
  huelle::aktives_fenster_setzen(h, main);
  fenster::anordnen(app, main, true);

  // The first page: after the start-up sweep of session cookies, at the latest after 3 s.
  if (erste_seite) {
    erste_seite(app, tab.wert());
  } else {
    start::erste_seite_zeigen(app, tab.wert());
  }

  // Updates: a copy without "uninstall" beside the program is portable; an installed copy adopts
  // a download kept from an earlier run and runs the update loop. The checking thread posts each
  // tab-bar refresh to the main thread.
  update::UpdateWege wege;
  wege.leiste_aktualisieren = [ziel = app](const std::string& fenster) {
    ziel.post.posten([ziel, fenster] { fenster::leiste_aktualisieren(ziel, fenster); });
  };
  // Install now asks to quit through the close coordination and then watches whether the quit
  // begins; the client is known here only once it is made.
  auto dienst = std::make_shared<std::weak_ptr<update::UpdateDienst>>();
  wege.beenden_anfordern = [ziel = app, dienst] {
    return ziel.post.posten([ziel, dienst] {
      if (ziel.schritte->alle_schliessen) {
        ziel.schritte->alle_schliessen();
      } else {
        ziel.p().beenden();
      }
      if (auto d = dienst->lock()) std::thread([d] { d->auf_beenden_warten(); }).detach();
    });
  };
  app.update = update::update_einrichten(app.huelle, angaben.programmordner, std::move(wege));
  *dienst = app.update;
  beenden::update_setzen(app.update);

  // The notification item; without one the shell runs on.
  if (auto tray = tray::tray_einrichten(app); !tray) huelle::protokoll(*app.huelle, "fehler", "tray " + tray.fehler());

  // The start record is written at the latest after its deadline; the thread keeps the shell
  // state alive for as long as it sleeps.
  std::thread(huelle::startprotokoll_spaetestens, app.huelle, angaben.startprotokoll_frist).detach();
  return app;
}

}  // namespace quorva::main
