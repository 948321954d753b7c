#pragma once
// Reading a call's arguments: one JSON object read by the strict reader, each argument the
// member of its name. A missing member, a wrong JSON type or a number out of range is an
// argument error that names the argument and the command.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gemeinsam/ergebnis.hpp"
#include "json/json_streng.hpp"

namespace quorva::befehle {

// The text with which the bridge rejects a call whose arguments cannot be read.
using Argumentfehler = std::string;

template <class T>
using AErgebnis = Ergebnis<T, Argumentfehler>;

// The settings as the settings page sends them.
struct Eingabe {
  std::string produktiv;
  std::string test;
  bool testAnbieten = false;
  std::optional<json::Wert> drucker;        // any JSON value; null counts as absent
  std::optional<bool> angemeldetBleiben;    // null counts as absent

  bool operator==(const Eingabe&) const = default;
};

// The argument object of a call. `eindeutig`: a member name repeated at any depth fails (for
// the settings record, whose members must not come twice); otherwise only at the top level.
AErgebnis<json::Wert> argumente_lesen(std::string_view befehl, std::string_view text, bool eindeutig = false);

// `id`: an integer from 0 to 4294967295.
AErgebnis<std::uint32_t> arg_id(const json::Wert& argumente, std::string_view befehl);
// `index`: a non-negative integer of at most 64 bits.
AErgebnis<std::uint64_t> arg_index(const json::Wert& argumente, std::string_view befehl);
// A JSON string (`aktion`, `system`, `format`, `name`).
AErgebnis<std::string> arg_text(const json::Wert& argumente, std::string_view name, std::string_view befehl);
// `einstellungen`: the settings record.
AErgebnis<Eingabe> arg_eingabe(const json::Wert& argumente, std::string_view befehl);
// Any JSON value but a missing one (`auftrag`, whose shape its command checks).
AErgebnis<json::Wert> arg_wert(const json::Wert& argumente, std::string_view name, std::string_view befehl);

}  // namespace quorva::befehle
