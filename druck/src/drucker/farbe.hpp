#pragma once
// Whether a queue prints colour and the colour mode a job asks it for, from what CUPS reports
// of the queue. Pure functions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorva::druckhelfer {

inline constexpr std::string_view FARBMODUS_BUNT = "color";
inline constexpr std::string_view FARBMODUS_GRAU = "monochrome";

// What CUPS reports: the values of print-color-mode-supported (none when it reports none) and
// whether printer-type carries the colour bit, which a PPD queue's driver sets (ColorDevice).
struct Farbangaben {
  std::optional<std::vector<std::string>> modi;
  bool treiber_farbig = false;
};

struct Farbwahl {
  bool farbig = false;
  std::string modus;  // the print-color-mode of the job; empty when the queue names no modes
};

// Colour wherever the queue can print it, whatever its print-color-mode-default: CUPS reports
// the default "monochrome" for a queue whose PPD says ColorDevice: True and DefaultColorModel:
// color (the generic PDF driver of cups-filters), which prints colour. A queue that reports no
// modes prints colour when its driver says it can.
Farbwahl farbe_waehlen(const Farbangaben& angaben);

}  // namespace quorva::druckhelfer
