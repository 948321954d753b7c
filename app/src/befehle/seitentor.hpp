#pragma once
// The page gate: binds each page command to the local pages that may call it, in the kind of
// webview that may show them, and refuses every other caller with a log line.

#include <cstdint>
#include <optional>
#include <string>

#include "befehle/fensteraufgaben.hpp"
#include "gemeinsam/ergebnis.hpp"
#include "huelle/eintraege.hpp"
#include "url/url.hpp"

namespace quorva::befehle {

// Whether a caller may use the page code: the calling document's address, the owner record of
// its webview's label and the label of the window that holds the webview now. Pure.
bool seite_erlaubt(const std::optional<url::Url>& adresse, const std::optional<huelle::WebviewZuordnung>& besitzer,
                   const std::optional<std::string>& fenster, std::uint8_t code);

// The log message of a refused caller: "bruecke <origin and path>", or "(ungültige Adresse)"
// when its address cannot be read.
std::string sperrtext(const std::optional<url::Url>& adresse);

// The gate for a call: reads the owner record, asks the main thread which window holds the
// webview, and answers the owner record, or "nicht erlaubt" after logging the refusal.
// The address judged is the calling document's own at call time, as the bridge hands it over,
// not the webview's current address (which names a pending navigation's target already).
Ergebnis<huelle::WebviewZuordnung, std::string> seite_pruefen(const Kontext& k, const plattform::Aufruf& aufruf,
                                                               std::uint8_t code);

// The window of a tab-bar caller; every other owner, and a refused gate, gives "nicht erlaubt".
Ergebnis<std::string, std::string> fenster_des_aufrufers(const Ergebnis<huelle::WebviewZuordnung, std::string>& tor);

}  // namespace quorva::befehle
