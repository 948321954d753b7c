#pragma once
// The print requests of ERP pages and the test prints of the settings page on the print state:
// the count of a window's requests with the bound of its waiting jobs, the refusal with its log
// line, and the blocking jobs that write the PDF, hold the printer's lock and run the helper.

#include <cstdint>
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

// Counts a request of the window at `jetzt` (ms since the print state's creation). False, and
// nothing counted, when 60 requests were accepted within the last 60 s or its waiting jobs hold
// more than MAX_WARTEND bytes.
bool anfrage_annehmen(huelle::Druck& druck, const std::string& fenster, std::uint64_t jetzt);

// {"grund":<grund>,"ok":false}, logged under "druck" as "<bezeichnung> fehler <grund>".
json::Wert druck_abgelehnt(huelle::Huelle& huelle, std::string_view bezeichnung, std::string_view grund);

// The PDF bytes of one window's job while it waits for its printer: booked when made, booked
// off by aufheben() or when it goes, whichever comes first. An empty booking books nothing.
class Wartebuchung {
 public:
  Wartebuchung() = default;
  Wartebuchung(huelle::Druck& druck, std::string fenster, std::uint64_t bytes);
  ~Wartebuchung() { aufheben(); }
  Wartebuchung(const Wartebuchung&) = delete;
  Wartebuchung& operator=(const Wartebuchung&) = delete;
  void aufheben();

 private:
  huelle::Druck* druck_ = nullptr;
  std::string fenster_;
  std::uint64_t bytes_ = 0;
};

// A checked job; blocking. The booking of its bytes ends once it holds its printer's lock (or
// has no printer). Writes the PDF to a new file in the print folder, runs the helper and removes
// the file; logs "<format> ok" or "<format> fehler <grund>" under "druck".
json::Wert druckauftrag_aufgabe(huelle::Druck& druck, huelle::Huelle& huelle, Druckjob job,
                                Wartebuchung* buchung = nullptr, const Prozessgrenzen& grenzen = {});

// The two steps of druckauftrag_aufgabe: the job's printer among the installed ones (the cached
// list), and the job on that printer (none: "kein_drucker").
std::optional<std::string> auftragsdrucker(huelle::Druck& druck, huelle::Huelle& huelle, const Druckjob& job);
json::Wert auftrag_ausfuehren(huelle::Druck& druck, huelle::Huelle& huelle, const std::optional<std::string>& drucker,
                              Druckjob job, Wartebuchung* buchung = nullptr, const Prozessgrenzen& grenzen = {});

// A test page of the format on the printer; blocking. "abgelehnt" for a format or name that is
// not acceptable, "kein_drucker" when a fresh printer list lacks the name (neither logged); else
// the helper's result, logged under "probedruck".
json::Wert probedruck_aufgabe(huelle::Druck& druck, huelle::Huelle& huelle, std::string_view format,
                              std::string_view name, const Prozessgrenzen& grenzen = {});

}  // namespace quorva::druck
