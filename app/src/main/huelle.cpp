// quorva-huelle: for now the platform's start: the fault report, the single-instance guard,
// the data folder and the main window with its first tab.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dateien/dateien.hpp"
#include "konfiguration/kennung.hpp"
#include "konfiguration/zugriff.hpp"
#include "main/fehlerbericht.hpp"
#include "main/laufereignisse.hpp"
#include "plattform/einzelinstanz.hpp"
#include "plattform/linux/gtk_speicherdialog.hpp"
#include "plattform/linux/linux_plattform.hpp"
#include "plattform/sprachen.hpp"
#include "seiten.hpp"
#include "sprache/sprachwahl.hpp"
#include "webview/downloads.hpp"
#include "zeit/ortszeit.hpp"

using namespace quorva;

namespace {

// $XDG_DATA_HOME (default ~/.local/share) joined with the application identifier, created
// with mode 0700.
Ergebnis<std::filesystem::path, std::string> datenordner_anlegen() {
  std::filesystem::path basis;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    basis = xdg;
  } else if (const char* heim = std::getenv("HOME"); heim && *heim == '/') {
    basis = std::filesystem::path(heim) / ".local" / "share";
  } else {
    return fehlschlag(std::string("Datenordner: weder XDG_DATA_HOME noch HOME gesetzt"));
  }
  const auto ordner = basis / konfiguration::ANWENDUNGSKENNUNG;
  std::error_code fehler;
  std::filesystem::create_directories(basis, fehler);
  if (::mkdir(ordner.c_str(), 0700) != 0 && errno != EEXIST)
    return fehlschlag("mkdir " + ordner.string() + ": " + std::strerror(errno));
  if (!std::filesystem::is_directory(ordner, fehler)) return fehlschlag("Datenordner " + ordner.string() + ": kein Ordner");
  return ordner;
}

std::string aktivierungstoken() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
    if (const char* wert = std::getenv(name); wert && *wert) return wert;
  return "";
}

std::filesystem::path programmordner() {
  std::error_code fehler;
  return std::filesystem::read_symlink("/proc/self/exe", fehler).parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  if (auto code = plattform::meldungsprozess(argc, argv)) return *code;
  main::panik_haken_setzen();
  ::umask(0077);

  bool devtools = false;
  std::vector<std::string> argumente;
  for (int i = 1; i < argc; ++i) {
    argumente.emplace_back(argv[i]);
    if (!devtools && argumente.back() == "--devtools") devtools = true;
  }

  auto instanzordner = plattform::instanzordner();
  if (!instanzordner) {
    main::start_fehler_melden(instanzordner.fehler().text);
    return 1;
  }
  std::error_code fehler;
  const plattform::Zweitstart eigener{argumente, std::filesystem::current_path(fehler).string(), aktivierungstoken()};
  auto anspruch = plattform::instanz_beanspruchen(*instanzordner, konfiguration::ANWENDUNGSKENNUNG, eigener);
  if (!anspruch) {
    main::start_fehler_melden(anspruch.fehler().text);
    return 1;
  }
  if (std::holds_alternative<plattform::Uebergeben>(anspruch.wert())) return 0;
  auto& instanz = *std::get<std::unique_ptr<plattform::Einzelinstanz>>(anspruch.wert());

  auto datenordner = datenordner_anlegen();
  if (!datenordner) {
    main::start_fehler_melden(datenordner.fehler());
    return 1;
  }
  main::DATENORDNER.setzen(*datenordner);
  const auto sprachen = plattform::ui_sprachen();
  main::SPRACHE.setzen(std::string(sprache::sprache_waehlen(sprachen)));

  static konfiguration::Zugriffstabelle zugriff;
  std::vector<konfiguration::Seitendatei> seiten;
  for (const auto& d : eingebettet::seiten()) seiten.push_back({d.pfad, d.daten});
  plattform::Linuxoptionen optionen;
  optionen.datenordner = *datenordner;
  optionen.erweiterungsordner = programmordner() / "erweiterung";
  optionen.seiten = {seiten};
  optionen.zugriff = &zugriff;
  auto gestartet = plattform::LinuxPlattform::starten(optionen);
  if (!gestartet) {
    main::start_fehler_melden(gestartet.fehler().text);
    return 1;
  }
  auto& p = *gestartet.wert();

  p.instanz_beobachten(instanz, [&p](const plattform::Zweitstart& start) {
    main::zweite_instanz(start.argumente, start.ordner, [&] { p.fenster_nach_vorn("main", start.token); });
  });
  plattform::GtkSpeicherdialog speicherdialog(p);
  const auto protokolldatei = *datenordner / "protokoll.log";
  webview::downloads_fragen(p, speicherdialog, [protokolldatei](std::string_view kategorie, const std::string& nachricht) {
    (void)dateien::protokoll_anhaengen(protokolldatei,
                                       dateien::protokollzeile(zeit::ortszeit_text(), kategorie, nachricht));
  });
  p.fensterereignisse_setzen([&p](const plattform::Fensterereignis& e) {
    if (e.art == plattform::Fensterereignisart::schliessen_angefragt) p.beenden();
  });

  int code = 0;
  main::Laufereignisse ereignisse;
  p.laufen([&](plattform::Laufereignis e) {
    if (e == plattform::Laufereignis::bereit) {
      plattform::Fensteroptionen fenster;
      fenster.label = "main";
      fenster.titel = konfiguration::produktname();
      plattform::Webviewoptionen tab;
      tab.label = "tab-1";
      tab.fenster = "main";
      tab.adresse = QUORVA_SERVER_STANDARD;
      tab.devtools = devtools;
      tab.fenster_oeffnen = true;
      auto erstellt = p.fenster_erstellen(fenster);
      if (erstellt) erstellt = p.webview_erstellen(tab);
      if (erstellt) erstellt = p.fenster_zeigen("main");
      if (!erstellt) {
        main::start_fehler_melden(erstellt.fehler().text);
        code = 1;
        p.beenden();
        return;
      }
      (void)p.fenster_maximieren("main", true);
      p.fenster_fokussieren("main");
    }
    ereignisse(e);
  });
  return code;
}
