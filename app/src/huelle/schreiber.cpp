#include "huelle/schreiber.hpp"

#include <algorithm>

#include "dateien/dateien.hpp"
#include "huelle/protokoll.hpp"
#include "systeme/systeme.hpp"

namespace quorva::huelle {

einstellungen::Einstellungen einstellungen_aus_zustand(const Hauptzustand& z) {
  einstellungen::Einstellungen e;
  e.server = z.server;
  e.testserver = z.testserver;
  e.testAnbieten = z.test_anbieten;
  e.fenster = z.fensterplatz;
  e.angemeldetBleiben = z.angemeldet_bleiben;
  e.drucker = z.drucker;
  return e;
}

EAErgebnis<void> einstellungen_speichern(Huelle& huelle) {
  std::string text;
  std::uint64_t stand = 0;
  {
    auto z = huelle.zustand_sperren();
    text = einstellungen::einstellungen_json(einstellungen_aus_zustand(*z));
    stand = ++z->einstellungen_stand;
  }
  EAErgebnis<void> ergebnis{};
  {
    std::lock_guard sperre(huelle.einstellungen_m_);
    if (stand <= huelle.einstellungen_versucht_) {
      // A newer copy, which holds this save's values too, has been written or tried already.
      return huelle.einstellungen_letztes_;
    }
    ergebnis = dateien::atomar_schreiben(
        huelle.datenordner / std::string(einstellungen::EINSTELLUNGEN_DATEI), text);
    huelle.einstellungen_versucht_ = stand;
    huelle.einstellungen_letztes_ = ergebnis;
  }
  if (!ergebnis) protokoll(huelle, "fehler", "einstellungen " + ergebnis.fehler().text);
  return ergebnis;
}

Anmeldungstext anmeldung_text(Hauptzustand& z) {
  return {anmeldung::anmeldung_json(z.anmeldung), ++z.anmeldung_stand};
}

void anmeldung_schreiben(Huelle& huelle, const Anmeldungstext& text) {
  EAErgebnis<void> ergebnis{};
  {
    auto datei = huelle.dateisperre();
    if (text.stand != 0 && text.stand <= datei->anmeldung_geschrieben) return;
    ergebnis = dateien::atomar_schreiben(
        huelle.datenordner / std::string(anmeldung::ANMELDUNG_DATEI), text.text);
    if (ergebnis) datei->anmeldung_geschrieben = std::max(datei->anmeldung_geschrieben, text.stand);
  }
  if (!ergebnis) protokoll(huelle, "fehler", "anmeldung " + ergebnis.fehler().text);
}

bool email_eintragen(Huelle& huelle, const std::string& system, std::string_view email) {
  Anmeldungstext text;
  {
    auto z = huelle.zustand_sperren();
    if (!anmeldung::email_einfuegen(z->anmeldung, system, email)) return false;
    text = anmeldung_text(*z);
  }
  anmeldung_schreiben(huelle, text);
  return true;
}

void thema_merken(Huelle& huelle, const std::string& system, anmeldung::Thema thema) {
  Anmeldungstext text;
  {
    auto z = huelle.zustand_sperren();
    const auto [it, neu] = z->anmeldung.themen.try_emplace(system, thema);
    if (!neu) {
      if (it->second == thema) return;
      it->second = thema;
    }
    text = anmeldung_text(*z);
  }
  anmeldung_schreiben(huelle, text);
}

bool anmeldung_bereinigen(Huelle& huelle) {
  Anmeldungstext text;
  {
    auto z = huelle.zustand_sperren();
    const auto konfiguriert = systeme::server_liste({z->server, z->testserver, z->test_anbieten});
    const auto fremd = [&](const std::string& system) {
      return std::find(konfiguriert.begin(), konfiguriert.end(), system) == konfiguriert.end();
    };
    const auto vorher = z->anmeldung.emails.size() + z->anmeldung.themen.size();
    std::erase_if(z->anmeldung.emails, [&](const auto& e) { return fremd(e.first); });
    std::erase_if(z->anmeldung.themen, [&](const auto& e) { return fremd(e.first); });
    if (z->anmeldung.emails.size() + z->anmeldung.themen.size() == vorher) return false;
    text = anmeldung_text(*z);
  }
  anmeldung_schreiben(huelle, text);
  return true;
}

}  // namespace quorva::huelle
