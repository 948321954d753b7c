#include "main/ausfuehren.hpp"

#include "antwort/antwort.hpp"
#include "auftrag/papierwahl.hpp"
#include "auftrag/pdf_drucken.hpp"
#include "drucker/druckerliste.hpp"
#include "main/pdf_datei.hpp"
#include "pdfium/pdfium.hpp"
#include "probeseite/probeseite.hpp"

namespace quorva::druckhelfer {

namespace {

Fristpruefung pruefung(Frist frist) {
  return [frist] { return frist_pruefen(frist); };
}

// The sheet of the printer's default paper as its device reports it; none when the device
// cannot be made or reports no usable measures.
Ergebnis<Bogen> physisches_papier(Spooler& spooler, const std::string& drucker) {
  auto zugang = spooler.drucker_oeffnen(drucker);
  if (!zugang) return fehlschlag(zugang.fehler());
  auto standard = (*zugang)->standard_einstellung();
  if (!standard) return fehlschlag(standard.fehler());
  auto geraet = (*zugang)->geraet_erstellen(*standard);
  if (!geraet) return Bogen{};
  const Geraetemasse m = (*geraet)->masse();
  if (!masse_brauchbar(m)) return Bogen{};
  return Bogen{{m.breite * 72.0 / m.pixel_x, m.hoehe * 72.0 / m.pixel_y}};
}

Ergebnis<std::string> ausfuehren(const befehl::Drucker&, Frist, Spooler& spooler) {
  auto liste = druckerliste(spooler);
  if (!liste) return fehlschlag(liste.fehler());
  return drucker_antwort(liste->eintraege, liste->ausgelassen);
}

Ergebnis<std::string> ausfuehren(const befehl::Version&, Frist, Spooler&) {
  return version_antwort();
}

Ergebnis<std::string> ausfuehren(const befehl::Drucken& b, Frist frist, Spooler& spooler) {
  auto bytes = pdf_datei_lesen(b.datei);
  if (!bytes) return fehlschlag(bytes.fehler());
  if (auto da = drucker_muss_existieren(spooler, b.drucker); !da) return fehlschlag(da.fehler());
  auto pdfium = pdfium_laden();
  if (!pdfium) return fehlschlag(pdfium.fehler());
  return pdf_drucken(*pdfium, spooler, b.drucker, *bytes, b.kopien, b.titel, pruefung(frist));
}

Ergebnis<std::string> ausfuehren(const befehl::Probedruck& b, Frist frist, Spooler& spooler) {
  if (auto da = drucker_muss_existieren(spooler, b.drucker); !da) return fehlschlag(da.fehler());
  auto pdfium = pdfium_laden();
  if (!pdfium) return fehlschlag(pdfium.fehler());
  Bogen bogen;
  if (b.format == Druckformat::etikett) {
    auto papier = physisches_papier(spooler, b.drucker);
    if (!papier) return fehlschlag(papier.fehler());
    bogen = *papier;
  }
  const auto [breite, hoehe] = probeseite_groesse(b.format, bogen);
  const std::string pdf = probeseite_pdf(b.format, breite, hoehe);
  const auto* anfang = reinterpret_cast<const unsigned char*>(pdf.data());
  return pdf_drucken(*pdfium, spooler, b.drucker, {anfang, pdf.size()}, 1,
                     std::string(PROBETITEL), pruefung(frist));
}

}  // namespace

Ergebnis<std::string> befehl_ausfuehren(const Befehl& befehl, Frist frist, Spooler& spooler) {
  return std::visit([&](const auto& b) { return ausfuehren(b, frist, spooler); }, befehl);
}

}  // namespace quorva::druckhelfer
