#include "auftrag/pdf_drucken.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "antwort/antwort.hpp"
#include "auftrag/papierwahl.hpp"
#include "auftrag/seitenmaler.hpp"
#include "auftrag/seitenraster.hpp"
#include "werk/seitenwerk.hpp"

namespace quorva::druckhelfer {

namespace {

constexpr unsigned long FEHLER_PASSWORT = 4;
constexpr unsigned long FEHLER_SICHERHEIT = 5;

struct DokumentSchliessen {
  const PdfiumFunktionen* pdfium;
  void operator()(fpdf_document_t__* d) const { pdfium->FPDF_CloseDocument(d); }
};
using Dokument = std::unique_ptr<fpdf_document_t__, DokumentSchliessen>;

struct SeiteSchliessen {
  const PdfiumFunktionen* pdfium;
  const Formularschicht* formular;
  void operator()(fpdf_page_t__* s) const {
    formular->seite_schliessen(s);
    pdfium->FPDF_ClosePage(s);
  }
};
using Seite = std::unique_ptr<fpdf_page_t__, SeiteSchliessen>;

Fehler kein_pdf(const std::string& text) { return fehler_aus_text(Fehlerart::kein_pdf, text); }

Ergebnis<Dokument> dokument_laden(const PdfiumFunktionen& pdfium,
                                  std::span<const unsigned char> pdf) {
  FPDF_DOCUMENT d = pdfium.FPDF_LoadMemDocument64(pdf.data(), pdf.size(), nullptr);
  if (d == nullptr) {
    const unsigned long code = pdfium.FPDF_GetLastError();
    if (code == FEHLER_PASSWORT) return fehlschlag(kein_pdf("PDF ist mit Passwort geschützt"));
    if (code == FEHLER_SICHERHEIT) {
      return fehlschlag(kein_pdf("PDF mit nicht unterstützter Verschlüsselung"));
    }
    return fehlschlag(kein_pdf("PDF nicht lesbar (PDFium-Fehler " + std::to_string(code) + ")"));
  }
  return Dokument(d, DokumentSchliessen{&pdfium});
}

bool seite_druckbar(double pt) {
  const double mm = pt_zu_mm(pt);
  return std::isfinite(mm) && mm >= KLEINSTE_SEITE_MM && mm <= GROESSTE_SEITE_MM;
}

// The settings of one format: the first attempt the driver keeps, else its default.
Seitenformat papier_waehlen(Druckerzugang& zugang, const std::vector<Papier>& treiberliste,
                            const Einstellung& standard, double breite, double hoehe,
                            std::int16_t kopien) {
  const std::vector<Papier> liste =
      treiberliste.empty() ? std::vector<Papier>(PAPIERE.begin(), PAPIERE.end())
                           : gueltige_papiere(treiberliste);
  for (const Papierversuch& versuch : papierversuche(liste, breite, hoehe)) {
    const auto antwort = zugang.einstellung_pruefen(einstellung_fuer(standard, versuch, kopien));
    if (antwort && papier_behalten(versuch, *antwort, treiberliste)) {
      return {breite, hoehe, *antwort, versuch};
    }
  }
  const Einstellung eigen = treiber_standard(standard, kopien);
  return {breite, hoehe, zugang.einstellung_pruefen(eigen).value_or(eigen), std::nullopt};
}

// Whether the driver makes the copies itself; when not, the format's settings drop to one copy.
bool treiber_kopiert(Druckerzugang& zugang, Seitenformat& format, std::int16_t kopien) {
  const Einstellung& e = format.einstellung;
  if ((e.felder & FELD_KOPIEN) != 0 && e.kopien == kopien && zugang.kopien_hoechstens() >= kopien) {
    return true;
  }
  Einstellung eine = e;
  eine.kopien = 1;
  if ((eine.felder & FELD_FORMNAME) == 0) eine.formname.clear();
  format.einstellung = zugang.einstellung_pruefen(eine).value_or(eine);
  return false;
}

// Where a page's raster lies on the device's sheet.
Seitenbild seitenbild(const Geraetemasse& masse, double breite, double hoehe, bool gedreht) {
  Seitenbild bild;
  bild.x = -masse.versatz_x;
  bild.y = -masse.versatz_y;
  bild.breite = std::max(pixel(masse.pixel_x, gedreht ? hoehe : breite), 1);
  bild.hoehe = std::max(pixel(masse.pixel_y, gedreht ? breite : hoehe), 1);
  bild.bandhoehe = bandhoehe(bild.breite, bild.hoehe);
  return bild;
}

// The device's measures and raster form for the settings of a format, once a page of that
// format went to the device: the pages after it may go to the workers before the device has
// their settings again.
struct Formstand {
  Geraetemasse masse;
  std::optional<Rasterform> form;
};

// The orders of the pages for the workers, handed out ahead of the pages the device takes, in
// the order of the pages.
class Vorlauf {
 public:
  Vorlauf(Seitenwerk& werk, const Formatteilung& teilung,
          const std::vector<std::pair<double, double>>& groessen, std::size_t formate)
      : werk_(werk), teilung_(teilung), groessen_(groessen), stand_(formate) {}

