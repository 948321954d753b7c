#include "befehle/druckbefehle.hpp"

#include <exception>
#include <memory>

#include "befehle/argumente.hpp"
#include "befehle/blockierend.hpp"
#include "befehle/seitentor.hpp"
#include "druck/aufgaben.hpp"
#include "druck/bruecke.hpp"
#include "druck/druckjob.hpp"
#include "plattform/speicher.hpp"

namespace quorva::befehle {

namespace {

Antwort verweigert() { return fehlschlag(std::string(plattform::NICHT_ERLAUBT)); }

// A request of this many bytes or more hands its memory back to the system once it is read.
constexpr std::uint64_t GROSSE_NACHRICHT = 1024 * 1024;

}  // namespace

void druck_drucken(const Kontext& k, plattform::Aufruf aufruf, huelle::Druckerschlangen::Platz platz) {
  const auto antworten = [&aufruf](const Antwort& antwort) { aufruf.antworten(antwort.ok(), antwort_text(antwort)); };
  if (!k.druck) return antworten(verweigert());
  auto fenster = druck::druckbruecke_pruefen(k.plattform, *k.druck, *k.huelle, aufruf);
  if (!fenster) return antworten(fehlschlag(fenster.fehler()));

  // What a job holds until it is answered, booked as the request is accepted: its PDF until it is
  // on disk, and the call's message, which the platform keeps until the call is answered (the
  // argument text; in the Linux bridge a WebKitUserMessage, whose parameters the text is read
  // from). Both are bounded by the message's size, so the request is let in or refused before its
  // text is read: a refused one is never parsed whole (anfrage_bezeichnung), and the accepted one
  // is read without a copy of its PDF's text (anfrage_lesen). Measured on WebKitGTK 2.50 (print
  // bridge GUI test, nine 50 MiB requests, printer hung): with one job in the helper and two
  // waiting the shell stayed 350 to 460 MB above idle, about what three messages of 70 MB and two
  // PDFs of 50 MiB hold, so a received message keeps its parameters until it is answered, the
  // printing job's too.
  const std::uint64_t nachricht = aufruf.argumente.size();
  auto buchung = std::make_shared<druck::Wartebuchung>();
  auto geprueft = [&]() -> Ergebnis<druck::Druckjob, json::Wert> {
    if (!druck::anfrage_annehmen(*k.druck, *fenster, druck::ms_seit_basis(*k.druck), buchung.get(),
                                 nachricht + druck::pdf_hoechstens(nachricht))) {
      const auto bezeichnung = druck::anfrage_bezeichnung(aufruf.argumente);
      aufruf.argumente.loslassen();
      return fehlschlag(druck::druck_abgelehnt(*k.huelle, bezeichnung, "zu_viele"));
    }
    // A request whose job cannot be read passes the caller check, counts like any other and is
    // refused.
    auto anfrage = druck::anfrage_lesen(aufruf.argumente);
    aufruf.argumente.loslassen();
    if (!anfrage.job) return fehlschlag(druck::druck_abgelehnt(*k.huelle, anfrage.bezeichnung, anfrage.job.fehler()));
    return std::move(anfrage.job).wert();
  }();
  // Reading a large request leaves tens of megabytes free in the allocator's arenas (the
  // reader's growing buffers, one arena per command thread), which glibc keeps from the system
  // until it is asked; measured with nine 50 MiB requests (print bridge GUI test): without this,
  // the shell stayed about 230 MB above what the waiting jobs held.
  if (nachricht >= GROSSE_NACHRICHT) plattform::freien_speicher_zurueckgeben();
  if (!geprueft) return antworten(geprueft.fehler());
  auto job = std::make_shared<druck::Druckjob>(std::move(geprueft).wert());
  // The printer is chosen on the blocking pool (the printer list may need the helper); then the
  // job waits in its printer's queue, holding no thread, and answers from the printer's thread.
  // The choices of a window's jobs end in any order: each job joins its queue in its place's turn.
  auto drucker = blockierend_warten(k, "Druckauftrag", [d = k.druck, h = k.huelle, job] {
    return druck::auftragsdrucker(*d, *h, *job);
  });
  if (!drucker) return antworten(fehlschlag(drucker.fehler()));
  const auto ausfuehren = [d = k.druck, h = k.huelle, buchung, job, gewaehlt = *drucker,
                           an_die_seite = aufruf.antworten] {
    try {
      an_die_seite(true, druck::auftrag_ausfuehren(*d, *h, gewaehlt, std::move(*job), buchung.get()).dump());
    } catch (const std::exception& e) {
      an_die_seite(false, antwort_text(fehlschlag(std::string("Druckauftrag: ") + e.what())));
    }
  };
  if (!*drucker) {
    platz.aufgeben();
    return ausfuehren();
  }
  // Once the shell ends the queue takes nothing more, and the page gets no answer.
  const auto verworfen = [h = k.huelle, job, gewaehlt = **drucker, an_die_seite = aufruf.antworten](std::string_view grund) {
    druck::auftrag_verworfen(*h, *job, gewaehlt, grund);
    if (grund != huelle::VERWORFEN_ENDE)
      an_die_seite(false, antwort_text(fehlschlag(std::string("Druckauftrag: kein Thread für den Drucker"))));
  };
  k.druck->schlangen.einreihen(std::move(platz), **drucker, {ausfuehren, verworfen});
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
