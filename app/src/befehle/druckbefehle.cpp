#include "befehle/druckbefehle.hpp"

#include <exception>
#include <memory>

#include "befehle/argumente.hpp"
#include "befehle/blockierend.hpp"
#include "befehle/seitentor.hpp"
#include "druck/aufgaben.hpp"
#include "druck/bruecke.hpp"
#include "druck/druckjob.hpp"

namespace quorva::befehle {

namespace {

Antwort verweigert() { return fehlschlag(std::string(plattform::NICHT_ERLAUBT)); }

}  // namespace

void druck_drucken(const Kontext& k, plattform::Aufruf aufruf) {
  const auto antworten = [&aufruf](const Antwort& antwort) { aufruf.antworten(antwort.ok(), antwort_text(antwort)); };
  if (!k.druck) return antworten(verweigert());
  // An argument text the strict reader refuses is a request whose job cannot be read: it passes
  // the caller check, counts like any other and is refused. Checked in WebKitGTK 2.50: a title
  // that the bridge cut inside a surrogate pair arrives as such a text (the half pair stays an
  // unpaired surrogate in the JSON), so the page gets "abgelehnt" instead of a failed call.
  const auto argumente = argumente_lesen(befehlsname(Befehl::druck_drucken), aufruf.argumente);
  auto fenster = druck::druckbruecke_pruefen(k.plattform, *k.druck, *k.huelle, aufruf);
  if (!fenster) return antworten(fehlschlag(fenster.fehler()));

  json::Wert auftrag(nullptr);
  if (argumente && argumente->is_object())
    if (const auto it = argumente->find("auftrag"); it != argumente->end()) auftrag = *it;
  const std::string bezeichnung = druck::auftrag_bezeichnung(auftrag);
  if (!druck::anfrage_annehmen(*k.druck, *fenster, druck::ms_seit_basis(*k.druck)))
    return antworten(druck::druck_abgelehnt(*k.huelle, bezeichnung, "zu_viele"));
  if (!argumente) return antworten(druck::druck_abgelehnt(*k.huelle, bezeichnung, "abgelehnt"));

  auto job = druck::auftrag_pruefen(auftrag);
  if (!job) return antworten(druck::druck_abgelehnt(*k.huelle, bezeichnung, job.fehler()));
  const auto bytes = job->pdf.size();
  auto buchung = std::make_shared<druck::Wartebuchung>(*k.druck, *fenster, bytes);
  auto geprueft = std::make_shared<druck::Druckjob>(std::move(job).wert());
  // The printer is chosen on the blocking pool (the printer list may need the helper); then the
  // job waits in its printer's queue, holding no thread, and answers from the printer's thread.
  auto drucker = blockierend_warten(k, "Druckauftrag", [d = k.druck, h = k.huelle, geprueft] {
    return druck::auftragsdrucker(*d, *h, *geprueft);
  });
  if (!drucker) return antworten(fehlschlag(drucker.fehler()));
  const auto ausfuehren = [d = k.druck, h = k.huelle, buchung, geprueft, gewaehlt = *drucker,
                           an_die_seite = aufruf.antworten] {
    try {
      an_die_seite(true, druck::auftrag_ausfuehren(*d, *h, gewaehlt, std::move(*geprueft), buchung.get()).dump());
    } catch (const std::exception& e) {
      an_die_seite(false, antwort_text(fehlschlag(std::string("Druckauftrag: ") + e.what())));
    }
  };
  if (!*drucker) return ausfuehren();
  // Once the shell ends the queue takes nothing more, and the page gets no answer.
  if (!k.druck->schlangen.einreihen(**drucker, ausfuehren) && !k.druck->endet.load())
    antworten(fehlschlag(std::string("Druckauftrag: kein Thread für den Drucker")));
}

Antwort druck_status(const Kontext& k, const plattform::Aufruf& aufruf) {
  if (!k.druck) return verweigert();
  if (auto fenster = druck::druckbruecke_pruefen(k.plattform, *k.druck, *k.huelle, aufruf); !fenster)
    return fehlschlag(fenster.fehler());
  return blockierend_warten(k, "Druckstatus", [d = k.druck, h = k.huelle] { return druck::druckstatus_aufgabe(*d, *h); });
}

Antwort drucker_lesen(const Kontext& k, const plattform::Aufruf& aufruf) {
  if (auto tor = seite_pruefen(k, aufruf, static_cast<std::uint8_t>(Befehl::drucker_lesen)); !tor)
    return fehlschlag(tor.fehler());
  if (!k.druck || !k.druck->helfer) return verweigert();
  return blockierend_warten(k, "Druckerliste",
                            [d = k.druck, h = k.huelle] { return druck::druckerliste_aufgabe(*d, *h); });
}

Antwort probedruck(const Kontext& k, const plattform::Aufruf& aufruf) {
  const auto name = befehlsname(Befehl::probedruck);
  auto argumente = argumente_lesen(name, aufruf.argumente);
  if (!argumente) return fehlschlag(argumente.fehler());
  auto format = arg_text(*argumente, "format", name);
  if (!format) return fehlschlag(format.fehler());
  auto drucker = arg_text(*argumente, "name", name);
  if (!drucker) return fehlschlag(drucker.fehler());
  if (auto tor = seite_pruefen(k, aufruf, static_cast<std::uint8_t>(Befehl::probedruck)); !tor)
    return fehlschlag(tor.fehler());
  if (!k.druck || !k.druck->helfer) return verweigert();
  // In the printer's queue like a job: it waits there for the jobs before it, not in the pool.
  return in_schlange_warten(*k.druck, *drucker, "Probedruck", [d = k.druck, h = k.huelle, f = *format, n = *drucker] {
    return druck::probedruck_aufgabe(*d, *h, f, n);
  });
}

}  // namespace quorva::befehle