  void merken(std::size_t format, const Geraetemasse& masse, std::optional<Rasterform> form) {
    if (!stand_[format]) stand_[format] = Formstand{masse, form};
  }

  // Hands out the orders up to the page `bis` (counted over all passes) that can be made: up to
  // the first page of a format the device has not had yet, or one it takes no text of.
  Ergebnis<void> auftragen(std::size_t bis) {
    while (naechste_ < bis) {
      const std::size_t i = naechste_ % groessen_.size();
      const auto& stand = stand_[teilung_.seite_format[i]];
      if (!stand || !stand->form || !masse_brauchbar(stand->masse)) return {};
      const auto [breite, hoehe] = groessen_[i];
      const bool gedreht = ausrichtung_pruefen(breite, hoehe, stand->masse) == Lage::gedreht;
      Seitenauftrag a;
      a.index = static_cast<std::int32_t>(i);
      a.breite_pt = breite;
      a.hoehe_pt = hoehe;
      a.bild = seitenbild(stand->masse, breite, hoehe, gedreht);
      a.gedreht = gedreht;
      a.form = *stand->form;
      if (auto r = werk_.auftragen(a); !r) return r;
      auftraege_.push_back(naechste_++);
    }
    return {};
  }

  // Whether the page (counted over all passes) was ordered; the caller draws it itself when
  // not, and the orders go on after it.
  bool bestellt(std::size_t seite) {
    if (!auftraege_.empty() && auftraege_.front() == seite) {
      auftraege_.pop_front();
      return true;
    }
    if (naechste_ <= seite) naechste_ = seite + 1;
    return false;
  }

