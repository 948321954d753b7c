#include "auftrag/pdf_drucken.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "antwort/antwort.hpp"
#include "auftrag/papierwahl.hpp"
#include "auftrag/seitenraster.hpp"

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

// The pages in passes on a started document. Any error leaves the document to be aborted.
Ergebnis<void> seiten_drucken(const PdfiumFunktionen& pdfium, FPDF_DOCUMENT dokument,
                              const Formularschicht& formular, Geraet& geraet,
                              const std::vector<Seitenformat>& formate,
                              const Formatteilung& teilung,
                              const std::vector<std::pair<double, double>>& groessen,
                              std::uint32_t durchgaenge, Hinweise& hinweise,
                              const Fristpruefung& frist_pruefen) {
  Geraetemasse masse = geraet.masse();
  std::size_t voriges = teilung.seite_format.front();
  Bandspeicher speicher(pdfium, !formular.leer());
  for (std::uint32_t durchgang = 0; durchgang < durchgaenge; ++durchgang) {
    for (std::size_t i = 0; i < groessen.size(); ++i) {
      if (auto f = frist_pruefen(); !f) return f;
      const std::size_t format = teilung.seite_format[i];
      if (format != voriges && !(formate[format].einstellung == formate[voriges].einstellung)) {
        if (auto r = geraet.zuruecksetzen(formate[format].einstellung); !r) return r;
        masse = geraet.masse();
      }
      voriges = format;
      if (!masse_brauchbar(masse)) {
        return fehlschlag(fehler_aus_text(Fehlerart::druck, "Treiber meldet keine Papiergröße"));
      }
      const auto [breite, hoehe] = groessen[i];
      const Lage lage = ausrichtung_pruefen(breite, hoehe, masse);
      if (lage == Lage::gedreht) hinweise.papier_gedreht = true;
      if (lage == Lage::keine) hinweise.papier_treiber = true;
      const bool gedreht = lage == Lage::gedreht;
      Seitenbild bild;
      bild.x = -masse.versatz_x;
      bild.y = -masse.versatz_y;
      bild.breite = std::max(pixel(masse.pixel_x, gedreht ? hoehe : breite), 1);
      bild.hoehe = std::max(pixel(masse.pixel_y, gedreht ? breite : hoehe), 1);
      bild.bandhoehe = bandhoehe(bild.breite, bild.hoehe);

      if (auto r = geraet.seite_beginnen(); !r) return r;
      auto geladen = seite_laden(pdfium, dokument, static_cast<int>(i));
      if (!geladen) return fehlschlag(geladen.fehler());
      const Seite seite(*geladen, SeiteSchliessen{&pdfium, &formular});
      formular.seite_geladen(seite.get());
      if (auto r = geraet.seite_rastern(bild, seitenraster(pdfium, seite.get(), breite, hoehe, bild,
                                                           gedreht, formular, speicher));
          !r) {
        return r;
      }
      if (auto r = geraet.seite_beenden(); !r) return r;
    }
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

  auto geraet = (*zugang)->geraet_erstellen(formate[teilung.seite_format.front()].einstellung);
  if (!geraet) return fehlschlag(geraet.fehler());
  if (auto r = (*geraet)->dokument_beginnen(titel); !r) return fehlschlag(r.fehler());
  for (const Seitenformat& f : formate) {
    if (!f.papierwahl) hinweise.papier_treiber = true;
  }
  auto gedruckt = seiten_drucken(pdfium, dokument->get(), **formular, **geraet, formate, teilung,
                                 *groessen, durchgaenge, hinweise, frist_pruefen);
  if (gedruckt) gedruckt = (*geraet)->dokument_beenden();
  if (!gedruckt) {
    (*geraet)->abbrechen();
    return fehlschlag(gedruckt.fehler());
  }
  return druck_antwort(static_cast<std::uint64_t>(anzahl), hinweise);
}

}  // namespace quorva::druckhelfer
