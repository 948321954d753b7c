#pragma once
// The shell state: one record per process, shared by every thread. Fixed fields are read
// without a lock; the changing state lies behind four locks (main, update, close register,
// file), of which a thread holds at most one at a time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "anmeldung/anmeldung.hpp"
#include "druck/druckereinstellungen.hpp"
#include "einstellungen/einstellungen.hpp"
#include "gemeinsam/ergebnis.hpp"
#include "huelle/eintraege.hpp"
#include "huelle/sperren.hpp"
#include "schliessen/register.hpp"
#include "update/zustand.hpp"
#include "url/url.hpp"

namespace quorva::huelle {

// Theme and skin that a system's pages last reported.
struct Systemthema {
  anmeldung::Thema thema = anmeldung::Thema::system;
  std::optional<std::string> skin;

  bool operator==(const Systemthema&) const = default;
};

// A tab webview created hidden ahead of use: its window and the tab it is to replace.
struct Vorladung {
  std::string fenster;
  std::string ersetzt;
  // The document it shows is a page of its own system. Its first document (about:blank) and
  // any page of another origin run the frame script too and report themselves ready: only a
  // page of its own system may swap it in before the time limit.
  bool eigene_seite = false;

  bool operator==(const Vorladung&) const = default;
};

// The changing state behind the main lock.
struct Hauptzustand {
  Startmessung start;
  std::optional<std::string> server;
  std::optional<std::string> testserver;
  bool test_anbieten = false;
  druck::Druckereinstellungen drucker;
  std::optional<std::string> letztes_fenster;
  std::map<std::string, Systemthema> systemthemen;  // by system address; memory only
  std::map<std::string, Vorladung> vorgeladen;      // by webview label
  std::map<std::string, bool> popup_test;           // popup label: belongs to the test system
  std::map<std::string, url::Url> ladefehler;       // the address whose load last failed
  std::map<std::string, url::Url> lokale_seiten;    // the local page the shell just sent there
  std::map<std::string, url::Url> erlaubte_adressen;  // the last navigation let through
  std::set<std::string> vorgemerkt;  // let through to an address other than about:
  std::map<std::string, Fenstereintrag> fenster;    // ERP windows only
  std::map<std::uint32_t, Tabeintrag> tabs;
  std::map<std::string, WebviewZuordnung> labels;
  anmeldung::Anmeldung anmeldung;
  std::optional<einstellungen::Fensterplatz> fensterplatz;
  std::uint32_t naechstes_popup = 1;
  std::uint32_t naechstes_erp_fenster = 2;
  std::uint32_t naechster_tab = 1;
  bool angemeldet_bleiben = true;

  // Numbers of the snapshots taken for the two files, in the order they were taken.
  std::uint64_t einstellungen_stand = 0;
  std::uint64_t anmeldung_stand = 0;
};

// What the file lock guards besides the appends themselves: the newest login-memory snapshot
// written, so that an older one never replaces it.
struct Dateistand {
  std::uint64_t anmeldung_geschrieben = 0;
};

// The values the setup procedure builds the state from.
struct HuelleWerte {
  std::filesystem::path datenordner;
  std::string version;
  std::string engine;
  std::string kennung;
  std::optional<std::string> user_agent;
  std::string sprache = "de";
  bool devtools = false;
  // The settings as loaded; their systems are replaced by the built-in ones when they hold no
  // production address.
  einstellungen::Einstellungen einstellungen;
  anmeldung::Anmeldung anmeldung;
  Startmessung start;
  update::UpdateZustand update;
};

class Huelle {
 public:
  explicit Huelle(HuelleWerte werte);
  Huelle(const Huelle&) = delete;
  Huelle& operator=(const Huelle&) = delete;

  const std::filesystem::path datenordner;
  const std::string version;
  const std::string engine;
  const std::string kennung;
  const std::optional<std::string> user_agent;
  const std::string sprache;
  const bool devtools;

  Zugriff<Hauptzustand> zustand_sperren() { return {haupt_m_, zustand_, Sperre::haupt}; }
  Zugriff<update::UpdateZustand> update_sperren() { return {update_m_, update_, Sperre::update}; }
  Zugriff<schliessen::SchliessRegister> schliessen_sperren() {
    return {schliessen_m_, schliessen_, Sperre::schliessen};
  }
  Zugriff<Dateistand> dateisperre() { return {datei_m_, datei_, Sperre::datei}; }

 private:
  friend EAErgebnis<void> einstellungen_speichern(Huelle& huelle);

  std::mutex haupt_m_;
  Hauptzustand zustand_;
  std::mutex update_m_;
  update::UpdateZustand update_;
  std::mutex schliessen_m_;
  schliessen::SchliessRegister schliessen_;
  std::mutex datei_m_;
  Dateistand datei_;

  // Serialises the writes of einstellungen.json; held only around the write, never together
  // with another lock. Keeps the number of the newest snapshot tried and how that went.
  std::mutex einstellungen_m_;
  std::uint64_t einstellungen_versucht_ = 0;
  EAErgebnis<void> einstellungen_letztes_{};
};

}  // namespace quorva::huelle
