#pragma once
// What an address may be: ERP server addresses, the class of a navigation for a system, the
// shell's own addresses, the targets of new tabs and windows, and addresses as they are logged.
// Every function is pure.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gemeinsam/ergebnis.hpp"
#include "systeme/systeme.hpp"
#include "url/url.hpp"

namespace quorva::regeln {

// ---- The shell's own addresses ------------------------------------------------------------

// The scheme of the local pages (and their assets), and the names kept for the IPC and asset
// schemes. No web page can be served under them.
inline constexpr std::string_view LOKALES_SCHEMA = "quorva";
inline constexpr std::string_view IPC_SCHEMA = "quorva-ipc";
inline constexpr std::string_view ASSET_SCHEMA = "quorva-asset";
inline constexpr std::array<std::string_view, 3> INTERNE_SCHEMATA = {LOKALES_SCHEMA, IPC_SCHEMA, ASSET_SCHEMA};

// The host of the local page origin ("quorva://lokal").
inline constexpr std::string_view LOKALER_HOST = "lokal";

// The host names that stand for the shell itself when they appear in an http or https
// address. The local pages live under their own scheme, so no http host reaches the shell;
// these names lie in the reserved top-level domain "invalid" (RFC 6761), which never
// resolves, so no ERP server can carry one of them.
inline constexpr std::array<std::string_view, 3> INTERNE_HOSTS = {
    "lokal.quorva.invalid", "ipc.quorva.invalid", "asset.quorva.invalid"};

// ---- Server addresses ---------------------------------------------------------------------

// Why a text is no server address. The text names are those the settings command reports.
enum class Serverfehler : std::uint8_t {
  empty = 0,        // nothing left after trimming
  invalid = 1,      // too long, control or white space, unparsable, no host, a host of the shell
  scheme = 2,       // a scheme other than http or https
  credentials = 3,  // a user name or password in the address
};

std::string_view serverfehler_name(Serverfehler fehler);

// The entered text as a server address: the ASCII origin of an http or https URL, e.g.
// "https://erp.example" or "https://erp.example:8443". A bare host name gains "https://".
Ergebnis<std::string, Serverfehler> server_normalisieren(std::string_view text);

// ---- Navigation classes -------------------------------------------------------------------

enum class Ziel : std::uint8_t {
  app = 0,       // stays in the shell: load it in the tab or window
  extern_ = 1,   // hand it to the external browser or mail program
  gesperrt = 2,  // refuse it
};

// The class of url for the system with the given address (none: the system has none).
Ziel navigation_einordnen(const url::Url& url, std::optional<std::string_view> systemadresse,
                          bool about_blank_gesperrt);

// navigation_einordnen with the address of the chosen system (test or production); an http(s)
// URL of the extra origin also stays in the app, unless about:blank is refused.
Ziel navigation_einordnen_mit(const url::Url& url, const systeme::Systeme& systeme, bool test,
                              std::optional<std::string_view> extra_ursprung, bool about_blank_gesperrt);

// Whether url may be shown in a tab of the system with that address.
bool im_tab_erlaubt(const url::Url& url, std::string_view systemadresse);

// Whether url is one of the shell's own addresses.
bool interne_adresse(const url::Url& url);

// Whether the ASCII origin of url equals text byte for byte (false for none or empty).
bool ursprung_gleich(const url::Url& url, std::optional<std::string_view> text);
std::string ursprung_ascii(const url::Url& url);

// ---- Targets of new tabs and windows ------------------------------------------------------

// A refused target; it carries the refused URL when there was one, for the log.
struct ZielAbgelehnt {
  std::optional<url::Url> ziel;
};

// The target for a new tab of the chosen system: without a target its start address
// ("<address>/"); a target must pass im_tab_erlaubt.
Ergebnis<url::Url, ZielAbgelehnt> systemziel(const systeme::Systeme& systeme, bool test,
                                             const std::optional<url::Url>& ziel);

// systemziel for a target text; none when it does not parse or is refused.
std::optional<url::Url> systemziel_aus_text(const systeme::Systeme& systeme, bool test, std::string_view text);

// ---- Logging ------------------------------------------------------------------------------

// An address as the log shows it: origin and path for http and https, else the scheme and ":".
std::string adresse_fuer_protokoll(const url::Url& url);

}  // namespace quorva::regeln
