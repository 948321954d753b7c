#pragma once
// After the settings were saved: every open tab is brought in line with the new system
// addresses. A tab on a start page shows its start page again; a tab on an ERP page moves to the
// new address of its own system (a test tab whose system went away to production) and keeps the
// previous address as its extra allowed one. Runs on the main thread.

#include <optional>
#include <string>

#include "fenster/anwendung.hpp"
#include "systeme/systeme.hpp"

namespace quorva::start {

// What one tab does after a change of the systems.
struct Tabfolge {
  bool startseite = false;                 // show its start page again
  std::optional<std::string> ziel;         // else: load this address...
  bool test = false;                       // ...as a tab of this system...
  std::optional<std::string> alte_adresse;  // ...that still accepts its previous address

  bool operator==(const Tabfolge&) const = default;
};

// The decision for a tab of the test system (`test`) that shows a start page or an ERP page;
// nothing to do when the systems did not change or the tab's system kept its address.
Tabfolge tab_folge(const systeme::Systeme& vorher, const systeme::Systeme& nachher, bool test, bool auf_startseite);

// Applies tab_folge to every tab of every ERP window (main first) except `auslassen`, and
// refreshes each window's tab bar.
void nach_einstellungen(const fenster::Anwendung& app, const systeme::Systeme& vorher, const systeme::Systeme& nachher,
                        const std::optional<std::string>& auslassen);

}  // namespace quorva::start
