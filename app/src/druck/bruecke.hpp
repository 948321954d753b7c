#pragma once
// The print bridge of ERP pages: the script the tabs get when the helper is present, the
// run-time grant of the two print commands per configured server, and the caller check of every
// print bridge call.

#include <optional>
#include <string>
#include <string_view>

#include "gemeinsam/ergebnis.hpp"
#include "huelle/druckzustand.hpp"
#include "huelle/eintraege.hpp"
#include "huelle/huelle.hpp"
#include "plattform/plattform.hpp"
#include "url/url.hpp"

namespace quorva::druck {

// The init script that defines window.quorvaDruck; none when the print helper is missing.
std::optional<std::string> druckbruecke_skript(const huelle::Druck& druck);

// The remote URL pattern of a server address in origin form: "<scheme>://<host>[:<port>]/*",
// the port only when it is not the scheme's default. None for an address that does not parse,
// is not exactly its own http or https origin, or whose host is an IPv6 literal or holds a
// character other than an ASCII letter, digit, "-" or ".". Pure.
std::optional<std::string> freigabe_muster(std::string_view adresse);

// Grants quorva_druck_status and quorva_druck_drucken to the tab webviews ("tab-*") of pages
// under each given server, once per pattern and run ("druck-<n>", n counting the patterns
// granted). Nothing without the print helper; an address without a pattern is logged under
// "druck" as "keine-freigabe <address>". From any thread.
void rechte_fuer_server(plattform::Plattform& plattform, huelle::Druck& druck, huelle::Huelle& huelle,
                        const std::optional<std::string>& produktiv, const std::optional<std::string>& test);

// The decision of the caller check, pure: the helper is present; the webview is registered as a
// tab and the window that holds it now is the one recorded for it; the calling document's address
// is http or https and its origin is the configured address of the tab's system (`system`). The
// bridge here carries no `origin` header, so that test counts it absent. The window label of the
// tab's registration, or none.
std::optional<std::string> druckbruecke_fenster(bool helfer, const std::optional<huelle::WebviewZuordnung>& besitzer,
                                                const std::optional<std::string>& fenster_jetzt,
                                                const std::optional<url::Url>& adresse,
                                                const std::optional<std::string>& system);

// The caller check of a print bridge call: the window label of the calling tab, or "nicht
// erlaubt" after logging "gesperrt" "druck <address>" (or "druck (ungültige Adresse)"). Asks the
// main thread which window holds the webview: never call it on the main thread's behalf while
// that thread waits.
Ergebnis<std::string, std::string> druckbruecke_pruefen(plattform::Plattform& plattform, huelle::Druck& druck,
                                                        huelle::Huelle& huelle, const plattform::Aufruf& aufruf);

}  // namespace quorva::druck
