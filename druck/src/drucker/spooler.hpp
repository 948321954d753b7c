#pragma once
// The print spooler as the helper sees it. Two implementations: CUPS (cups_spooler) and the
// in-memory double of the tests.
//
// A print job goes: open the printer, read its papers and its default settings, let the driver
// check the settings of each paper, make a device for the first settings, then one spool
// document of pages, each page a raster handed over in bands.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "antwort/fehler.hpp"

namespace quorva::druckhelfer {

// The queues the user can print to, as the spooler reports them.
struct Druckerabfrage {
  std::vector<std::string> namen;       // in the spooler's order, bytes as reported
  std::optional<std::string> standard;  // the default printer's name, when there is one
  // What the desktop's printer settings show for a queue (CUPS: printer-info), by queue name;
  // queues without one are missing.
  std::map<std::string, std::string> beschreibungen;
};

// A paper the driver offers; sizes in tenths of a millimetre, portrait (width ≤ height as the
// driver reports it). `id` is the spooler's paper number: 1 and up, never PAPIER_EIGEN.
struct Papier {
  std::string name;
  std::int32_t breite = 0;
  std::int32_t hoehe = 0;
  std::int16_t id = 0;

  bool operator==(const Papier&) const = default;
};

// The paper number of a custom size.
inline constexpr std::int16_t PAPIER_EIGEN = 256;

inline constexpr std::int16_t HOCHFORMAT = 1;
inline constexpr std::int16_t QUERFORMAT = 2;

// Which members of an Einstellung are in force.
inline constexpr std::uint32_t FELD_AUSRICHTUNG = 0x1;
inline constexpr std::uint32_t FELD_PAPIER = 0x2;
inline constexpr std::uint32_t FELD_LAENGE = 0x4;
inline constexpr std::uint32_t FELD_BREITE = 0x8;
inline constexpr std::uint32_t FELD_SKALA = 0x10;
inline constexpr std::uint32_t FELD_KOPIEN = 0x100;
inline constexpr std::uint32_t FELD_SORTIERT = 0x8000;
inline constexpr std::uint32_t FELD_FORMNAME = 0x10000;

// The settings of a job as the driver reads and returns them: paper, orientation, scale and
// copies. What only the driver understands travels unchanged in `treiberteil`.
struct Einstellung {
  std::uint32_t felder = 0;
  std::int16_t ausrichtung = HOCHFORMAT;
  std::int16_t papier = 0;    // paper number; 0 none, PAPIER_EIGEN a custom size
  std::int32_t laenge = 0;    // custom size, tenths of a millimetre
  std::int32_t breite = 0;
  std::int16_t skala = 100;   // per cent
  std::int16_t kopien = 1;
  std::int16_t sortiert = 1;  // 1: collated copies
  std::string formname;
  std::string treiberteil;

  bool operator==(const Einstellung&) const = default;
};

// The measures of a device for its current settings, in device pixels: resolution per inch,
// the whole sheet, and where the printable area begins.
struct Geraetemasse {
  std::int32_t pixel_x = 0;
  std::int32_t pixel_y = 0;
  std::int32_t breite = 0;
  std::int32_t hoehe = 0;
  std::int32_t versatz_x = 0;
  std::int32_t versatz_y = 0;

  bool operator==(const Geraetemasse&) const = default;
};

// Where a page's raster lies on the sheet: its top-left corner relative to the printable
// area's corner, and its size, in device pixels. It is handed over `bandhoehe` rows at a time.
struct Seitenbild {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t breite = 0;
  std::int32_t hoehe = 0;
  std::int32_t bandhoehe = 1;
};

// Rows of a raster, 4 bytes per pixel in the order blue, green, red, unused. A stride of 0
// gives every row the bytes of the first.
// `weiss_melden`, when the source sets it, takes word that the band's first rows (their
// number) were white in every byte of their pixels: drawing the next band into the same memory,
// the source need not make those rows white first. A word that comes after the source has
// drawn into that memory again is ignored.
struct Band {
  const std::uint8_t* daten = nullptr;
  std::size_t zeilenabstand = 0;
  std::function<void(std::int32_t zeilen)> weiss_melden;
};

// How many bands a source keeps: a band stays valid while the next GUELTIGE_BAENDER - 1 bands
// are drawn, so that a reader may lag behind the drawing by that much.
inline constexpr int GUELTIGE_BAENDER = 2;

// Draws rows [erste, erste + anzahl) of the page; the band stays valid while the source draws
// the next GUELTIGE_BAENDER - 1 bands.
using Bandquelle = std::function<Ergebnis<Band>(std::int32_t erste, std::int32_t anzahl)>;

// What a process of its own needs to make a device's text of a page's raster (see
// Geraet::rasterform): the device's resolution, whether it prints colour, and the height of the
// sheet in points.
struct Rasterform {
  double pixel_x = 0;
  double pixel_y = 0;
  bool farbig = true;
  double bogenhoehe_pt = 0;

