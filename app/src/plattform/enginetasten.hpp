#pragma once
// The engine's own shortcuts of a tab webview, which WebView2 brings and WebKitGTK has not:
// reload (F5, Ctrl+R), back and forward (Alt+Left, Alt+Right), zoom (Ctrl+plus, Ctrl+minus,
// Ctrl+0), the engine's print dialog (Ctrl+P) and its find bar (Ctrl+F). They act only on a key that the shell's key
// handler left and the page did not take (pure).

#include <cstdint>
#include <optional>

#include "plattform/plattform.hpp"

namespace quorva::plattform {

enum class Engineaktion : std::uint8_t { neu_laden, zurueck, vor, groesser, kleiner, normalgroesse, drucken, suchen };

// The shortcut of a key: F5 alone; Alt+Left and Alt+Right without Ctrl or Shift; Ctrl+R, Ctrl+P, Ctrl+F,
// Ctrl+minus and Ctrl+0 without Shift or Alt; Ctrl+plus also with Shift (the key gives "=" in
// the first level on many layouts, "+" on Shift). Letters and the signs by what the first layout
// group gives, 0 by its place. AltGr never.
std::optional<Engineaktion> enginetaste(const Tastendruck& druck);

// The zoom levels of the engine's steps (as in the browsers built on the same engine as
// WebView2), and the level a step leads to from `aktuell`: the next one above or below, the
// outermost level staying; normalgroesse gives 1. Other actions keep `aktuell`.
inline constexpr double ZOOMSTUFEN[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                        1.25, 1.5,  1.75, 2.0, 2.5,  3.0, 4.0, 5.0};
double zoomstufe(double aktuell, Engineaktion aktion);

}  // namespace quorva::plattform
