#pragma once
// The update client of the shell: the check with download (on the background loop or started
// by hand), the install-now request and the decision of the quit's final action, and the
// adoption of a kept download at start. One object per process; it holds the process-wide
// flags of the update client. The HTTP requests, the key, the clock and the tab-bar refresh
// are given to it, so tests run it with short sleeps and a key of their own.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gemeinsam/ergebnis.hpp"
#include "huelle/huelle.hpp"
#include "netz/http.hpp"
#include "update/installer.hpp"
#include "update/schlaf.hpp"
#include "update/schluessel.hpp"

namespace quorva::update {

inline constexpr std::string_view UPDATE_ORDNER = "update";
inline constexpr std::string_view DEINSTALLATION_DATEI = "uninstall";

// What the update client uses of the world; each member has the program's own default.
struct UpdateWege {
  // The built-in update key. Only tests give another.
  std::function<Ergebnis<Pruefschluessel, std::string>()> schluessel = schluessel_lesen;
  std::function<Ergebnis<netz::HttpAntwort, netz::HttpFehler>(std::string_view, std::size_t)>
      laden_speicher = netz::http_get_speicher;
  std::function<Ergebnis<std::uint16_t, netz::HttpFehler>(
      std::string_view, const std::filesystem::path&, std::uint64_t)>
      laden_datei = netz::http_get_datei;
  // The local time text "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM" (empty when unknown).
  std::function<std::string()> ortszeit;
  // Refreshes the tab bar of one ERP window (posted to the main thread by the window code).
  std::function<void(const std::string& fenster)> leiste_aktualisieren;
  // Posts the main-thread quit request of the close coordination; false when the event loop no
  // longer takes it.
  std::function<bool()> beenden_anfordern;
  // Starts the installer; the program's own start unless a test gives another.
  std::function<Ergebnis<void, std::string>(const Installerstart&)> installer_starten =
      update::installer_starten;
  // Waits of the background loop and of the install-now watch.
  std::chrono::nanoseconds erste_pause = std::chrono::seconds(60);
  std::chrono::nanoseconds intervall = std::chrono::seconds(14400);
  std::chrono::nanoseconds wache_takt = std::chrono::milliseconds(200);
};

class UpdateDienst : public std::enable_shared_from_this<UpdateDienst> {
 public:
  // `variante` is the build's variant word.
  static std::shared_ptr<UpdateDienst> erstellen(std::shared_ptr<huelle::Huelle> huelle,
                                                 std::string variante, UpdateWege wege = {});
  UpdateDienst(const UpdateDienst&) = delete;
  UpdateDienst& operator=(const UpdateDienst&) = delete;

  // --- check ---------------------------------------------------------------------------
  // The guard: true when a check may run now; the check is then marked running and the
  // caller must run pruefen_laden.
  bool pruefung_erlaubt();
  // One check with download; clears the running mark and refreshes the tab bars at the end.
  void pruefen_laden();
  // The guard on the caller's thread; when it allows, the check runs on a detached thread.
  void pruefung_starten();
  // The background loop: the first check after erste_pause, then one every intervall counted
  // from the end of the check. Returns only when stopped.
  void schleife();
  // The loop on a detached thread of its own, which keeps this object alive.
  void schleife_starten();
  // Ends the loop's sleep and the watch (tests, and the end of the process).
  void stoppen() { schlaf_.stoppen(); }
  // Refreshes the tab bars of all ERP windows.
  void melden();

  // --- install ---------------------------------------------------------------------------
  // The blocking task of the install-now command: verifies the held download again and then
  // asks to quit so that it is installed with a restart.
  void installieren_aufgabe();
  // Marks the install with a restart and asks to quit on a short-lived thread.
  void installation_starten(const std::string& version);
  // The install-now watch: calls the request off once the close register has stayed empty for
  // three looks in a row while the quit has not begun.
  void auf_beenden_warten();
  // The quit has begun (set once by the quit step).
  void beenden_begonnen() { beenden_begonnen_ = true; }
  // The quit's final action up to the exit: starts the installer of a held download that still
  // verifies, unless the session is ending. The caller then ends the program with code 0.
  void update_beim_beenden(bool sitzung_endet);

  // --- start ---------------------------------------------------------------------------
  // Sets the update state at start from the program's folder: portable without the file
  // "uninstall" beside the program, else installed, with a kept download adopted when it still
  // verifies (otherwise the download folder is emptied). True when the copy is installed and
  // the update loop is to run.
  bool uebernehmen(const std::optional<std::filesystem::path>& programmordner);

  bool pruefung_laeuft() const { return pruefung_laeuft_; }
  // True from the start of schleife until it has returned.
  bool schleife_laeuft() const { return schleife_laeuft_; }
  bool jetzt_installieren() const { return jetzt_installieren_; }

 private:
  UpdateDienst(std::shared_ptr<huelle::Huelle> huelle, std::string variante, UpdateWege wege);

  std::filesystem::path ordner() const;
  void protokoll(std::string_view nachricht);
  // The held download read back from the download folder, when it still verifies.
  std::optional<UpdateDaten> download_lesen(const std::string& server);

  std::shared_ptr<huelle::Huelle> huelle_;
  const std::string variante_;
  UpdateWege wege_;
  Schlaf schlaf_;
  std::atomic<bool> pruefung_laeuft_{false};
  std::atomic<bool> schleife_laeuft_{false};
  std::atomic<bool> jetzt_installieren_{false};
  std::atomic<bool> beenden_begonnen_{false};
};

// The update step of the setup procedure: the update client of the run, with the update state
// set from the program's folder (uebernehmen); an installed copy then runs the update loop.
std::shared_ptr<UpdateDienst> update_einrichten(
    std::shared_ptr<huelle::Huelle> huelle, const std::optional<std::filesystem::path>& programmordner,
    UpdateWege wege = {}, std::string variante = QUORVA_VARIANTE);

}  // namespace quorva::update
