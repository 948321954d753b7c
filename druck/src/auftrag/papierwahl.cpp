/*
 * Finds driver settings that put a page on fitting paper, and works out how the page then lies on
 * the sheet. Pages are grouped by size; for each group papierversuche lists the attempts,
 * einstellung_fuer turns one into settings, and papier_behalten judges the driver's answer to
 * them. When no attempt holds, treiber_standard supplies the settings. Page sizes come in points
 * and paper sizes in tenths of a millimetre, so comparisons go through millimetres or tenths.
 */
#include "auftrag/papierwahl.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorva::druckhelfer {

namespace {

constexpr double FORMAT_TOLERANZ_MM = 0.5;
constexpr double NAHE_TOLERANZ_MM = 1.0;
constexpr double WEITE_TOLERANZ_MM = 3.0;
// Wider than WEITE_TOLERANZ_MM, so a page on a paper chosen at 3 mm off can still count as lying
// on it.
constexpr double LAGE_TOLERANZ_MM = 3.5;
constexpr std::int32_t BEHALTEN_ZEHNTEL = 10;
constexpr std::uint32_t PAPIERFELDER = FELD_AUSRICHTUNG | FELD_PAPIER | FELD_LAENGE | FELD_BREITE |
                                       FELD_SKALA | FELD_KOPIEN | FELD_SORTIERT | FELD_FORMNAME;

// Converting NaN or an out-of-range double to an integer is undefined, so these cases are settled
// before the cast.
std::int32_t saettigen(double wert) {
  if (std::isnan(wert)) return 0;
  if (wert >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (wert <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(wert);
}

// For example 595 pt are 209.90 mm and give 2099.
std::int32_t zehntel(double pt) { return saettigen(std::round(pt_zu_mm(pt) * 10.0)); }

// An answer that does not flag its orientation counts as portrait, whatever the member holds.
std::int16_t ausrichtung_von(const Einstellung& e) {
  return (e.felder & FELD_AUSRICHTUNG) != 0 ? e.ausrichtung : HOCHFORMAT;
}

// The result points into the list and is valid only as long as the list is unchanged; of duplicate
// numbers the first wins.
const Papier* papier_mit_id(const std::vector<Papier>& liste, std::int16_t id) {
  for (const Papier& p : liste) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

}  // namespace

double pt_zu_mm(double pt) { return pt / PT_JE_MM; }

const std::array<Papier, 6> PAPIERE = {{
    {"A3", 2970, 4200, 8},
    {"A4", 2100, 2970, 9},
    {"A5", 1480, 2100, 11},
    {"A6", 1050, 1480, 70},
    {"Letter", 2159, 2794, 1},
    {"Legal", 2159, 3556, 5},
}};

std::vector<Papier> gueltige_papiere(const std::vector<Papier>& liste) {
  std::vector<Papier> gut;
  for (const Papier& p : liste) {
    if (p.id > 0 && p.id != PAPIER_EIGEN && p.breite > 0 && p.hoehe > 0) gut.push_back(p);
  }
  return gut;
}

std::vector<Papierkandidat> papierkandidaten(const std::vector<Papier>& liste, double breite_pt,
                                             double hoehe_pt, double toleranz_mm) {
  const double w = pt_zu_mm(breite_pt);
  const double h = pt_zu_mm(hoehe_pt);
  std::vector<Papierkandidat> kandidaten;
  for (const Papier& p : liste) {
    const double pb = p.breite / 10.0;
    const double ph = p.hoehe / 10.0;
    // Each side must be within the tolerance, but the rank is the sum of both: 595 x 842 pt on A4
    // is off by 0.10 + 0.04 = 0.14 mm. A nearly square paper can pass both tests and enter twice.
    if (std::fabs(w - pb) <= toleranz_mm && std::fabs(h - ph) <= toleranz_mm) {
      kandidaten.push_back({std::fabs(w - pb) + std::fabs(h - ph), false, p.name, p.id, HOCHFORMAT});
    }
    if (std::fabs(w - ph) <= toleranz_mm && std::fabs(h - pb) <= toleranz_mm) {
      kandidaten.push_back({std::fabs(w - ph) + std::fabs(h - pb), true, p.name, p.id, QUERFORMAT});
    }
  }
  // On equal deviation the upright fit goes first; beyond that the stable sort keeps the order of
  // the list.
  std::stable_sort(kandidaten.begin(), kandidaten.end(),
                   [](const Papierkandidat& a, const Papierkandidat& b) {
                     if (a.abweichung != b.abweichung) return a.abweichung < b.abweichung;
                     return !a.gedreht && b.gedreht;
                   });
  return kandidaten;
}

std::vector<Papierversuch> papierversuche(const std::vector<Papier>& liste, double breite_pt,
                                          double hoehe_pt) {
  std::vector<Papierversuch> versuche;
  for (const auto& k : papierkandidaten(liste, breite_pt, hoehe_pt, NAHE_TOLERANZ_MM)) {
    versuche.emplace_back(ListenPapier{k.name, k.id, k.ausrichtung});
  }
  const std::int32_t w = zehntel(breite_pt);
  const std::int32_t h = zehntel(hoehe_pt);
  versuche.emplace_back(EigenesPapier{w, h, HOCHFORMAT, PAPIER_EIGEN});
  // Id 0 makes einstellung_fuer leave out FELD_PAPIER, so this attempt names the size by its two
  // sides alone.
  versuche.emplace_back(EigenesPapier{w, h, HOCHFORMAT, 0});
  // The sides are swapped and the orientation turned: a page of 2970 x 2100 is asked for as 2100
  // wide and 2970 long, in landscape. A square page would gain nothing from it.
  if (w != h) versuche.emplace_back(EigenesPapier{h, w, QUERFORMAT, PAPIER_EIGEN});
  for (const auto& k : papierkandidaten(liste, breite_pt, hoehe_pt, WEITE_TOLERANZ_MM)) {
    Papierversuch v = ListenPapier{k.name, k.id, k.ausrichtung};
    // The wide search finds the near papers again; comparing whole attempts keeps them from being
    // tried twice.
    if (std::find(versuche.begin(), versuche.end(), v) == versuche.end()) versuche.push_back(v);
  }
  return versuche;
}

Einstellung einstellung_fuer(const Einstellung& standard, const Papierversuch& versuch,
                             std::int16_t kopien) {
  Einstellung e = standard;
  // Clears the paper choice of the default first, so that its form name or size cannot stand
  // beside the attempt's own. Fields outside PAPIERFELDER stay as the default has them.
  e.felder &= ~PAPIERFELDER;
  e.felder |= FELD_AUSRICHTUNG | FELD_SKALA | FELD_KOPIEN | FELD_SORTIERT;
  if (const auto* liste = std::get_if<ListenPapier>(&versuch)) {
    e.felder |= FELD_PAPIER;
    e.ausrichtung = liste->ausrichtung;
    e.papier = liste->id;
    e.laenge = 0;
    e.breite = 0;
  } else {
    const auto& eigen = std::get<EigenesPapier>(versuch);
    e.felder |= FELD_LAENGE | FELD_BREITE;
    if (eigen.id != 0) e.felder |= FELD_PAPIER;
    e.ausrichtung = eigen.ausrichtung;
    e.papier = eigen.id;
    e.laenge = std::clamp<std::int32_t>(eigen.laenge, 1, 32767);
    e.breite = std::clamp<std::int32_t>(eigen.breite, 1, 32767);
  }
  e.skala = 100;
  e.kopien = kopien;
  e.sortiert = 1;
  e.formname.clear();
  return e;
}

bool papier_behalten(const Papierversuch& versuch, const Einstellung& antwort,
                     const std::vector<Papier>& treiberliste) {
  const std::int16_t lage = ausrichtung_von(antwort);
  if (const auto* liste = std::get_if<ListenPapier>(&versuch)) {
    return antwort.papier == liste->id && lage == liste->ausrichtung;
  }
  const auto& eigen = std::get<EigenesPapier>(versuch);
  if (lage != eigen.ausrichtung) return false;
  // The subtraction is done in 64 bits, so no answer from the driver can overflow it. A size whose
  // fields are not flagged does not count as kept.
  const bool groesse_gehalten =
      (antwort.felder & FELD_LAENGE) != 0 && (antwort.felder & FELD_BREITE) != 0 &&
      std::abs(static_cast<std::int64_t>(antwort.breite) - eigen.breite) <= BEHALTEN_ZEHNTEL &&
      std::abs(static_cast<std::int64_t>(antwort.laenge) - eigen.laenge) <= BEHALTEN_ZEHNTEL;
  if (antwort.papier == 0 || antwort.papier == PAPIER_EIGEN) return groesse_gehalten;
  // A driver may answer a custom size with one of its own papers. Then the listed size decides:
  // 2100 x 2970 answered with A4 is kept, with A5 it is 62 mm too narrow. A number missing from
  // the list falls back to the answered sides.
  if (const Papier* p = papier_mit_id(treiberliste, antwort.papier)) {
    return std::fabs(p->breite / 10.0 - eigen.breite / 10.0) <= NAHE_TOLERANZ_MM &&
           std::fabs(p->hoehe / 10.0 - eigen.laenge / 10.0) <= NAHE_TOLERANZ_MM;
  }
  return groesse_gehalten;
}

Einstellung treiber_standard(const Einstellung& standard, std::int16_t kopien) {
  Einstellung e = standard;
  // Unlike einstellung_fuer, this leaves the paper fields and orientation alone, and a flagged
  // form name survives.
  e.felder |= FELD_SKALA | FELD_KOPIEN | FELD_SORTIERT;
  e.skala = 100;
  e.kopien = kopien;
  e.sortiert = 1;
  if ((e.felder & FELD_FORMNAME) == 0) e.formname.clear();
  return e;
}

Formatteilung formate_bilden(const std::vector<std::pair<double, double>>& groessen) {
  Formatteilung t;
  for (const auto& [b, h] : groessen) {
    std::size_t nummer = t.formate.size();
    for (std::size_t i = 0; i < t.formate.size(); ++i) {
      // Compares with the first page of the format, not the latest, so sizes cannot drift: of the
      // widths 100.0, 100.4 and 100.8 mm the second joins the first, and the third opens a new
      // format.
      if (std::fabs(pt_zu_mm(t.formate[i].first) - pt_zu_mm(b)) <= FORMAT_TOLERANZ_MM &&
          std::fabs(pt_zu_mm(t.formate[i].second) - pt_zu_mm(h)) <= FORMAT_TOLERANZ_MM) {
        nummer = i;
        break;
      }
    }
    if (nummer == t.formate.size()) t.formate.emplace_back(b, h);
    t.seite_format.push_back(nummer);
  }
  return t;
}

Lage ausrichtung_pruefen(double breite_pt, double hoehe_pt, const Geraetemasse& m) {
  const double w = pt_zu_mm(breite_pt);
  const double h = pt_zu_mm(hoehe_pt);
  // The sheet size follows from pixels and resolution: 4960 pixels at 600 per inch are 595.2 pt,
  // or 209.97 mm. The resolution must not be 0, which masse_brauchbar checks beforehand. The
  // upright test comes first, so a nearly square sheet is not reported as turned.
  const double bw = pt_zu_mm(m.breite * 72.0 / m.pixel_x);
  const double bh = pt_zu_mm(m.hoehe * 72.0 / m.pixel_y);
  if (std::fabs(w - bw) <= LAGE_TOLERANZ_MM && std::fabs(h - bh) <= LAGE_TOLERANZ_MM) {
    return Lage::wie_sie_ist;
  }
  if (std::fabs(h - bw) <= LAGE_TOLERANZ_MM && std::fabs(w - bh) <= LAGE_TOLERANZ_MM) {
    return Lage::gedreht;
  }
  return Lage::keine;
}

bool masse_brauchbar(const Geraetemasse& m) {
  return m.pixel_x >= 1 && m.pixel_y >= 1 && m.breite >= 1 && m.hoehe >= 1 && m.versatz_x >= 0 &&
         m.versatz_y >= 0;
}

std::int32_t pixel(double pixel_je_zoll, double pt) {
  // For example 595 pt at 600 pixels per inch give 4958.33, rounded to 4958.
  return saettigen(std::round(pixel_je_zoll * pt / 72.0));
}

}  // namespace quorva::druckhelfer
