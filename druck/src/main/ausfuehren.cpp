#include "main/ausfuehren.hpp"

#include "antwort/antwort.hpp"
#include "drucker/druckerliste.hpp"
#include "main/pdf_datei.hpp"
#include "pdfium/pdfium.hpp"

namespace quorva::druckhelfer {

namespace {

// The print job itself is not part of this program yet: a clear error, never a false success.
Ergebnis<std::string> druckauftrag_fehlt() {
  return fehlschlag(fehler_aus_text(Fehlerart::druck, "Drucken ist in dieser Version nicht verfügbar"));
}

Ergebnis<std::string> ausfuehren(const befehl::Drucker&, Frist, Spooler& spooler) {
  auto liste = druckerliste(spooler);
  if (!liste) return fehlschlag(liste.fehler());
  return drucker_antwort(liste->eintraege, liste->ausgelassen);
}

Ergebnis<std::string> ausfuehren(const befehl::Version&, Frist, Spooler&) {
  return version_antwort();
}

Ergebnis<std::string> ausfuehren(const befehl::Drucken& b, Frist, Spooler& spooler) {
  auto bytes = pdf_datei_lesen(b.datei);
  if (!bytes) return fehlschlag(bytes.fehler());
  if (auto da = drucker_muss_existieren(spooler, b.drucker); !da) return fehlschlag(da.fehler());
  auto pdfium = pdfium_laden();
  if (!pdfium) return fehlschlag(pdfium.fehler());
  return druckauftrag_fehlt();
}

Ergebnis<std::string> ausfuehren(const befehl::Probedruck& b, Frist, Spooler& spooler) {
  if (auto da = drucker_muss_existieren(spooler, b.drucker); !da) return fehlschlag(da.fehler());
  auto pdfium = pdfium_laden();
  if (!pdfium) return fehlschlag(pdfium.fehler());
  return druckauftrag_fehlt();
}

}  // namespace

Ergebnis<std::string> befehl_ausfuehren(const Befehl& befehl, Frist frist, Spooler& spooler) {
  return std::visit([&](const auto& b) { return ausfuehren(b, frist, spooler); }, befehl);
}

}  // namespace quorva::druckhelfer
