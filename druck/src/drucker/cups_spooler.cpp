#include <cups/cups.h>

#include <string>

#include "drucker/spooler.hpp"

namespace quorva::druckhelfer {

namespace {

// How long the enumeration may take; the run's time limit bounds it as well.
constexpr int AUFZAEHLEN_MS = 30000;

// "<call> fehlgeschlagen (CUPS-Fehler <status>: <IPP status name>)" from the thread's last
// CUPS error. The status name, not cupsLastErrorString: that often holds an unrelated errno text.
Fehler cups_fehler(const std::string& aufruf) {
  const ipp_status_t status = cupsLastError();
  const char* text = ippErrorString(status);
  std::string meldung = aufruf + " fehlgeschlagen (CUPS-Fehler " +
                        std::to_string(static_cast<unsigned>(status));
  if (text != nullptr && *text != '\0') {
    meldung += ": ";
    meldung += text;
  }
  meldung += ")";
  return fehler_aus_text(Fehlerart::druck, meldung);
}

int ziel_sammeln(void* daten, unsigned flags, cups_dest_t* ziel) {
  auto& abfrage = *static_cast<Druckerabfrage*>(daten);
  if ((flags & CUPS_DEST_FLAGS_REMOVED) != 0 || ziel->name == nullptr) return 1;
  // An instance is an option set of a queue, not a printer of its own; as the default it marks
  // its queue.
  if (ziel->instance == nullptr) abfrage.namen.emplace_back(ziel->name);
  if (ziel->is_default) abfrage.standard = ziel->name;
  return 1;
}

class CupsSpooler final : public Spooler {
 public:
  Ergebnis<Druckerabfrage> drucker_aufzaehlen() override {
    Druckerabfrage abfrage;
    // Only the queues of the scheduler: printers merely discovered on the network are left out.
    const int ok = cupsEnumDests(CUPS_DEST_FLAGS_NONE, AUFZAEHLEN_MS, nullptr, 0,
                                 CUPS_PRINTER_DISCOVERED, ziel_sammeln, &abfrage);
    // cupsEnumDests reports success when the scheduler is down; only the last error tells.
    const ipp_status_t status = cupsLastError();
    const bool fehlgeschlagen =
        ok == 0 || (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND);
    if (fehlgeschlagen) return fehlschlag(cups_fehler("cupsEnumDests"));
    return abfrage;
  }
};

}  // namespace

std::unique_ptr<Spooler> cups_spooler() { return std::make_unique<CupsSpooler>(); }

}  // namespace quorva::druckhelfer
