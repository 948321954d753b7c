#pragma once
// The in-memory spooler of the tests: answers what it is given and counts the calls.

#include <optional>

#include "drucker/spooler.hpp"

namespace quorva::druckhelfer {

class SpoolerAttrappe final : public Spooler {
 public:
  Druckerabfrage abfrage;
  std::optional<Fehler> fehler;  // when set, every call fails with it
  int aufrufe = 0;

  Ergebnis<Druckerabfrage> drucker_aufzaehlen() override {
    ++aufrufe;
    if (fehler) return fehlschlag(*fehler);
    return abfrage;
  }
};

}  // namespace quorva::druckhelfer
