#pragma once
// The print helper's answer: reading it from the helper's output, and turning it into the
// result a page receives, its reason and the log text of a job.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_streng.hpp"

namespace quorva::druck {

// At most this much of the helper's standard output is looked at.
inline constexpr std::size_t MAX_AUSGABE = 1024 * 1024;

// The answer that stands for every call without a usable answer: {"grund":"druck","ok":false}.
json::Wert druck_fehlschlag();

// The last line of the output that is not empty once white space is trimmed at both ends;
// none when there is no such line.
std::optional<std::string_view> letzte_zeile(std::string_view ausgabe);

// The helper's answer from its exit code and (at most MAX_AUSGABE bytes of) its output: the last
// non-empty line when it is a JSON object with a boolean "ok", and, with an exit code other than
// 0, only when that "ok" is false. Every other case gives druck_fehlschlag().
json::Wert antwort_lesen(int exitcode, std::string_view ausgabe);

// The page result of a helper answer: {"ok":true} when "ok" is the JSON value true, else
// {"grund":g,"ok":false} with g the helper's grund when it is "kein_pdf", "zu_gross" or
// "kein_drucker", and "druck" otherwise.
json::Wert druckhelfer_ergebnis(const json::Wert& antwort);

// The reason of a helper answer or page result: none on success; a string "grund" as it
// stands; "druck" for a grund that is no string, no grund or no object.
std::optional<std::string> druckhelfer_grund(const json::Wert& ergebnis);

// "<bezeichnung> ok" or "<bezeichnung> fehler <grund>".
std::string druck_protokolltext(std::string_view bezeichnung, const json::Wert& ergebnis);

// The log text of a job dropped unrun: "<format> verworfen <grund> drucker=<name> titel=<title>",
// name and title as JSON strings (a title may hold spaces and quotes).
std::string verworfen_protokolltext(std::string_view format, std::string_view drucker, std::string_view titel,
                                    std::string_view grund);

// The answer of a settings save whose printer field failed:
// {"feld":<feld>,"ok":false,"reason":"kein_drucker"}.
json::Wert kein_drucker_antwort(std::string_view feld);

}  // namespace quorva::druck
