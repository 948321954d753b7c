#pragma once
// The print spooler as the helper sees it. Two implementations: CUPS (cups_spooler) and the
// in-memory double of the tests.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "antwort/fehler.hpp"

namespace quorva::druckhelfer {

// The queues the user can print to, as the spooler reports them.
struct Druckerabfrage {
  std::vector<std::string> namen;       // in the spooler's order, bytes as reported
  std::optional<std::string> standard;  // the default printer's name, when there is one
};

class Spooler {
 public:
  virtual ~Spooler() = default;

  // An empty list when there are no printers; a spooler that cannot be asked is a `druck` error.
  virtual Ergebnis<Druckerabfrage> drucker_aufzaehlen() = 0;
};

// The CUPS spooler of this user (CUPS_SERVER, client.conf or the local scheduler).
std::unique_ptr<Spooler> cups_spooler();

}  // namespace quorva::druckhelfer
