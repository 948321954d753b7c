#pragma once
// The setup procedure of the shell: run once on the main thread when the event loop has started.
// It prepares the data folder, the print state, language, login memory, settings, installation
// id and user agent, creates the shell state, writes the start line, opens main with its first
// tab and starts the start record's deadline.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "fenster/anwendung.hpp"
#include "gemeinsam/ergebnis.hpp"
#include "plattform/plattform.hpp"

namespace quorva::main {

// What the program entry hands the setup procedure.
struct Startangaben {
  bool devtools = false;
  // The folder of the running program; none when it cannot be determined.
  std::optional<std::filesystem::path> programmordner;
  // The environment the data folder is found from (XDG_DATA_HOME, HOME).
  std::function<const char*(const char*)> umgebung = [](const char* name) { return std::getenv(name); };
  // How long the start record waits at most for its first page.
  std::chrono::milliseconds startprotokoll_frist = std::chrono::seconds(60);
};

// $XDG_DATA_HOME (when absolute, else ~/.local/share) joined with the application identifier.
Ergebnis<std::filesystem::path, std::string> datenordner_bestimmen(
    const std::function<const char*(const char*)>& umgebung);

// Creates the folder with its missing parents at mode 0700; an existing folder of this user
// with a looser mode is tightened to 0700.
Ergebnis<void, std::string> datenordner_anlegen(const std::filesystem::path& ordner);

// The engine text of the shell state and the start line: "WebKitGTK <version>", "?" when the
// engine gives no version.
std::string engine_text(const std::string& version);

// The start line's message: the capitalised variant word, version and engine, then the
// production address and " test=" with the test address when they are set.
std::string startzeile(const std::string& version, const std::string& engine, const std::optional<std::string>& server,
                       const std::optional<std::string>& testserver);

// The first page of main; empty: the start page of the first tab, once the start-up sweep of
// session cookies has finished and at the latest after 3 s.
using Ersteseite = std::function<void(const fenster::Anwendung& app, const std::string& tab)>;

// The setup procedure; the application handle on success, else the error text for the start
// failure message. The platform's window, title, load and session-end events are routed to the
// window code before main is created.
Ergebnis<fenster::Anwendung, std::string> einrichten(plattform::Plattform& plattform, const Startangaben& angaben,
                                                     const Ersteseite& erste_seite = {});

}  // namespace quorva::main
