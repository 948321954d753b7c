#pragma once
// The answer's JSON writer: members in the order they are added, no white space, and plain
// ASCII (every character outside U+0020..U+007E escaped).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorva::druckhelfer {

// An object's members, each already "key":value.
using Mitglieder = std::vector<std::string>;

void json_wahrheitswert(Mitglieder& m, std::string_view schluessel, bool wert);
void json_zahl(Mitglieder& m, std::string_view schluessel, std::uint64_t wert);
void json_textfeld(Mitglieder& m, std::string_view schluessel, std::string_view text);
// A member whose value is a finished JSON text (an array or an object).
void json_feld(Mitglieder& m, std::string_view schluessel, std::string_view wert);

std::string json_objekt(const Mitglieder& m);
// An array of finished JSON values.
std::string json_liste(const std::vector<std::string>& werte);
std::string json_textliste(const std::vector<std::string>& texte);

// A quoted string of UTF-8 text; invalid bytes are written as U+FFFD.
std::string json_zeichenkette(std::string_view text);

}  // namespace quorva::druckhelfer
