#include "befehle/seitentor.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <variant>

#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "lokal/lokal.hpp"
#include "regeln/regeln.hpp"

namespace quorva::befehle {

namespace {

bool enthaelt(std::initializer_list<std::uint8_t> codes, std::uint8_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The codes a page allows; the settings page only some of them in its first-start form.
bool code_erlaubt(lokal::LokaleSeite seite, bool ersteinrichtung, std::uint8_t code) {
  switch (seite) {
    case lokal::LokaleSeite::tabs:
      return enthaelt({8, 9, 10, 11, 12, 13, 14}, code);
    case lokal::LokaleSeite::fehler:
      return enthaelt({0, 6, 7}, code);
    case lokal::LokaleSeite::auswahl:
      return enthaelt({0, 4, 5, 17}, code);
    case lokal::LokaleSeite::einstellungen:
      return enthaelt({0, 1, 2}, code) || (!ersteinrichtung && enthaelt({3, 15, 16, 18, 19, 20}, code));
  }
  return false;
}

// The kind of webview the owner is and the window it belongs to.
std::pair<lokal::Seitenart, std::string> art_und_fenster(const huelle::WebviewZuordnung& besitzer) {
  if (const auto* t = std::get_if<huelle::TabZuordnung>(&besitzer)) return {lokal::Seitenart::tab, t->fenster};
  if (const auto* l = std::get_if<huelle::LeisteZuordnung>(&besitzer)) return {lokal::Seitenart::leiste, l->fenster};
  return {lokal::Seitenart::einstellungsfenster, std::string(huelle::EINSTELLUNGEN_LABEL)};
}

}  // namespace

bool seite_erlaubt(const std::optional<url::Url>& adresse, const std::optional<huelle::WebviewZuordnung>& besitzer,
                   const std::optional<std::string>& fenster, std::uint8_t code) {
  if (!adresse || !besitzer || !fenster) return false;
  const auto [art, eigenes_fenster] = art_und_fenster(*besitzer);
  if (*fenster != eigenes_fenster) return false;
  if (!lokal::lokale_seite_art(*adresse, art)) return false;
  const auto seite = lokal::lokale_seite(*adresse);
  return seite && code_erlaubt(*seite, lokal::ist_ersteinrichtung(*adresse), code);
}

std::string sperrtext(const std::optional<url::Url>& adresse) {
  if (!adresse) return "bruecke (ungültige Adresse)";
  // The local pages' own scheme is reduced like http and https, to its origin and path, so the
  // line names the page that called.
  if (lokal::ursprung_text(*adresse) == lokal::LOKALER_URSPRUNG)
    return "bruecke " + std::string(lokal::LOKALER_URSPRUNG) + adresse->pfad();
  return "bruecke " + regeln::adresse_fuer_protokoll(*adresse);
}

Ergebnis<huelle::WebviewZuordnung, std::string> seite_pruefen(const Kontext& k, const plattform::Aufruf& aufruf,
                                                               std::uint8_t code) {
  const auto adresse = url::parsen(aufruf.adresse);
  const auto besitzer = huelle::zuordnung_lesen(*k.huelle, aufruf.webview);
  // Asked now, not taken from the call: a tab may have moved to another window meanwhile, and
  // its owner record is read now too.
  auto& p = k.plattform;
  const auto gefragt = plattform::fragen(p, [&p, label = aufruf.webview] { return p.fenster_der_webview(label); });
  const std::optional<std::string> fenster = gefragt ? *gefragt : std::nullopt;
  if (seite_erlaubt(adresse, besitzer, fenster, code)) return *besitzer;
  huelle::protokoll(*k.huelle, "gesperrt", sperrtext(adresse));
  return fehlschlag(std::string(plattform::NICHT_ERLAUBT));
}

Ergebnis<std::string, std::string> fenster_des_aufrufers(const Ergebnis<huelle::WebviewZuordnung, std::string>& tor) {
  if (!tor) return fehlschlag(tor.fehler());
  if (const auto* l = std::get_if<huelle::LeisteZuordnung>(&tor.wert())) return l->fenster;
  return fehlschlag(std::string(plattform::NICHT_ERLAUBT));
}

}  // namespace quorva::befehle
