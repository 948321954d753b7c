#pragma once
// The update state: the about box's update line, the running operation, the held verified
// download, the time of the last check and the last result; and the changes made to it while
// its caller holds the update lock. None of the changes takes a lock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/manifest.hpp"

namespace quorva::update {

// The about box's update line.
struct Ueberzeile {
  enum class Art : std::uint8_t { aus, nie, aktuell, bereit, installiert };
  Art art = Art::nie;
  std::string text;  // aktuell: the time text; bereit, installiert: the version

  bool operator==(const Ueberzeile&) const = default;
};

// The running operation.
struct Vorgang {
  enum class Art : std::uint8_t { pruefen, laden, installieren, beenden };
  Art art = Art::pruefen;
  std::string version;  // empty for pruefen

  bool operator==(const Vorgang&) const = default;
};

// The result of the last operation.
struct UpdateResultat {
  enum class Art : std::uint8_t {
    aktuell,
    nicht_veroeffentlicht,
    fehler,            // text: grund
    ungueltig,         // manifest_fehler
    abgebrochen,
    nicht_berechtigt,
    unmoeglich,        // text: befehl
    fehlgeschlagen,    // text: grund
    installiert,       // text: version
  };
  Art art = Art::aktuell;
  std::string text;
  ManifestFehler manifest_fehler = ManifestFehler::zu_gross;

  bool operator==(const UpdateResultat&) const = default;
};

struct UpdateZustand {
  Ueberzeile ueberzeile;
  std::optional<Vorgang> vorgang;
  std::optional<UpdateDaten> download;  // the held verified download
  std::optional<std::string> zeit;      // time text of the last check
  std::optional<UpdateResultat> ergebnis;
  // Whether "not published" was logged in this run; never reset.
  bool nicht_veroeffentlicht_gemeldet = false;

  bool operator==(const UpdateZustand&) const = default;
};

// A check, a download or an installation starts: the operation is replaced and the last result
// cleared.
void update_vorgang_setzen(UpdateZustand& zustand, std::optional<Vorgang> vorgang);

// An operation ends with a result: no operation runs any more.
void update_ergebnis_setzen(UpdateZustand& zustand, std::optional<UpdateResultat> ergebnis);

// A check found nothing newer: the time is kept, and the update line says "aktuell" with it
// unless a verified download is held (the line then names the ready version).
void update_text_setzen(std::string_view zeit, UpdateZustand& zustand);

}  // namespace quorva::update
