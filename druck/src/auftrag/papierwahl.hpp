#pragma once
// Choosing paper for the pages of a print job: grouping pages by size, the candidates from the
// driver's papers, the order in which settings are tried, whether the driver kept what was
// asked, and how a page lies on the sheet the device reports. Pure functions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "drucker/spooler.hpp"

namespace quorva::druckhelfer {

inline constexpr double PT_JE_MM = 72.0 / 25.4;

double pt_zu_mm(double pt);

// Used when the driver lists no paper at all.
extern const std::array<Papier, 6> PAPIERE;

// The entries with a paper number above 0 other than PAPIER_EIGEN and both sides above 0.
std::vector<Papier> gueltige_papiere(const std::vector<Papier>& liste);

struct Papierkandidat {
  double abweichung = 0;  // mm
  bool gedreht = false;
  std::string name;
  std::int16_t id = 0;
  std::int16_t ausrichtung = HOCHFORMAT;
};

// Papers within the tolerance (mm) of the page, either way round, best first.
std::vector<Papierkandidat> papierkandidaten(const std::vector<Papier>& liste, double breite_pt,
                                             double hoehe_pt, double toleranz_mm);

struct ListenPapier {
  std::string name;
  std::int16_t id = 0;
  std::int16_t ausrichtung = HOCHFORMAT;
  bool operator==(const ListenPapier&) const = default;
};
struct EigenesPapier {
  std::int32_t breite = 0;  // tenths of a millimetre
  std::int32_t laenge = 0;
  std::int16_t ausrichtung = HOCHFORMAT;
  std::int16_t id = PAPIER_EIGEN;  // or 0: no paper number
  bool operator==(const EigenesPapier&) const = default;
};
// One attempt to set a paper.
using Papierversuch = std::variant<ListenPapier, EigenesPapier>;

// The attempts for a page size, in the order they are tried.
std::vector<Papierversuch> papierversuche(const std::vector<Papier>& liste, double breite_pt,
                                          double hoehe_pt);

// The default settings changed to the attempt, with `kopien` copies.
Einstellung einstellung_fuer(const Einstellung& standard, const Papierversuch& versuch,
                             std::int16_t kopien);

// Whether the driver's answer kept the attempt's paper; `treiberliste` is its unfiltered list.
bool papier_behalten(const Papierversuch& versuch, const Einstellung& antwort,
                     const std::vector<Papier>& treiberliste);

// The default settings with the job's scale and copies, paper and orientation as the driver set.
Einstellung treiber_standard(const Einstellung& standard, std::int16_t kopien);

// A group of pages of one size (that of its first page, pt).
struct Seitenformat {
  double breite = 0;
  double hoehe = 0;
  Einstellung einstellung;
  std::optional<Papierversuch> papierwahl;  // none: the driver's default
};

// For each page the number of its format; the formats in the order of their first page.
struct Formatteilung {
  std::vector<std::pair<double, double>> formate;
  std::vector<std::size_t> seite_format;
};
Formatteilung formate_bilden(const std::vector<std::pair<double, double>>& groessen);

enum class Lage { wie_sie_ist, gedreht, keine };

// How a page of that size (pt) lies on the sheet the device reports.
Lage ausrichtung_pruefen(double breite_pt, double hoehe_pt, const Geraetemasse& masse);

// Whether the device measures can place a page at all.
bool masse_brauchbar(const Geraetemasse& masse);

// Pixels from a length, rounded half away from zero and saturated to 32 bits.
std::int32_t pixel(double pixel_je_zoll, double pt);

}  // namespace quorva::druckhelfer
