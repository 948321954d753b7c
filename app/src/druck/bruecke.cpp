#include "druck/bruecke.hpp"

#include <variant>

#include "seiten.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "json/json_streng.hpp"
#include "regeln/regeln.hpp"

namespace quorva::druck {

namespace {

bool http_oder_https(const url::Url& u) { return u.schema() == "http" || u.schema() == "https"; }

bool host_zeichen(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

std::optional<std::string> druckbruecke_skript(const huelle::Druck& druck) {
  if (!druck.helfer) return std::nullopt;
  // One of the embedded page files, as the window-frame script is, with the shell's own host
  // names filled in.
  for (const auto& datei : eingebettet::seiten()) {
    if (datei.pfad != "skripte/druckbruecke.js") continue;
    std::string text(datei.daten);
    const std::string_view platzhalter = "__QUORVA_INTERNE_HOSTS__";
    const auto pos = text.find(platzhalter);
    if (pos == std::string::npos) return std::nullopt;
    json::Wert hosts = json::Wert::array();
    for (std::string_view host : regeln::INTERNE_HOSTS) hosts.push_back(std::string(host));
    text.replace(pos, platzhalter.size(), hosts.dump());
    return text;
  }
  return std::nullopt;
}

std::optional<std::string> freigabe_muster(std::string_view adresse) {
  const auto u = url::parsen(adresse);
  if (!u || !http_oder_https(*u) || u->ursprung() != adresse) return std::nullopt;
  const auto& host = u->host();
  if (!host || host->empty() || host->front() == '[') return std::nullopt;
  for (char c : *host)
    if (!host_zeichen(c)) return std::nullopt;
  std::string muster = u->schema() + "://" + *host;
  if (const auto port = u->port()) muster += ":" + std::to_string(*port);
  return muster + "/*";
}

void rechte_fuer_server(plattform::Plattform& plattform, huelle::Druck& druck, huelle::Huelle& huelle,
                        const std::optional<std::string>& produktiv, const std::optional<std::string>& test) {
  if (!druck.helfer) return;
  for (const auto* adresse : {&produktiv, &test}) {
    if (!*adresse) continue;
    const auto muster = freigabe_muster(**adresse);
    if (!muster) {
      huelle::protokoll(huelle, "druck", "keine-freigabe " + **adresse);
      continue;
    }
    std::size_t n = 0;
    {
      auto d = druck.druck_sperren();
      if (!d->freigaben.insert(*muster).second) continue;
      n = d->freigaben.size();
    }
    konfiguration::Faehigkeit f;
    f.kennung = "druck-" + std::to_string(n);
    f.webviews = {"tab-*"};
    f.fern = {*muster};
    f.erlaubnisse = {"allow-quorva-druck-status", "allow-quorva-druck-drucken"};
    // The outcome is neither logged nor reported: the shell's own check refuses every caller
    // whose grant is missing anyway.
    (void)plattform.faehigkeit_hinzufuegen(f);
  }
}

std::optional<std::string> druckbruecke_fenster(bool helfer, const std::optional<huelle::WebviewZuordnung>& besitzer,
                                                const std::optional<std::string>& fenster_jetzt,
                                                const std::optional<url::Url>& adresse,
                                                const std::optional<std::string>& system) {
  if (!helfer || !besitzer || !fenster_jetzt || !adresse || !system) return std::nullopt;
  const auto* tab = std::get_if<huelle::TabZuordnung>(&*besitzer);
  if (!tab || tab->fenster != *fenster_jetzt) return std::nullopt;
  if (!http_oder_https(*adresse) || !regeln::ursprung_gleich(*adresse, *system)) return std::nullopt;
  return tab->fenster;
}

Ergebnis<std::string, std::string> druckbruecke_pruefen(plattform::Plattform& plattform, huelle::Druck& druck,
                                                        huelle::Huelle& huelle, const plattform::Aufruf& aufruf) {
  const auto adresse = url::parsen(aufruf.adresse);
  const auto besitzer = huelle::zuordnung_lesen(huelle, aufruf.webview);
  const auto gefragt =
      plattform::fragen(plattform, [&plattform, label = aufruf.webview] { return plattform.fenster_der_webview(label); });
  const std::optional<std::string> fenster = gefragt ? *gefragt : std::nullopt;
  const auto [server, testserver, anbieten] = huelle::server_paar(huelle);
  (void)anbieten;
  const auto system = huelle::ist_testsystem(huelle, aufruf.webview) ? testserver : server;
  if (auto label = druckbruecke_fenster(druck.helfer.has_value(), besitzer, fenster, adresse, system)) return *label;
  huelle::protokoll(huelle, "gesperrt",
                    adresse ? "druck " + regeln::adresse_fuer_protokoll(*adresse) : "druck (ungültige Adresse)");
  return fehlschlag(std::string(plattform::NICHT_ERLAUBT));
}

}  // namespace quorva::druck
