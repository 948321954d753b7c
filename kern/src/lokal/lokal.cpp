/*
 * Builds the addresses of the built-in pages and sorts incoming URLs back to them. Recognition
 * runs in layers: the origin and path decide which page a URL names, and the query then tells the
 * two uses of the settings page apart. The checks for webview kinds and for start pages both rest
 * on these two answers, so a change to either one affects them all.
 */
#include "lokal/lokal.hpp"

#include <cstdio>
#include <cstdlib>

#include "regeln/regeln.hpp"

namespace quorva::lokal {

// Ties two separately defined constants together at compile time: "quorva", then "://", then
// "lokal" must make up the whole origin. If one were changed alone, the build stops here.
static_assert(LOKALER_URSPRUNG.substr(0, regeln::LOKALES_SCHEMA.size()) == regeln::LOKALES_SCHEMA &&
                  LOKALER_URSPRUNG.substr(regeln::LOKALES_SCHEMA.size(), 3) == "://" &&
                  LOKALER_URSPRUNG.substr(regeln::LOKALES_SCHEMA.size() + 3) == regeln::LOKALER_HOST,
              "the local page origin is the local scheme and host");

namespace {

// Recognition walks this list, so a new page must be added here as well as in seitenname;
// otherwise its address can be built but is not recognised.
constexpr LokaleSeite ALLE[] = {LokaleSeite::tabs, LokaleSeite::fehler, LokaleSeite::auswahl,
                                LokaleSeite::einstellungen};

// Called when an address made from built-in constants does not parse. No input can repair that, so
// the process ends.
[[noreturn]] void feste_adresse() {
  std::fputs("feste Adresse\n", stderr);
  std::abort();
}

}  // namespace

std::string_view seitenname(LokaleSeite seite) {
  switch (seite) {
    case LokaleSeite::tabs: return "tabs.html";
    case LokaleSeite::fehler: return "fehler.html";
    case LokaleSeite::auswahl: return "auswahl.html";
    case LokaleSeite::einstellungen: return "einstellungen.html";
  }
  return "tabs.html";
}

url::Url seite_url(LokaleSeite seite, const std::vector<Paar>& paare) {
  const auto ursprung = url::parsen(LOKALER_URSPRUNG);
  if (!ursprung) feste_adresse();
  std::vector<Paar> mit_wert;
  for (const auto& paar : paare) {
    if (!paar.second.empty()) mit_wert.push_back(paar);
  }
  std::string relativ(seitenname(seite));
  if (!mit_wert.empty()) relativ += "?" + url::form_kodieren(mit_wert);
  auto adresse = url::parsen(relativ, &*ursprung);
  if (!adresse) feste_adresse();
  return std::move(*adresse);
}

std::string ursprung_text(const url::Url& url) {
  if (!url.host()) return "null";
  std::string text = url.schema() + "://" + *url.host();
  if (url.port()) text += ":" + std::to_string(*url.port());
  return text;
}

std::optional<LokaleSeite> lokale_seite(const url::Url& url) {
  if (ursprung_text(url) != LOKALER_URSPRUNG) return std::nullopt;
  const std::string& pfad = url.pfad();
  for (LokaleSeite seite : ALLE) {
    const std::string_view name = seitenname(seite);
    // The size check comes first, so pfad[0] is read only when the path holds the slash and the
    // name. Case and extra segments count: "/Tabs.html" and "/a/tabs.html" name no page.
    if (pfad.size() == name.size() + 1 && pfad[0] == '/' && std::string_view(pfad).substr(1) == name) return seite;
  }
  return std::nullopt;
}

std::vector<Paar> abfrage_paare(const url::Url& url) {
  if (!url.query()) return {};
  return url::form_dekodieren(*url.query());
}

bool ist_ersteinrichtung(const url::Url& url) {
  for (const auto& [name, wert] : abfrage_paare(url)) {
    if (name == ERSTEINRICHTUNG_NAME && wert == ERSTEINRICHTUNG_WERT) return true;
  }
  return false;
}

// Each page fits exactly one kind. The settings page is the one whose place depends on the query:
// with modus=erst it belongs in a tab, without it in the settings window.
bool lokale_seite_art(const url::Url& url, Seitenart art) {
  const auto seite = lokale_seite(url);
  if (!seite) return false;
  switch (art) {
    case Seitenart::tab:
      return *seite == LokaleSeite::auswahl || *seite == LokaleSeite::fehler ||
             (*seite == LokaleSeite::einstellungen && ist_ersteinrichtung(url));
    case Seitenart::leiste:
      return *seite == LokaleSeite::tabs;
    case Seitenart::einstellungsfenster:
      return *seite == LokaleSeite::einstellungen && !ist_ersteinrichtung(url);
  }
  return false;
}

bool ist_startseite(const url::Url& url) {
  const auto seite = lokale_seite(url);
  if (!seite) return false;
  // The error page is also allowed in a tab but is no start page, so this is narrower than the tab
  // case above.
  return *seite == LokaleSeite::auswahl || (*seite == LokaleSeite::einstellungen && ist_ersteinrichtung(url));
}

bool paare_gleich(const std::vector<Paar>& a, const std::vector<Paar>& b, std::size_t anzahl) {
  // A list that is too short gives false instead of a read past its end. Pairs beyond anzahl are
  // ignored, and with anzahl 0 the result is true.
  if (a.size() < anzahl || b.size() < anzahl) return false;
  for (std::size_t i = 0; i < anzahl; ++i) {
    if (a[i].first != b[i].first || a[i].second != b[i].second) return false;
  }
  return true;
}

}  // namespace quorva::lokal
