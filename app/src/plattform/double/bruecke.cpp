// The double's IPC bridge: a page's call passes the access table, then the command handler.
#include "dateien/dateien.hpp"
#include "plattform/double.hpp"

namespace quorva::plattform {

void PlattformDouble::befehle_setzen(Befehlshandler handler) { befehle_ = std::move(handler); }

PErgebnis<void> PlattformDouble::faehigkeit_hinzufuegen(const konfiguration::Faehigkeit& faehigkeit) {
  notieren("faehigkeit_hinzufuegen " + faehigkeit.kennung);
  if (scheitert("faehigkeit_hinzufuegen")) return fehlschlag(Fehler{"faehigkeit_hinzufuegen fehlgeschlagen"});
  if (!zugriff_) return fehlschlag(Fehler{"keine Zugriffstabelle"});
  auto ergebnis = zugriff_->faehigkeit_hinzufuegen(faehigkeit);
  if (!ergebnis) return fehlschlag(Fehler{ergebnis.fehler()});
  return {};
}

std::shared_ptr<std::optional<PlattformDouble::Antwort>> PlattformDouble::seite_ruft(
    const std::string& webview_label, const std::string& befehl, const std::string& argumente,
    const std::string& adresse) {
  auto antwort = std::make_shared<std::optional<Antwort>>();
  const auto fenster_label = fenster_der_webview(webview_label).value_or("");
  const bool zugelassen = zugriff_ && zugriff_->zulassen(befehl, webview_label, fenster_label, adresse);
  auto mutex = std::make_shared<std::mutex>();
  auto antworten = [antwort, mutex](bool ok, std::string json) {
    std::lock_guard lock(*mutex);
    if (!*antwort) *antwort = Antwort{ok, std::move(json)};
  };
  if (!zugelassen || !befehle_) {
    antworten(false, dateien::json_text(verweigert_text(befehl)));
    return antwort;
  }
  Aufruf aufruf{befehl, argumente, webview_label, fenster_label, adresse, antworten};
  if (!befehle_(std::move(aufruf))) antworten(false, "\"unbekannter Befehl\"");
  return antwort;
}

}  // namespace quorva::plattform
