#include "huelle/protokoll.hpp"

#include <thread>

#include "dateien/dateien.hpp"
#include "huelle/startzeit.hpp"
#include "installation/user_agent.hpp"
#include "zeit/ortszeit.hpp"

namespace quorva::huelle {

void protokoll(Huelle& huelle, std::string_view kategorie, std::string_view nachricht) {
  // Time and line are made before the lock, so it covers only the append.
  const std::string zeile = dateien::protokollzeile(zeit::ortszeit_text(), kategorie, nachricht);
  const auto pfad = huelle.datenordner / PROTOKOLL_DATEI;
  auto sperre = huelle.dateisperre();
  (void)dateien::protokoll_anhaengen(pfad, zeile);
}

std::string variante_gross() { return installation::variante_gross(); }

Startmessung startmessung_erstellen(const std::optional<std::string>& server,
                                    const std::optional<std::string>& testserver, bool test_anbieten) {
  startmoment_festlegen();
  Startmessung s;
  std::optional<std::string> zeit;
  if (const auto erstellt = prozess_erstellzeit()) zeit = zeit::startzeit_text(*erstellt);
  s.zeit = zeit ? std::move(*zeit) : zeit::ortszeit_text();
  s.server = server;
  if (server) {
    s.wahl_erwartet = test_anbieten && testserver.has_value();
    s.seite_erwartet = !s.wahl_erwartet;
  }
  return s;
}

std::string startprotokoll_zeile(const Startmessung& start, std::string_view variante,
                                 std::string_view version, std::string_view engine) {
  using dateien::json_text;
  std::string zeile = "{\"zeit\":" + json_text(start.zeit);
  zeile += ",\"variante\":" + json_text(variante);
  zeile += ",\"version\":" + json_text(version);
  zeile += ",\"engine\":" + json_text(engine);
  zeile += ",\"server\":" + (start.server ? json_text(*start.server) : std::string("null"));
  zeile += ",\"fenster_ms\":" + dateien::json_zahl_oder_null(start.fenster_ms);
  zeile += ",\"seite_ms\":" + dateien::json_zahl_oder_null(start.seite_ms);
  zeile += "}";
  return zeile;
}

void startprotokoll_schreiben(Huelle& huelle) {
  std::string zeile;
  {
    auto z = huelle.zustand_sperren();
    if (z->start.geschrieben) return;
    z->start.geschrieben = true;
    zeile = startprotokoll_zeile(z->start, variante_gross(), huelle.version, huelle.engine);
  }
  const auto pfad = huelle.datenordner / STARTPROTOKOLL_DATEI;
  auto sperre = huelle.dateisperre();
  (void)dateien::protokoll_anhaengen(pfad, zeile);
}

void hauptfenster_gezeigt(Huelle& huelle) {
  bool sofort = false;
  {
    auto z = huelle.zustand_sperren();
    z->start.fenster_ms = ms_seit_start();
    sofort = !z->start.seite_erwartet && !z->start.wahl_erwartet;
  }
  if (sofort) startprotokoll_schreiben(huelle);
}

void seite_geladen(Huelle& huelle) {
  {
    auto z = huelle.zustand_sperren();
    if (!z->start.seite_erwartet || z->start.seite_ms || z->start.geschrieben) return;
    z->start.seite_ms = ms_seit_start();
  }
  startprotokoll_schreiben(huelle);
}

void system_gewaehlt(Huelle& huelle, const std::string& adresse) {
  {
    auto z = huelle.zustand_sperren();
    if (!z->start.wahl_erwartet || z->start.geschrieben) return;
    z->start.server = adresse;
  }
  startprotokoll_schreiben(huelle);
}

void startprotokoll_spaetestens(std::shared_ptr<Huelle> huelle, std::chrono::milliseconds warten) {
  std::this_thread::sleep_for(warten);
  if (huelle) startprotokoll_schreiben(*huelle);
}

}  // namespace quorva::huelle
