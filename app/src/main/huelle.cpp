// quorva-huelle: the program entry. It reads the command line, installs the fault report,
// claims the single instance, starts the platform and runs the event loop; once the loop runs,
// the setup procedure opens main. A second start hands its arguments over and ends with 0.
//
// The generated configuration that the webview shell of the Windows edition builds on a thread
// of its own with an 8 MiB stack has nothing to compute here: the access table and the local
// pages are plain tables built in place.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "befehle/befehlsschicht.hpp"
#include "beenden/beenden.hpp"
#include "fenster/fenster.hpp"
#include "huelle/protokoll.hpp"
#include "konfiguration/kennung.hpp"
#include "konfiguration/zugriff.hpp"
#include "leiste/leiste.hpp"
#include "main/einrichtung.hpp"
#include "main/fehlerbericht.hpp"
#include "main/laufereignisse.hpp"
#include "main/pruefstand.hpp"
#include "plattform/einzelinstanz.hpp"
#include "plattform/linux/gtk_speicherdialog.hpp"
#include "plattform/linux/linux_plattform.hpp"
#include "plattform/meldung.hpp"
#include "seiten.hpp"
#include "start/startaufgaben.hpp"
#include "webview/downloads.hpp"

using namespace quorva;

namespace {

std::string aktivierungstoken() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
    if (const char* wert = std::getenv(name); wert && *wert) return wert;
  return "";
}

// The program's picture on the local origin, which is also every window's icon.
std::string_view fenstersymbol() {
  for (const auto& d : eingebettet::seiten())
    if (d.pfad == "logo.png") return d.daten;
  return {};
}

std::optional<std::filesystem::path> programmordner() {
  std::error_code fehler;
  auto pfad = std::filesystem::read_symlink("/proc/self/exe", fehler);
  if (fehler) return std::nullopt;
  return pfad.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  // The desktop entry names the application identifier as the windows' class.
  plattform::anwendung_vorstellen(
      {std::string(konfiguration::ANWENDUNGSKENNUNG), konfiguration::produktname(), fenstersymbol()});
  if (auto code = plattform::meldungsprozess(argc, argv)) return *code;
  main::panik_haken_setzen();
  ::umask(0077);

  // "--devtools" exactly, anywhere after the program path; every other argument is ignored.
  main::Startangaben angaben;
  std::vector<std::string> argumente;
  for (int i = 1; i < argc; ++i) {
    argumente.emplace_back(argv[i]);
    if (!angaben.devtools && argumente.back() == "--devtools") angaben.devtools = true;
  }
  angaben.programmordner = programmordner();

  // The single-instance guard. Only a data folder that cannot be had or a main window that
  // cannot be made ends a start: a guard that cannot be set up (its folder falls back to one of
  // its own already) is reported with what failed, and this run goes on without it.
  std::error_code fehler;
  const plattform::Zweitstart eigener{argumente, std::filesystem::current_path(fehler).string(), aktivierungstoken()};
  std::unique_ptr<plattform::Einzelinstanz> instanz;
  {
    auto instanzordner = plattform::instanzordner();
    // Without a usable runtime folder the process takes the guard's own folder as its runtime
    // folder, before anything reads it: the engine then works there and never creates the
    // missing one, where a later start would look for the guard (seen in a GUI test: WebKitGTK
    // made the missing folder, and the second start became a first one).
    if (instanzordner && !plattform::laufzeitordner_brauchbar(std::getenv("XDG_RUNTIME_DIR")))
      ::setenv("XDG_RUNTIME_DIR", instanzordner->c_str(), 1);
    auto anspruch = instanzordner
                        ? plattform::instanz_beanspruchen(*instanzordner, konfiguration::ANWENDUNGSKENNUNG, eigener)
                        : plattform::PErgebnis<plattform::Anspruch>(fehlschlag(instanzordner.fehler()));
    if (!anspruch) {
      std::fprintf(stderr, "quorva-huelle: Einzelinstanz nicht eingerichtet (%s); der Start geht ohne sie weiter\n",
                   anspruch.fehler().text.c_str());
    } else if (std::holds_alternative<plattform::Uebergeben>(anspruch.wert())) {
      return 0;
    } else {
      instanz = std::move(std::get<std::unique_ptr<plattform::Einzelinstanz>>(anspruch.wert()));
    }
  }

  // The web context keeps its data in the data folder, so the folder exists before the
  // platform starts; the setup procedure checks it again.
  auto datenordner = main::datenordner_bestimmen(angaben.umgebung);
  if (datenordner) {
    if (auto angelegt = main::datenordner_anlegen(datenordner.wert()); !angelegt)
      datenordner = fehlschlag(angelegt.fehler());
  }
  if (!datenordner) {
    main::start_fehler_melden(datenordner.fehler());
    return 1;
  }

  static konfiguration::Zugriffstabelle zugriff;
  std::vector<konfiguration::Seitendatei> seiten;
  for (const auto& d : eingebettet::seiten()) seiten.push_back({d.pfad, d.daten});
  plattform::Linuxoptionen optionen;
  optionen.datenordner = datenordner.wert();
  optionen.erweiterungsordner = angaben.programmordner.value_or("/nonexistent") / "erweiterung";
  optionen.seiten = {seiten};
  optionen.zugriff = &zugriff;
  auto gestartet = plattform::LinuxPlattform::starten(optionen);
  if (!gestartet) {
    const auto& grund = gestartet.fehler();
    main::start_fehler_melden(grund.text, grund.schluessel.empty() ? "start.fehler" : grund.schluessel);
    return 1;
  }
  auto& p = *gestartet.wert();

  // Filled by the setup procedure; a second start before that finds no window to bring forward.
  std::optional<fenster::Anwendung> app;
  if (instanz)
    p.instanz_beobachten(*instanz, [&](const plattform::Zweitstart& start) {
      main::zweite_instanz(start.argumente, start.ordner, [&] {
        if (app) fenster::fenster_nach_vorn(*app, start.token);
      });
    });
  // A start during the quit waits for this process to end instead of handing over to it.
  beenden::beginn_setzen([&instanz] {
    if (instanz) instanz->uebergaben_beenden();
  });
  plattform::GtkSpeicherdialog speicherdialog(p);

  // Goes before the platform: it waits for its running commands.
  std::shared_ptr<befehle::Befehlsschicht> befehlsschicht;

  int code = 0;
  main::Laufereignisse ereignisse;
  p.laufen([&](plattform::Laufereignis e) {
    if (e == plattform::Laufereignis::bereit) {
      auto eingerichtet = main::einrichten(p, angaben);
      if (!eingerichtet) {
        main::start_fehler_melden(eingerichtet.fehler());
        code = 1;
        p.beenden();
        return;
      }
      app = std::move(eingerichtet).wert();
      std::shared_ptr<huelle::Huelle> h = app->huelle;
      if (const auto ms = main::pruefstand_zuletzt_ms()) h->schliessen_sperren()->zuletzt_ms = *ms;
      // Every line of the shell goes through the log writer and its file lock.
      webview::downloads_fragen(p, speicherdialog, [h](std::string_view kategorie, const std::string& nachricht) {
        huelle::protokoll(*h, kategorie, nachricht);
      });
      ereignisse.startprotokoll_setzen([h] { huelle::startprotokoll_schreiben(*h); });
      // The window steps of the commands.
      auto aufgaben = std::make_shared<start::Startaufgaben>(*app);
      befehlsschicht = befehle::Befehlsschicht::einrichten(p, h, aufgaben, {}, app->druck,
                                                           std::make_shared<leiste::Leistenschritte>(*app), app->update);
    }
    ereignisse(e);
  });
  return code;
}
