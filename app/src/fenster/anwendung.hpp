#pragma once
// The application handle of the window code: the platform, the shell state, the print state and
// the steps of the shell that windows and tabs call into. Copies are cheap clones that share
// everything; a worker thread holds a clone, which keeps Huelle and Druck alive for as long as
// it runs. The platform itself is touched only on the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "huelle/druckzustand.hpp"
#include "huelle/huelle.hpp"
#include "plattform/plattform.hpp"
#include "schliessen/register.hpp"

namespace quorva::update {
class UpdateDienst;
}  // namespace quorva::update

namespace quorva::fenster {

// Kinds of webviews handed to the webview set-up.
enum class Webviewart { tab, leiste, popup, einstellungen };

// Steps of the shell that other modules provide; each runs on the main thread. An empty step
// takes the plain behaviour described beside it.
struct Schritte {
  // Lays the window out (empty: the active tab fills the window, the other tabs are hidden, the
  // window title follows the active tab's title).
  std::function<void(const std::string& fenster, bool fokus)> anordnen;
  // The window's tab-bar state changed (empty: the window is laid out again, without focus).
  std::function<void(const std::string& fenster)> leiste_aktualisieren;
  // Creates the window's tab bar (empty: none).
  std::function<void(const std::string& fenster)> leiste_anlegen;
  // A close request for a whole window (empty: the window is destroyed).
  std::function<void(const std::string& fenster)> fenster_schliessen;
  // Carries out the close register's actions (empty: dropped).
  std::function<void(schliessen::Aktionen)> schliessen_ausfuehren;
  // The last ERP window is gone (empty: the event loop ends).
  std::function<void()> beenden;
  // Installs the shell's webview handlers on a new webview (empty: none).
  std::function<void(const std::string& webview, Webviewart art)> webview_einrichten;
  // Asks to close one tab through the close coordination (empty: the tab is closed at once).
  std::function<void(const std::string& fenster, std::uint32_t id)> tab_schliessen;
  // Asks to quit through the close coordination (empty: the event loop ends).
  std::function<void()> alle_schliessen;
  // Opens the one settings window for the ERP window, at the section (empty: nothing opens).
  std::function<void(const std::string& fenster, const std::optional<std::string>& bereich)> einstellungen_oeffnen;
  // A frame-script action address of a tab webview, with whether a user gesture started it
  // (empty: refused).
  std::function<void(const std::string& webview, const std::string& adresse, bool geste)> rahmenaktion;
  // A preloaded tab reports that its page is ready (empty: nothing happens).
  std::function<void(const std::string& webview)> vorladen_bereit;
  // Takes the ERP session cookies that are not to be kept out before the first page of the
  // tab is shown, then calls `weiter` once (from any thread) (empty: the page is shown at once).
  std::function<void(const std::string& tab, std::function<void()> weiter)> startcookies_entfernen;
};

struct Anwendung {
  plattform::Plattform* plattform = nullptr;
  plattform::Posthandle post;
  std::shared_ptr<huelle::Huelle> huelle;
  std::shared_ptr<huelle::Druck> druck;
  std::shared_ptr<const Schritte> schritte = std::make_shared<Schritte>();
  // The print bridge script, when printing is possible.
  std::shared_ptr<const std::optional<std::string>> druckbruecke =
      std::make_shared<const std::optional<std::string>>();
  // The update client of the run (none before the setup procedure has made it).
  std::shared_ptr<update::UpdateDienst> update;

  plattform::Plattform& p() const { return *plattform; }
};

// The session is ending (SIGTERM, SIGHUP): set once, never cleared; read by the quit.
extern std::atomic<bool> sitzungsende;

// Runs the operation on the main thread: a short-lived detached worker posts it; when the
// loop has ended it is dropped unrun. Failing to start the worker is a program fault.
void im_hauptthread(const Anwendung& app, std::function<void(const Anwendung&)> aufgabe);

}  // namespace quorva::fenster