  bool operator==(const Rasterform&) const = default;
};

// Gives the next piece of a page's raster text; an empty text at its end.
using Textlieferung = std::function<Ergebnis<std::string>()>;

// A device for one printer and one spool document. Destroying it deletes it; a started
// document that was neither ended nor aborted is aborted then.
class Geraet {
 public:
  virtual ~Geraet() = default;

  virtual Geraetemasse masse() = 0;
  virtual Ergebnis<void> dokument_beginnen(const std::string& titel) = 0;
  // New settings for the pages from here on (another paper or orientation).
  virtual Ergebnis<void> zuruecksetzen(const Einstellung& einstellung) = 0;
  virtual Ergebnis<void> seite_beginnen() = 0;
  virtual Ergebnis<void> seite_rastern(const Seitenbild& bild, const Bandquelle& quelle) = 0;
  // The form of a page's raster as text made elsewhere, for the current settings; none when the
  // device takes bands only.
  virtual std::optional<Rasterform> rasterform() { return std::nullopt; }
  // The raster of the page begun, as the text of rasterform() that `lesen` gives piece by piece,
  // in place of seite_rastern. Only a device with a rasterform is asked.
  virtual Ergebnis<void> seite_rastertext(const Textlieferung& lesen) {
    (void)lesen;
    return fehlschlag(fehler_aus_text(Fehlerart::intern, INTERN_TEXT));
  }
  virtual Ergebnis<void> seite_beenden() = 0;
  virtual Ergebnis<void> dokument_beenden() = 0;
  // Cancels the started document in the spooler: nothing of it is printed.
  virtual void abbrechen() = 0;
};

// An open printer. Destroying it closes it.
class Druckerzugang {
 public:
  virtual ~Druckerzugang() = default;

  // The driver's papers in its order, unfiltered; empty when it lists none.
  virtual std::vector<Papier> papierliste() = 0;
  virtual Ergebnis<Einstellung> standard_einstellung() = 0;
  // The driver's version of the settings, or none when it refuses them.
  virtual std::optional<Einstellung> einstellung_pruefen(const Einstellung& einstellung) = 0;
  // How many copies the driver makes itself; below 1 when it does not say.
  virtual std::int64_t kopien_hoechstens() = 0;
  virtual Ergebnis<std::unique_ptr<Geraet>> geraet_erstellen(const Einstellung& einstellung) = 0;
  // Whether its devices take a page's raster as text made elsewhere (Geraet::rasterform).
  virtual bool rastertext_moeglich() { return false; }
};

class Spooler {
 public:
  virtual ~Spooler() = default;

  // An empty list when there are no printers; a spooler that cannot be asked is a `druck` error.
  virtual Ergebnis<Druckerabfrage> drucker_aufzaehlen() = 0;
  virtual Ergebnis<std::unique_ptr<Druckerzugang>> drucker_oeffnen(const std::string& name) = 0;
  // Cancels a job that a device started and nobody ended (its process died); bounded in time,
  // failures are ignored.
  virtual void auftrag_abbrechen(const std::string& drucker, std::int32_t auftrag) = 0;
};

// The CUPS spooler of this user (CUPS_SERVER, client.conf or the local scheduler).
std::unique_ptr<Spooler> cups_spooler();

}  // namespace quorva::druckhelfer
