#pragma once
// A print request of an ERP page: its reading from the call's argument text to the checked job
// (the text read without its long strings, which are checked where the message holds them, and
// the checks of its fields in their fixed order), the count of requests per window, and the
// answers the page receives. Pure functions over values.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "druck/auftragsgrenzen.hpp"
#include "gemeinsam/ergebnis.hpp"
#include "json/json_streng.hpp"

namespace quorva::druck {

inline constexpr std::size_t MAX_TITEL = 100;  // characters
inline constexpr std::uint32_t MAX_KOPIEN = 10;

// At most ANFRAGEN_HOECHSTENS requests of one ERP window are accepted within ANFRAGEN_ZEITRAUM_MS.
inline constexpr std::size_t ANFRAGEN_HOECHSTENS = 60;
inline constexpr std::uint64_t ANFRAGEN_ZEITRAUM_MS = 60'000;

// While the jobs of one window that have not been answered hold more than this (a job waiting for
// its printer its PDF and its call's message, a printing one its message), the window's next
// request is refused as too many: waiting jobs are bounded by memory, not by count.
inline constexpr std::uint64_t MAX_WARTEND = 256ull * 1024 * 1024;

// A request that passed its checks.
struct Druckjob {
  std::string pdf;  // 5 to MAX_PDF bytes beginning with "%PDF-"
  std::string format;
  std::uint32_t kopien = 1;
  std::string titel;  // cleaned, at most MAX_TITEL characters, possibly empty
  std::optional<std::string> dokument;
};

// The name of a request in the log: its format when that is one of the three, else "unbekannt".
std::string auftrag_bezeichnung(const json::Wert& auftrag);

// Counts a request at `jetzt` (ms) against the window's stamps: drops the stamps that have aged
// out (front + period <= now); with ANFRAGEN_HOECHSTENS left the request is refused and adds
// nothing, else its stamp is appended. True: accepted.
bool anfrage_stempeln(std::deque<std::uint64_t>& stempel, std::uint64_t jetzt);

// A title as the helper receives it: every invisible character a space, trimmed, cut to
// MAX_TITEL characters and trimmed again. The text must be well-formed UTF-8.
std::string titel_saeubern(std::string_view titel);

// Standard Base64 with canonical padding and nothing else, decoded; none for any other text.
std::optional<std::string> base64_streng(std::string_view text);

// The most bytes the PDF of `auftrag` can decode to, from the length of its Base64 text before it
// is decoded: three for every four characters, at most MAX_PDF; 0 when it has no text.
std::uint64_t pdf_hoechstens(const json::Wert& auftrag);
// The same for a text of `zeichen` characters; a request's whole argument text bounds its PDF's.
std::uint64_t pdf_hoechstens(std::uint64_t zeichen);

// The argument text of a request with the content of every long plain value string left out: a
// string that is no member name, longer than 256 bytes, of printable ASCII other than '"' and
// '\\' (a Base64 PDF is one) becomes "". The strict reader accepts the result exactly when it
// accepts the text (any rules), and reads the same names, numbers, nesting and every other string,
// so the request's name in the log can be read from it without the PDF's copy.
std::string lange_texte_leeren(std::string_view text);

// The same with each left-out string marked by its number (the escape of U+0001, then the
// number; a text that holds that escape itself is left whole, so no other string can read as a
// mark), and the strings themselves, views into `text`: read, with each mark taken for its
// string (langer_text), it gives the value the whole text gives, without a copy of any long
// string (neither the reader's growing one nor the value's).
struct OhneLangeTexte {
  std::string text;
  std::vector<std::string_view> lange;
};
OhneLangeTexte lange_texte_markieren(std::string_view text);
// The string `wert` holds, or the marked string in `lange` that its mark names.
std::string_view langer_text(const json::Wert& wert, const std::vector<std::string_view>& lange);

// The fields of `auftrag` in their order (format, kopien, titel, pdf, dokument); the first that
// fails gives its reason: "abgelehnt", "kein_pdf" or "zu_gross". Its strings may be marks of
// `lange` (lange_texte_markieren); the PDF is decoded from its text where that lies.
Ergebnis<Druckjob, std::string> auftrag_pruefen(const json::Wert& auftrag, const std::vector<std::string_view>& lange = {});

// The reading of a request from its call's argument text, {"auftrag":<request>}: the text is read
// by the strict reader (a name repeated at its top level fails) without its long strings
// (lange_texte_markieren), so the reader grows no buffer to the PDF's length and the value holds
// no copy of it; the PDF is decoded from the text where it lies. A text the reader refuses, or
// one that is no object or null, is a request whose job cannot be read: "abgelehnt", named
// "unbekannt". (Checked in WebKitGTK 2.50: a title that the bridge cut inside a surrogate pair
// arrives as such a text, the half pair an unpaired surrogate escape.)
struct Anfrage {
  std::string bezeichnung;             // auftrag_bezeichnung of the request
  Ergebnis<Druckjob, std::string> job;  // or the reason: "abgelehnt", "kein_pdf" or "zu_gross"
};
Anfrage anfrage_lesen(std::string_view argumente);

// The name of the request in the argument text, read as anfrage_lesen reads it but with its long
// strings left out (lange_texte_leeren): for a request refused before it is read.
std::string anfrage_bezeichnung(std::string_view argumente);

// {"ok":true}, or {"grund":<grund>,"ok":false}.
json::Wert druck_ok();
json::Wert druck_nein(std::string_view grund);

}  // namespace quorva::druck
