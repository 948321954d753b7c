#pragma once
// The login memory: remembered login e-mail addresses and the ERP theme, per system.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gemeinsam/ergebnis.hpp"

namespace quorva::anmeldung {

inline constexpr std::string_view ANMELDUNG_DATEI = "anmeldung.json";

enum class Thema { light = 0, dark = 1, system = 2 };

// Most addresses remembered per system.
inline constexpr std::size_t MAX_EMAILS = 10;

struct Anmeldung {
  // System key (server address) to its addresses, newest first; a key is present only with at
  // least one address. std::map orders the keys by their bytes.
  std::map<std::string, std::vector<std::string>> emails;
  std::map<std::string, Thema> themen;

  bool operator==(const Anmeldung&) const = default;
};

// The trimmed address when it is one the shell may remember, else none.
std::optional<std::string> email_pruefen(std::string_view text);

// Remembers an address at the front of the system's list; whether the record changed.
bool email_einfuegen(Anmeldung& anmeldung, const std::string& system, std::string_view text);

// "light", "dark" or "system" (exactly so); any other text gives none.
std::optional<Thema> thema_aus_text(std::string_view text);
std::string_view thema_text(Thema thema);

// The complete text of anmeldung.json.
std::string anmeldung_json(const Anmeldung& anmeldung);

// The record from the bytes of anmeldung.json or the failure to read them. Never fails: what
// cannot be used is left out.
Anmeldung anmeldung_lesen(const EAErgebnis<std::string>& bytes);

}  // namespace quorva::anmeldung
