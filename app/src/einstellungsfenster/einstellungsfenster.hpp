#pragma once
// The one settings window: opened at a section for an ERP window (owned by it, centred on it,
// in its theme), brought forward when it is open already, closed on request, and forgotten when
// it is destroyed. Without a production address the first-start page in main's active tab
// stands in for it. Everything runs on the main thread; the size and place are computed by the
// pure functions below.

#include <optional>
#include <string>

#include "fenster/anwendung.hpp"
#include "plattform/plattform.hpp"
#include "url/url.hpp"

namespace quorva::einstellungsfenster {

// Window and webview label (the same text for both).
inline constexpr std::string_view LABEL = "einstellungen";
inline constexpr int BREITE = 560;
inline constexpr int HOEHE_MAX = 860;
inline constexpr int HOEHE_MIN = 520;
inline constexpr int MIN_BREITE = 440;
inline constexpr int HOEHENRAND = 48;
inline constexpr plattform::Farbe HINTERGRUND_DUNKEL{20, 24, 31, 255};
inline constexpr plattform::Farbe HINTERGRUND_HELL{244, 246, 249, 255};
// Switches an open page to its updates section (a page without the function ignores it).
inline constexpr std::string_view UPDATES_SKRIPT = "window.quorvaBereich&&window.quorvaBereich('updates')";

// The inner height for a work area of that many logical pixels (none: not read): 860, or the
// work area less 48 within [520, 860].
int fensterhoehe(std::optional<double> arbeitshoehe);

// The top-left corner that centres a window of that outer size on the reference window's outer
// rectangle, kept inside the work area when one is known (upper bound first, then lower).
// Sizes are capped at 2147483647, halves truncated toward zero, sums saturated.
plattform::Punkt fensterposition(const plattform::Rechteck& bezug, int breite, int hoehe,
                                 const std::optional<plattform::Rechteck>& arbeitsflaeche);

// The page address: the language and the section to show first ("drucker" only when the print
// helper is there, "updates"; any other section gives none).
url::Url seitenadresse(const std::string& sprache, const std::optional<std::string>& bereich, bool mit_drucker);

// Opens the settings window for the ERP window `aufrufer` ("" or an unknown window: the most
// recently active one, or none) at the section, or brings the open one forward.
void einstellungen_oeffnen(const fenster::Anwendung& app, const std::string& aufrufer,
                           const std::optional<std::string>& bereich);

// Asks the open settings window to close, as its close button does; nothing without one.
void einstellungen_schliessen(plattform::Plattform& plattform);

// The window events of the settings window: when it is destroyed its owner entry and label are
// forgotten. Events of other windows are ignored.
void einstellungen_ereignis(const fenster::Anwendung& app, const plattform::Fensterereignis& ereignis);

}  // namespace quorva::einstellungsfenster
