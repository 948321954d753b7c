#pragma once
// The print requests of ERP pages and the test prints of the settings page on the print state:
// the count of a window's requests with the bound of its waiting jobs, the refusal with its log
// line, and the blocking jobs that write the PDF, hold the printer's lock and run the helper.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "druck/druckauftrag.hpp"
#include "druck/prozess.hpp"
#include "huelle/druckzustand.hpp"
#include "huelle/huelle.hpp"
#include "json/json_streng.hpp"

namespace quorva::druck {

// Milliseconds since the print state was created, saturating.
std::uint64_t ms_seit_basis(const huelle::Druck& druck);

class Wartebuchung;

// Counts a request of the window at `jetzt` (ms since the print state's creation). False, and
// nothing counted or booked, when 60 requests were accepted within the last 60 s, or when the
// window's waiting jobs together with the request's `bytes` would hold more than MAX_WARTEND.
// Accepted, `buchung` (when given and empty) books the `bytes` for the window under the same lock,
// so that requests read at the same time cannot pass the bound together.
bool anfrage_annehmen(huelle::Druck& druck, const std::string& fenster, std::uint64_t jetzt,
                      Wartebuchung* buchung = nullptr, std::uint64_t bytes = 0);

// {"grund":<grund>,"ok":false}, logged under "druck" as "<bezeichnung> fehler <grund>".
json::Wert druck_abgelehnt(huelle::Huelle& huelle, std::string_view bezeichnung, std::string_view grund);

// The bytes one window's job holds until it is answered: booked when made, booked off by
// aufheben() or when it goes, whichever comes first. An empty booking books nothing.
class Wartebuchung {
 public:
  Wartebuchung() = default;
  Wartebuchung(huelle::Druck& druck, std::string fenster, std::uint64_t bytes);
  ~Wartebuchung() { aufheben(); }
  Wartebuchung(const Wartebuchung&) = delete;
  Wartebuchung& operator=(const Wartebuchung&) = delete;
  void aufheben() { aufheben(bytes_); }
  // Books off `bytes` of it (at most what it holds).
  void aufheben(std::uint64_t bytes);

 private:
  friend bool anfrage_annehmen(huelle::Druck&, const std::string&, std::uint64_t, Wartebuchung*, std::uint64_t);
  void buchen(huelle::Druckdaten& daten, std::uint64_t bytes);

  huelle::Druck* druck_ = nullptr;
  std::string fenster_;
  std::uint64_t bytes_ = 0;
};

// A checked job; blocking. Once it holds its printer's lock it writes the PDF to a new file of its
// own in the print folder (see druckordner_aufraeumen) and books off the PDF's bytes, runs the
// helper and removes the file; the rest of its booking (the call's message, which stays until the
// answer) ends as it returns, as does the booking of a job without a printer. Logs "<format> ok"
// or "<format> fehler <grund>" under "druck".
json::Wert druckauftrag_aufgabe(huelle::Druck& druck, huelle::Huelle& huelle, Druckjob job,
                                Wartebuchung* buchung = nullptr, const Prozessgrenzen& grenzen = {});

// The two steps of druckauftrag_aufgabe: the job's printer among the installed ones (the cached
// list), and the job on that printer (none: "kein_drucker").
std::optional<std::string> auftragsdrucker(huelle::Druck& druck, huelle::Huelle& huelle, const Druckjob& job);
json::Wert auftrag_ausfuehren(huelle::Druck& druck, huelle::Huelle& huelle, const std::optional<std::string>& drucker,
                              Druckjob job, Wartebuchung* buchung = nullptr, const Prozessgrenzen& grenzen = {});

// Logs a job that its printer's queue dropped unrun under "druck" (verworfen_protokolltext).
void auftrag_verworfen(huelle::Huelle& huelle, const Druckjob& job, std::string_view drucker, std::string_view grund);

// Removes the job files in the print folder that no job holds any more: those of runs that have
// ended, however they ended. A live run's job files stay (each job locks its own). The count
// removed; a missing folder removes nothing. For the start, before the first job.
std::size_t druckordner_aufraeumen(const std::filesystem::path& ordner);

// A test page of the format on the printer; blocking. "abgelehnt" for a format or name that is
// not acceptable, "kein_drucker" when a fresh printer list lacks the name (neither logged); else
// the helper's result, logged under "probedruck".
json::Wert probedruck_aufgabe(huelle::Druck& druck, huelle::Huelle& huelle, std::string_view format,
                              std::string_view name, const Prozessgrenzen& grenzen = {});

}  // namespace quorva::druck
