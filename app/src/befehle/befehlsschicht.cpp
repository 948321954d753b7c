#include "befehle/befehlsschicht.hpp"

#include "befehle/druckbefehle.hpp"
#include "befehle/einstellungsbefehle.hpp"
#include "befehle/leistenbefehle.hpp"
#include "befehle/systembefehle.hpp"
#include "dateien/dateien.hpp"
#include "netz/http.hpp"

namespace quorva::befehle {

Befehlskoerper koerper(Befehl befehl) {
  switch (befehl) {
    case Befehl::info:
      return &info;
    case Befehl::einstellungen_lesen:
      return &einstellungen_lesen;
    case Befehl::einstellungen_speichern:
      return &einstellungen_speichern;
    case Befehl::abbrechen:
      return &abbrechen;
    case Befehl::update_stand:
      return &update_stand;
    case Befehl::update_pruefen:
      return &update_pruefen;
    case Befehl::update_installieren:
      return &update_installieren;
    case Befehl::systeme_lesen:
      return &systeme_lesen;
    case Befehl::waehlen:
      return &waehlen;
    case Befehl::retry:
      return &retry;
    case Befehl::change_server:
      return &change_server;
    case Befehl::hintergrund:
      return &hintergrund;
    case Befehl::druck_status:
      return &druck_status;
    case Befehl::drucker_lesen:
      return &drucker_lesen;
    case Befehl::probedruck:
      return &probedruck;
    case Befehl::tabs_zustand:
      return &tabs_zustand;
    case Befehl::tab_aktivieren:
      return &tab_aktivieren;
    case Befehl::tab_schliessen:
      return &tab_schliessen;
    case Befehl::tab_neu:
      return &tab_neu;
    case Befehl::fenster:
      return &fenster_aktion;
    case Befehl::tab_verschieben:
      return &tab_verschieben;
    case Befehl::tab_loesen:
      return &tab_loesen;
    default:
      return nullptr;
  }
}

Spaetkoerper spaetkoerper(Befehl befehl) { return befehl == Befehl::druck_drucken ? &druck_drucken : nullptr; }

std::string antwort_text(const Antwort& antwort) {
  if (antwort) return antwort->dump();
  return dateien::json_text(antwort.fehler());
}

Befehlsschicht::Befehlsschicht(Kontext kontext) : kontext_(std::make_shared<const Kontext>(std::move(kontext))) {}

Befehlsschicht::~Befehlsschicht() = default;

std::shared_ptr<Befehlsschicht> Befehlsschicht::einrichten(plattform::Plattform& plattform,
                                                           std::shared_ptr<huelle::Huelle> huelle,
                                                           std::shared_ptr<Fensteraufgaben> fenster,
                                                           hintergrund::HttpGetBegrenzt http_get,
                                                           std::shared_ptr<huelle::Druck> druck,
                                                           std::shared_ptr<Leistenaufgaben> leiste,
                                                           std::shared_ptr<update::UpdateDienst> update) {
  if (!http_get) http_get = netz::http_get_begrenzt;
  auto schicht = std::make_shared<Befehlsschicht>(Kontext{plattform, std::move(huelle), std::move(fenster),
                                                          std::move(http_get), std::move(druck), std::move(leiste),
                                                          std::move(update)});
  plattform.befehle_setzen([schwach = std::weak_ptr<Befehlsschicht>(schicht)](plattform::Aufruf aufruf) {
    const auto s = schwach.lock();
    return s && s->befehl_verteilen(std::move(aufruf));
  });
  return schicht;
}

bool Befehlsschicht::befehl_verteilen(plattform::Aufruf aufruf) {
  const auto befehl = befehl_finden(aufruf.befehl);
  if (!befehl) return false;
  const auto body = koerper(*befehl);
  const auto spaet = spaetkoerper(*befehl);
  if (!body && !spaet) return false;
  auto antworten = aufruf.antworten;
  // The calls come here in the order their pages made them; the tasks run in any order. So a
  // print request takes its place in its window's order of jobs now, before its task starts.
  // (Shared: the pool's tasks are copyable.)
  auto platz = std::make_shared<huelle::Druckerschlangen::Platz>();
  if (spaet && kontext_->druck) *platz = kontext_->druck->schlangen.platz_nehmen(aufruf.fenster);
  const bool gestartet = pool_.starten([k = kontext_, body, spaet, aufruf = std::move(aufruf), platz]() mutable {
    if (spaet) return spaet(*k, std::move(aufruf), std::move(*platz));
    const auto antwort = body(*k, aufruf);
    aufruf.antworten(antwort.ok(), antwort_text(antwort));
  });
  if (!gestartet) antworten(false, dateien::json_text("die Shell wird beendet"));
  return true;
}

}  // namespace quorva::befehle
