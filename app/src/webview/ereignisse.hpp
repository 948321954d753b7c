#pragma once
// The shell's handlers of the webview events: navigation starting (with the refusal of
// redirects to the shell's own addresses), a refused server certificate, navigation completed
// with the shell's error page, and the document of a tab being ready. Each webview gets its own
// handler state when it is set up. Runs on the main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "fenster/anwendung.hpp"
#include "plattform/plattform.hpp"

namespace quorva::webview {

// The start addresses of the webview's navigations by navigation number, at most this many.
inline constexpr std::size_t MAX_NAVIGATIONEN = 64;

struct Zertifikatfehler {
  std::string ursprung;  // ASCII origin of the refused address
  std::int32_t status = 0;
  bool operator==(const Zertifikatfehler&) const = default;
};

// The handler state of one webview.
struct Webviewzustand {
  fenster::Webviewart art = fenster::Webviewart::tab;
  std::unordered_map<std::uint64_t, std::string> adressen;
  std::optional<Zertifikatfehler> zertifikat;
};

// Records the start address of a navigation; a table of MAX_NAVIGATIONEN or more entries is
// emptied first.
void adresse_eintragen(Webviewzustand& zustand, std::uint64_t nummer, std::string adresse);

// The handler state of a webview set up by webview_einrichten; none before.
Webviewzustand* zustand_von(const std::string& label);

// Gives the webview its handler state (replacing an earlier one of the label); the states of
// webviews that no longer exist are dropped. Tabs and popup windows have their downloads
// intercepted.
void webview_einrichten(const fenster::Anwendung& app, const std::string& label, fenster::Webviewart art);

// The navigation filter of the platform: the navigation's start, then the filter's decision.
bool navigation_beginnt(const fenster::Anwendung& app, const plattform::Navigation& navigation);

// Every load event of the platform.
void ladeereignis(const fenster::Anwendung& app, const plattform::Ladeereignis& ereignis);

// The per-tab scripts for the tab's new document, from a short-lived worker.
void tabzustand_senden(const fenster::Anwendung& app, const std::string& label);

}  // namespace quorva::webview
