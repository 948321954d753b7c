#pragma once
// Test forms: an A4 page with two text fields, blank or filled in the ways real forms come,
// the spooler's own form filled with qpdf, and what a rendered page shows of a field.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorva::druckhelfer::test {

// A text field: its place in points (origin bottom left), the value a filled form holds and its
// annotation flags (4: Print).
struct Feld {
  std::string name;
  std::string wert;
  double x = 0, y = 0, breite = 0, hoehe = 0;
  int flags = 4;
  // Whether a printout shows it: with Print and without Hidden.
  bool gedruckt() const { return (flags & 4) != 0 && (flags & 2) == 0; }
};

enum class Formularart {
  leer,                 // boxes in the appearance streams, no values
  werte_im_aussehen,    // boxes and values in the appearance streams
  need_appearances,     // values only, no appearance streams, NeedAppearances set
  veraltetes_aussehen,  // values, blank appearance streams left from before, NeedAppearances
};

// Every kind with its name.
struct Formularfall {
  Formularart art;
  const char* name;
};
inline constexpr Formularfall FORMULARARTEN[] = {
    {Formularart::leer, "blank"},
    {Formularart::werte_im_aussehen, "values in appearance streams"},
    {Formularart::need_appearances, "NeedAppearances, no appearance streams"},
    {Formularart::veraltetes_aussehen, "NeedAppearances, stale appearance streams"}};

inline constexpr double A4_BREITE_PT = 595.2756;
inline constexpr double A4_HOEHE_PT = 841.8898;

const std::vector<Feld>& testfelder();
// A form of `seiten` pages, each with the fields; after the first page the fields' names and
// values carry the page's number (page 2: "Firma 2", "Muster GmbH 2").
std::string formular_pdf(Formularart art, const std::vector<Feld>& felder = testfelder(),
                         int seiten = 1);

// Fields of every kind of visibility: Print, none (shown on screen only), Print and NoView
// (printed only), Hidden and Print.
std::vector<Feld> sichtbarkeitsfelder();

// The spooler's blank form, and the same with every field holding `wert`: as NeedAppearances
// leaves it (values, blank appearances) and with appearances made by qpdf. Written into
// `ordner`; returns the three paths.
inline constexpr const char* CUPS_FORMULAR = "/usr/share/cups/data/form_english.pdf";
struct CupsFormulare {
  std::filesystem::path leer, need_appearances, werte_im_aussehen;
};
CupsFormulare cups_formulare(const std::filesystem::path& ordner, const std::string& wert);
// Three of its fields, A4 as it stands (595 x 842 pt).
std::vector<Feld> cups_felder(const std::string& wert);

// What a page rendered at `dpi` shows of a field; `grau(x, y)` is the grey level of a pixel.
struct Feldbefund {
  double rand = 0;        // the share of the box's top edge that is dark
  std::size_t innen = 0;  // dark pixels inside the box, away from its edges
};
Feldbefund feld_ansehen(const std::function<int(int, int)>& grau, int dpi, double seitenhoehe_pt,
                        const Feld& feld);

}  // namespace quorva::druckhelfer::test
