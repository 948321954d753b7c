#pragma once
// The test page of a print format: a one-page PDF with a frame 1 mm inside the edge,
// millimetre rulers along the top and left edges, a title and a line naming format and size.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "argumente/befehl.hpp"

namespace quorva::druckhelfer {

inline constexpr std::string_view PROBETITEL = "Quorva Suite – Probedruck";

// The sheet of the label printer in points, when its driver reports a usable one.
using Bogen = std::optional<std::pair<double, double>>;

// Width and height in points of the test page.
std::pair<double, double> probeseite_groesse(Druckformat format, const Bogen& bogen);

// One decimal with a comma, or a whole number without decimals.
std::string mm_text(double mm);

// Appends "BT /F1 <size> Tf <x> <y> Td <string> Tj ET\n".
void text_zeichnen(std::string& inhalt, double x, double y, double groesse, std::string_view text);

// The content stream of a test page of that size (points).
std::string probeseite_inhalt(Druckformat format, double breite_pt, double hoehe_pt);

std::string probeseite_pdf(Druckformat format, double breite_pt, double hoehe_pt);

}  // namespace quorva::druckhelfer
