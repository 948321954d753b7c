#pragma once
// The window steps that the commands hand to the main thread: start pages, the preload of a
// chosen system, loading by label, the settings window (through the shell's step) and the open
// tabs after a settings save.

#include "befehle/fensteraufgaben.hpp"
#include "fenster/anwendung.hpp"

namespace quorva::start {

class Startaufgaben : public befehle::Fensteraufgaben {
 public:
  explicit Startaufgaben(fenster::Anwendung app) : app_(std::move(app)) {}

  void startseite_zeigen(const std::string& tab) override;
  void system_vorladen(const std::string& tab, const std::string& server, bool test) override;
  void tab_laden(const std::string& label, const url::Url& adresse) override;
  void einstellungen_oeffnen(const std::string& fenster, const std::optional<std::string>& bereich) override;
  void nach_einstellungen(const systeme::Systeme& vorher, const systeme::Systeme& nachher,
                          const std::optional<std::string>& auslassen) override;

 private:
  fenster::Anwendung app_;
};

}  // namespace quorva::start
