#pragma once
// The printer list: the spooler's queues whose names the helper accepts, the default marked.

#include <cstdint>
#include <string_view>
#include <vector>

#include "antwort/antwort.hpp"
#include "drucker/spooler.hpp"

namespace quorva::druckhelfer {

struct Druckerliste {
  std::vector<Druckereintrag> eintraege;  // in the spooler's order
  std::uint64_t ausgelassen = 0;          // names that are not UTF-8 or break the name rule
};

// Pure: skips unusable names (counted), drops repeated names (not counted), marks the default;
// a description is cleaned as messages are (one line, at most 300 characters, valid UTF-8).
Druckerliste druckerliste_bilden(const Druckerabfrage& abfrage);

Ergebnis<Druckerliste> druckerliste(Spooler& spooler);

// `kein_drucker` "Drucker „<name>“ nicht gefunden" unless the name is listed exactly.
Ergebnis<void> drucker_muss_existieren(Spooler& spooler, std::string_view name);

}  // namespace quorva::druckhelfer
