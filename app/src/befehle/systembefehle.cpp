/*
 * Answers five commands of the local pages: facts about the program, the configured systems, and
 * the loading of a system, of a failed address or of the settings. Each command passes
 * seite_pruefen with its own code and ends there with the gate's error when the caller is refused.
 * Those that change a window just work out the target here, hand the work to Fensteraufgaben
 * through im_hauptthread and answer null. They share the shell state in k.huelle.
 */
#include "befehle/systembefehle.hpp"

#include <variant>

#include "befehle/argumente.hpp"
#include "befehle/seitentor.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "regeln/regeln.hpp"

namespace quorva::befehle {

namespace {

// Holds a value in both cases: a missing text becomes JSON null, not an empty optional, so the
// callers dereference the result unchecked.
std::optional<json::Wert> text_oder_null(const std::optional<std::string>& text) {
  return text ? json::Wert(*text) : json::Wert(nullptr);
}

Antwort verweigert() { return fehlschlag(std::string(plattform::NICHT_ERLAUBT)); }

}  // namespace

Antwort info(const Kontext& k, const plattform::Aufruf& aufruf) {
  if (auto tor = seite_pruefen(k, aufruf, 0); !tor) return fehlschlag(tor.fehler());
  json::Wert antwort = json::Wert::object();
  antwort["version"] = k.huelle->version;
  antwort["variant"] = huelle::variante_gross();
  antwort["engine"] = k.huelle->engine;
  return antwort;
}

Antwort systeme_lesen(const Kontext& k, const plattform::Aufruf& aufruf) {
  if (auto tor = seite_pruefen(k, aufruf, 4); !tor) return fehlschlag(tor.fehler());
  const auto [server, testserver, anbieten] = huelle::server_paar(*k.huelle);
  (void)anbieten;
  json::Wert antwort = json::Wert::object();
  antwort["produktiv"] = *text_oder_null(server);
  antwort["test"] = *text_oder_null(testserver);
  return antwort;
}

Antwort waehlen(const Kontext& k, const plattform::Aufruf& aufruf) {
  const auto name = befehlsname(Befehl::waehlen);
  // Read before the gate, so a malformed call gets an argument error and no log line, even from a
  // page the gate would refuse.
  auto argumente = argumente_lesen(name, aufruf.argumente);
  if (!argumente) return fehlschlag(argumente.fehler());
  auto system = arg_text(*argumente, "system", name);
  if (!system) return fehlschlag(system.fehler());
  if (auto tor = seite_pruefen(k, aufruf, 5); !tor) return fehlschlag(tor.fehler());

  const auto [server, testserver, anbieten] = huelle::server_paar(*k.huelle);
  std::optional<std::pair<std::string, bool>> ziel;
  if (*system == "produktiv" && server) ziel = {{*server, false}};
  // Needs the production address too: with a test address on offer but no server, ziel stays empty
  // and the call is refused.
  if (*system == "test" && anbieten && testserver && server) ziel = {{*testserver, true}};
  if (!ziel) {
    huelle::protokoll(*k.huelle, "gesperrt", "waehlen");
    return verweigert();
  }
  im_hauptthread(k, [tab = aufruf.webview, ziel = *ziel](Fensteraufgaben& f) {
    f.system_vorladen(tab, ziel.first, ziel.second);
  });
  return json::Wert(nullptr);
}

std::optional<url::Url> retry_ziel(const std::string& systemadresse, const std::optional<url::Url>& fehlgeschlagen) {
  // A failed /a/b?c=d on the system's origin comes back whole; an address on another host gives
  // way to the system's root.
  if (fehlgeschlagen && regeln::ursprung_gleich(*fehlgeschlagen, systemadresse)) return fehlgeschlagen;
  return url::parsen(systemadresse + "/");
}

Antwort retry(const Kontext& k, const plattform::Aufruf& aufruf) {
  if (auto tor = seite_pruefen(k, aufruf, 6); !tor) return fehlschlag(tor.fehler());
  const auto& tab = aufruf.webview;
  const auto system = huelle::server_fuer_label(*k.huelle, tab);
  if (!system) {
    im_hauptthread(k, [tab](Fensteraufgaben& f) { f.startseite_zeigen(tab); });
    return json::Wert(nullptr);
  }
  std::optional<url::Url> fehlgeschlagen;
  {
    // The lock covers just the copy of the address. The entry stays, so a second retry finds it
    // again.
    auto z = k.huelle->zustand_sperren();
    if (const auto it = z->ladefehler.find(tab); it != z->ladefehler.end()) fehlgeschlagen = it->second;
  }
  const auto ziel = retry_ziel(*system, fehlgeschlagen);
  if (!ziel) return fehlschlag("ungültige Adresse: " + *system + "/");
  im_hauptthread(k, [tab, ziel = *ziel](Fensteraufgaben& f) { f.tab_laden(tab, ziel); });
  return json::Wert(nullptr);
}

Antwort change_server(const Kontext& k, const plattform::Aufruf& aufruf) {
  auto tor = seite_pruefen(k, aufruf, 7);
  if (!tor) return fehlschlag(tor.fehler());
  // Stands when the owner is neither a tab nor a tab bar.
  std::string fenster(huelle::EINSTELLUNGEN_LABEL);
  if (const auto* t = std::get_if<huelle::TabZuordnung>(&tor.wert())) fenster = t->fenster;
  if (const auto* l = std::get_if<huelle::LeisteZuordnung>(&tor.wert())) fenster = l->fenster;
  im_hauptthread(k, [fenster](Fensteraufgaben& f) { f.einstellungen_oeffnen(fenster, std::nullopt); });
  return json::Wert(nullptr);
}

}  // namespace quorva::befehle
