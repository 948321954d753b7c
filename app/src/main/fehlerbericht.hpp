#pragma once
// The fatal-error report: a start that cannot complete and program faults are shown to the user
// in a message box in their language and logged to protokoll.log. Works before the shell state
// exists and while the event loop does not run.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "main/einmalzelle.hpp"
#include "plattform/abbruch.hpp"

namespace quorva::main {

// Set once by the setup procedure.
extern Einmalzelle<std::filesystem::path> DATENORDNER;
extern Einmalzelle<std::string> SPRACHE;

// The box of a report: caption, text, error flag; returns when it is closed.
using Meldungsweg = std::function<void(const std::string& titel, const std::string& text, bool fehler)>;

// The way the boxes are shown; by default a child process of the program (plattform/meldung).
void meldungsweg_setzen(Meldungsweg weg);

// The language of a report: SPRACHE when set, else chosen now from the user's languages.
std::string bericht_sprache();

// The log line of a report (pure): time text, "fehler", the key, a space and the detail.
std::string berichtzeile(std::string_view zeit, std::string_view schluessel, std::string_view detail);

// Logs the failure when the data folder is known, shows the box, returns when it was closed.
// The box's text is the text of the key with `{fehler}` = the detail, or = what `anzeige` words
// in the report's language (the log keeps the detail).
void fehler_melden(std::string_view schluessel, std::string_view detail);
void fehler_melden(std::string_view schluessel, std::string_view detail,
                   const std::function<std::string(std::string_view sprache)>& anzeige);

// fehler_melden with "start.fehler", or with the start failure's own text key.
void start_fehler_melden(std::string_view detail, std::string_view schluessel = "start.fehler");

// The fault in a language, for the box (pure): what happened, then the thread, one a line.
std::string abbruch_text(std::string_view sprache, const plattform::Abbruch& abbruch);

// fehler_melden with "abbruch.fehler": the log has the fault's description, the box its text in
// the user's language. The fault's own previous handler runs afterwards.
void panik_melden(const plattform::Abbruch& abbruch);

// Installs panik_melden as the hook for uncaught exceptions and fatal signals, in front of the
// handlers in force.
void panik_haken_setzen();

}  // namespace quorva::main
