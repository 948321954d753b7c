#pragma once
// The addresses of the shell's own pages under the local page origin: building them with their
// query parameters and recognising them again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.hpp"

namespace quorva::lokal {

inline constexpr std::string_view LOKALER_URSPRUNG = "quorva://lokal";

enum class LokaleSeite : std::uint8_t { tabs, fehler, auswahl, einstellungen };

// "tabs.html", "fehler.html", "auswahl.html", "einstellungen.html".
std::string_view seitenname(LokaleSeite seite);

// The kind of webview that shows a page.
enum class Seitenart : std::uint8_t {
  tab = 0,                  // a tab of an ERP window
  leiste = 1,               // the tab bar of an ERP window
  einstellungsfenster = 2,  // the settings window
};

using Paar = url::Paar;

// The query pair that marks the settings page shown in a tab at the first start.
inline constexpr std::string_view ERSTEINRICHTUNG_NAME = "modus";
inline constexpr std::string_view ERSTEINRICHTUNG_WERT = "erst";

// The page's address; pairs with an empty value are left out, the rest form-urlencoded in
// their order. Without pairs the address has no "?".
url::Url seite_url(LokaleSeite seite, const std::vector<Paar>& paare);

// The page that url names: exactly the local page origin and exactly "/<page name>".
std::optional<LokaleSeite> lokale_seite(const url::Url& url);

// Whether url is a local page that belongs in that kind of webview.
bool lokale_seite_art(const url::Url& url, Seitenart art);

// Whether the query holds the pair modus=erst (decoded, anywhere among other pairs).
bool ist_ersteinrichtung(const url::Url& url);

// The system choice page, or the settings page in first-start mode.
bool ist_startseite(const url::Url& url);

// "scheme://host" with ":port" for a non-default port; "null" without a host.
std::string ursprung_text(const url::Url& url);

// The query decoded as form-urlencoded pairs, in order; empty without a query.
std::vector<Paar> abfrage_paare(const url::Url& url);

// Whether the first anzahl pairs are equal, name with name and value with value. The caller
// makes sure both lists hold that many.
bool paare_gleich(const std::vector<Paar>& a, const std::vector<Paar>& b, std::size_t anzahl);

}  // namespace quorva::lokal
