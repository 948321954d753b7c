#pragma once
// What the commands have the window code do on the main thread, and the hand-over that posts
// it there. The window code implements Fensteraufgaben; Grundaufgaben stands in for it while
// the windows do not offer a step themselves.

#include <memory>
#include <optional>
#include <string>

#include "hintergrund/suche.hpp"
#include "huelle/druckzustand.hpp"
#include "huelle/huelle.hpp"
#include "plattform/plattform.hpp"
#include "systeme/systeme.hpp"
#include "url/url.hpp"

namespace quorva::befehle {

// Every member runs on the main thread; none reports back to the page.
class Fensteraufgaben {
 public:
  virtual ~Fensteraufgaben() = default;
  // Shows the first page of the tab: the production system, the system choice or the
  // first-start settings.
  virtual void startseite_zeigen(const std::string& tab) = 0;
  // The system chosen on the choice page in `tab` (server: an origin) is loaded and replaces
  // the choice page.
  virtual void system_vorladen(const std::string& tab, const std::string& server, bool test) = 0;
  // Navigates the webview with that label; a label without webview is ignored.
  virtual void tab_laden(const std::string& label, const url::Url& adresse) = 0;
  // Opens the settings window for the ERP window (section: none, "updates", ...).
  virtual void einstellungen_oeffnen(const std::string& fenster, const std::optional<std::string>& bereich) = 0;
  // After a save of the settings: the open tabs follow the new systems (a tab on a start page
  // shows it again, a tab on an ERP page moves to its system's new address), except the tab
  // `auslassen` (none: every tab).
  virtual void nach_einstellungen(const systeme::Systeme& vorher, const systeme::Systeme& nachher,
                                  const std::optional<std::string>& auslassen) {
    (void)vorher;
    (void)nachher;
    (void)auslassen;
  }
};

class Leistenaufgaben;

}  // namespace quorva::befehle

namespace quorva::update {
class UpdateDienst;
}  // namespace quorva::update

namespace quorva::befehle {

// What every command body reads: the platform, the shell state, the window steps, the GET
// of the background search, the print state (none: printing is unavailable) and the tab-bar
// steps (none: the tab-bar action commands are refused).
struct Kontext {
  plattform::Plattform& plattform;
  std::shared_ptr<huelle::Huelle> huelle;
  std::shared_ptr<Fensteraufgaben> fenster;
  hintergrund::HttpGetBegrenzt http_get;
  std::shared_ptr<huelle::Druck> druck = {};
  std::shared_ptr<Leistenaufgaben> leiste = {};
  // The update client (none: the update commands answer the status alone and start nothing).
  std::shared_ptr<update::UpdateDienst> update = {};
};

// Posts the operation to the main thread and returns at once; the operation's outcome never
// reaches the caller. When the event loop has ended the operation is dropped unrun.
template <class F>
void im_hauptthread(const Kontext& k, F operation) {
  k.plattform.posten([fenster = k.fenster, operation = std::move(operation)]() mutable { operation(*fenster); });
}

// The plain steps: loads by label through the platform; the chosen system is loaded in the
// calling tab itself; the start page follows the configured systems; the settings window is
// only logged, as there is none yet.
class Grundaufgaben : public Fensteraufgaben {
 public:
  Grundaufgaben(plattform::Plattform& plattform, std::shared_ptr<huelle::Huelle> huelle)
      : plattform_(plattform), huelle_(std::move(huelle)) {}

  void startseite_zeigen(const std::string& tab) override;
  void system_vorladen(const std::string& tab, const std::string& server, bool test) override;
  void tab_laden(const std::string& label, const url::Url& adresse) override;
  void einstellungen_oeffnen(const std::string& fenster, const std::optional<std::string>& bereich) override;

 private:
  plattform::Plattform& plattform_;
  std::shared_ptr<huelle::Huelle> huelle_;
};

}  // namespace quorva::befehle