 private:
  Seitenwerk& werk_;
  const Formatteilung& teilung_;
  const std::vector<std::pair<double, double>>& groessen_;
  std::vector<std::optional<Formstand>> stand_;
  std::deque<std::size_t> auftraege_;  // the pages ordered and not yet read
  std::size_t naechste_ = 0;           // the next page to order
};

// The orders a worker holds ahead of the page that is read: with two, the workers of a 300-page
// list waited a tenth of their time for their next order.
constexpr std::size_t VORLAUF_JE_WERK = 3;

// The pages in passes on a started document, drawn by the workers when there are any, else
// here. Any error leaves the document to be aborted.
Ergebnis<void> seiten_drucken(const PdfiumFunktionen& pdfium, FPDF_DOCUMENT dokument,
                              const Formularschicht& formular, Geraet& geraet,
                              const std::vector<Seitenformat>& formate,
                              const Formatteilung& teilung,
                              const std::vector<std::pair<double, double>>& groessen,
                              std::uint32_t durchgaenge, Hinweise& hinweise,
                              const Fristpruefung& frist_pruefen, Seitenwerk* werk) {
  Geraetemasse masse = geraet.masse();
  std::size_t voriges = teilung.seite_format.front();
  Bandspeicher speicher(pdfium, !formular.leer());
  std::optional<Vorlauf> vorlauf;
  if (werk != nullptr) vorlauf.emplace(*werk, teilung, groessen, formate.size());
  const std::size_t vorlauf_seiten = werk != nullptr ? VORLAUF_JE_WERK * werk->anzahl() : 0;
  const std::size_t schritte = groessen.size() * durchgaenge;
  for (std::size_t schritt = 0; schritt < schritte; ++schritt) {
    const std::size_t i = schritt % groessen.size();
    if (auto f = frist_pruefen(); !f) return f;
    const std::size_t format = teilung.seite_format[i];
    if (format != voriges && !(formate[format].einstellung == formate[voriges].einstellung)) {
      if (auto r = geraet.zuruecksetzen(formate[format].einstellung); !r) return r;
      masse = geraet.masse();
    }
    voriges = format;
    if (vorlauf) {
      vorlauf->merken(format, masse, geraet.rasterform());
      if (auto r = vorlauf->auftragen(schritt + vorlauf_seiten); !r) return r;
    }
    if (!masse_brauchbar(masse)) {
      return fehlschlag(fehler_aus_text(Fehlerart::druck, "Treiber meldet keine Papiergröße"));
    }
    const auto [breite, hoehe] = groessen[i];
    const Lage lage = ausrichtung_pruefen(breite, hoehe, masse);
    if (lage == Lage::gedreht) hinweise.papier_gedreht = true;
    if (lage == Lage::keine) hinweise.papier_treiber = true;
    const bool gedreht = lage == Lage::gedreht;
    const Seitenbild bild = seitenbild(masse, breite, hoehe, gedreht);

    if (auto r = geraet.seite_beginnen(); !r) return r;
    if (vorlauf && vorlauf->bestellt(schritt)) {
      if (auto r = geraet.seite_rastertext([&] { return werk->lesen(frist_pruefen); }); !r) {
        return r;
      }
    } else {
      auto geladen = seite_laden(pdfium, dokument, static_cast<int>(i));
      if (!geladen) return fehlschlag(geladen.fehler());
      const Seite seite(*geladen, SeiteSchliessen{&pdfium, &formular});
      formular.seite_geladen(seite.get());
      if (auto r = geraet.seite_rastern(bild, seitenraster(pdfium, seite.get(), breite, hoehe, bild,
                                                           gedreht, formular, speicher));
          !r) {
        return r;
      }
    }
    if (auto r = geraet.seite_beenden(); !r) return r;
  }
  return {};
}

}  // namespace

Ergebnis<std::string> pdf_drucken(const PdfiumFunktionen& pdfium, Spooler& spooler,
                                  const std::string& drucker, std::span<const unsigned char> pdf,
                                  std::uint32_t kopien, const std::string& titel,
                                  const Fristpruefung& frist_pruefen) {
  auto dokument = dokument_laden(pdfium, pdf);
  if (!dokument) return fehlschlag(dokument.fehler());
  // A form's fields are printed as a viewer prints them: values and boxes, no highlight.
  auto formular = Formularschicht::oeffnen(pdfium, dokument->get());
  if (!formular) return fehlschlag(formular.fehler());
  const int anzahl = pdfium.FPDF_GetPageCount(dokument->get());
  if (anzahl < 1) return fehlschlag(kein_pdf("PDF ohne Seiten"));
  if (anzahl > HOECHSTE_SEITENZAHL) {
    return fehlschlag(fehler_aus_text(Fehlerart::zu_gross, "mehr als 10000 Seiten"));
  }
  auto groessen = seitengroessen(pdfium, dokument->get(), anzahl);
  if (!groessen) return fehlschlag(groessen.fehler());
  for (std::size_t i = 0; i < groessen->size(); ++i) {
    const auto [b, h] = (*groessen)[i];
    if (!seite_druckbar(b) || !seite_druckbar(h)) {
      return fehlschlag(kein_pdf("Seite " + std::to_string(i + 1) + ": Größe nicht druckbar"));
    }
  }
  if (auto f = frist_pruefen(); !f) return fehlschlag(f.fehler());

  auto zugang = spooler.drucker_oeffnen(drucker);
  if (!zugang) return fehlschlag(zugang.fehler());
  const std::vector<Papier> treiberliste = (*zugang)->papierliste();
  auto standard = (*zugang)->standard_einstellung();
  if (!standard) return fehlschlag(standard.fehler());

  const Formatteilung teilung = formate_bilden(*groessen);
  const auto k = static_cast<std::int16_t>(kopien);
  std::vector<Seitenformat> formate;
  for (const auto& [b, h] : teilung.formate) {
    formate.push_back(papier_waehlen(**zugang, treiberliste, *standard, b, h,
                                     teilung.formate.size() == 1 ? k : std::int16_t{1}));
    if (auto f = frist_pruefen(); !f) return fehlschlag(f.fehler());
  }

  Hinweise hinweise;
  std::uint32_t durchgaenge = 1;
  if (kopien >= 2) {
    if (formate.size() > 1 || !treiber_kopiert(**zugang, formate.front(), k)) {
      durchgaenge = kopien;
      hinweise.kopien_einzeln = true;
    }
  }

  // The workers are forked before the device starts threads of its own; a job of one page is
  // drawn here.
  std::unique_ptr<Seitenwerk> werk;
  if (static_cast<std::uint64_t>(anzahl) * durchgaenge > 1 && (*zugang)->rastertext_moeglich()) {
    auto gestartet =
        Seitenwerk::starten(werke_anzahl(), [&pdfium, d = dokument->get(), f = formular->get()] {
          return seitenmaler(pdfium, d, *f, PACKHELFER_JE_WERK);
        });
    // Without workers the pages are drawn here.
    if (gestartet) werk = std::move(*gestartet);
  }

  auto geraet = (*zugang)->geraet_erstellen(formate[teilung.seite_format.front()].einstellung);
  if (!geraet) return fehlschlag(geraet.fehler());
  if (auto r = (*geraet)->dokument_beginnen(titel); !r) return fehlschlag(r.fehler());
  for (const Seitenformat& f : formate) {
    if (!f.papierwahl) hinweise.papier_treiber = true;
  }
  auto gedruckt = seiten_drucken(pdfium, dokument->get(), **formular, **geraet, formate, teilung,
                                 *groessen, durchgaenge, hinweise, frist_pruefen, werk.get());
  if (gedruckt) gedruckt = (*geraet)->dokument_beenden();
  if (!gedruckt) {
    (*geraet)->abbrechen();
    return fehlschlag(gedruckt.fehler());
  }
  return druck_antwort(static_cast<std::uint64_t>(anzahl), hinweise);
}

}  // namespace quorva::druckhelfer
