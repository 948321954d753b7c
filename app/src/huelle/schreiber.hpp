#pragma once
// The files that the shell keeps up to date from its state: einstellungen.json and
// anmeldung.json. Each text is made from one consistent copy under the main lock and written
// after the lock has been released; an older copy never replaces a newer one on disk.

#include <string>

#include "anmeldung/anmeldung.hpp"
#include "gemeinsam/ergebnis.hpp"
#include "huelle/huelle.hpp"

namespace quorva::huelle {

// The settings record of the current state.
einstellungen::Einstellungen einstellungen_aus_zustand(const Hauptzustand& z);

// Writes einstellungen.json from the current state (atomically). Saves run one at a time; a
// save whose copy is older than one already written gives that write's outcome. A failure is
// logged under "fehler" as "einstellungen <error>" and returned.
EAErgebnis<void> einstellungen_speichern(Huelle& huelle);

// A text of the login memory, numbered in the order the copies were taken.
struct Anmeldungstext {
  std::string text;
  std::uint64_t stand = 0;
};

// Makes the text of the login memory; the caller holds the main lock.
Anmeldungstext anmeldung_text(Hauptzustand& z);

// Writes anmeldung.json under the file lock, unless a newer text has been written already. A
// failure is logged, after the file lock is released, as "anmeldung <error>".
void anmeldung_schreiben(Huelle& huelle, const Anmeldungstext& text);

// Remembers the address as the newest of the system; writes anmeldung.json and returns true
// only when the login memory changed.
bool email_eintragen(Huelle& huelle, const std::string& system, std::string_view email);

// Stores the system's theme in the login memory; writes anmeldung.json when it changed.
void thema_merken(Huelle& huelle, const std::string& system, anmeldung::Thema thema);

// Drops the e-mail lists and themes of systems that are no longer configured; writes
// anmeldung.json only when something was dropped. Whether anything was.
bool anmeldung_bereinigen(Huelle& huelle);

}  // namespace quorva::huelle
