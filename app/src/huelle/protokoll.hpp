#pragma once
// The log writer of the shell and the start record of a run in startup.log.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "huelle/huelle.hpp"

namespace quorva::huelle {

inline constexpr std::string_view PROTOKOLL_DATEI = "protokoll.log";
inline constexpr std::string_view STARTPROTOKOLL_DATEI = "startup.log";

// Appends one line "<local time> <category> <message>" to protokoll.log under the file lock.
// Failures are dropped. The caller must not hold a lock of the shell state.
void protokoll(Huelle& huelle, std::string_view kategorie, std::string_view nachricht);

// The variant word with a capital first letter.
std::string variante_gross();

// The start record as the setup procedure creates it: the time of the process start (or of
// now), the production address, and which first page is awaited: the system choice page when
// the test system is offered with an address, else the production ERP page; nothing without a
// production address.
Startmessung startmessung_erstellen(const std::optional<std::string>& server,
                                    const std::optional<std::string>& testserver, bool test_anbieten);

// The JSON line of the record in startup.log.
std::string startprotokoll_zeile(const Startmessung& start, std::string_view variante,
                                 std::string_view version, std::string_view engine);

// Writes the record once per run: the first call marks it written (also when the append then
// fails); every later call does nothing.
void startprotokoll_schreiben(Huelle& huelle);

// The main window is shown: takes its duration, and writes the record at once when no first
// page is awaited.
void hauptfenster_gezeigt(Huelle& huelle);

// The first tab of main finished loading a page of the production system: takes the page
// duration and writes the record, only while that page is awaited.
void seite_geladen(Huelle& huelle);

// The system was chosen on the choice page in the first tab: the record names it and is
// written.
void system_gewaehlt(Huelle& huelle, const std::string& adresse);

// Body of the worker thread started by the setup procedure: waits, then writes the record
// unless it has been written.
void startprotokoll_spaetestens(std::shared_ptr<Huelle> huelle,
                                std::chrono::milliseconds warten = std::chrono::seconds(60));

}  // namespace quorva::huelle
