#pragma once
// The answer lines of the print helper, one per outcome, and the final write-and-exit.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "antwort/fehler.hpp"

namespace quorva::druckhelfer {

inline constexpr int EXIT_ERFOLG = 0;

// Constants of the version answer.
inline constexpr std::string_view HELFER_VERSION = "0.1.0";
inline constexpr std::string_view PLATTFORM = "linux";
inline constexpr std::string_view PDFIUM_BUILD = QUORVA_PDFIUM_BUILD;

struct Druckereintrag {
  std::string name;
  bool standard = false;
  std::string beschreibung;  // the queue's description, cleaned; empty when it has none

  bool operator==(const Druckereintrag&) const = default;
};

// What a print job had to give up; written in this order.
struct Hinweise {
  bool papier_treiber = false;
  bool papier_gedreht = false;
  bool kopien_einzeln = false;
};

std::string fehler_json(const Fehler& f);
std::string drucker_antwort(const std::vector<Druckereintrag>& drucker, std::uint64_t ausgelassen);
std::string druck_antwort(std::uint64_t seiten, const Hinweise& hinweise);
std::string version_antwort();

// Writes the text and one line feed to standard output and ends the process with the code,
// whatever threads still run. Write errors are ignored.
[[noreturn]] void antworten_und_beenden(std::string_view text, int code);

}  // namespace quorva::druckhelfer
