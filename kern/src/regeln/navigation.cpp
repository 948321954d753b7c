// Navigation classes, the shell's own addresses, targets of new tabs and logged addresses.

#include "regeln/regeln.hpp"

namespace quorva::regeln {

namespace {

bool ist_http(const url::Url& url) { return url.schema() == "http" || url.schema() == "https"; }

// The view points into the string held by systeme, so it must not outlive that object.
std::optional<std::string_view> adresse_von(const systeme::Systeme& systeme, bool test) {
  const auto& adresse = test ? systeme.testserver : systeme.server;
  if (!adresse) return std::nullopt;
  return std::string_view(*adresse);
}

}  // namespace

bool ursprung_gleich(const url::Url& url, std::optional<std::string_view> text) {
  // Without this a system that has no address would need handling by every caller; here it simply
  // matches nothing.
  if (!text || text->empty()) return false;
  return url.ursprung() == *text;
}

std::string ursprung_ascii(const url::Url& url) { return url.ursprung(); }

Ziel navigation_einordnen(const url::Url& url, std::optional<std::string_view> systemadresse,
                          bool about_blank_gesperrt) {
  const std::string& schema = url.schema();
  if (ist_http(url)) return ursprung_gleich(url, systemadresse) ? Ziel::app : Ziel::extern_;
  if (schema == "blob") return ursprung_gleich(url, systemadresse) ? Ziel::app : Ziel::gesperrt;
  if (schema == "about") {
    // "about:blank" and "about:blank?" both count as blank; with text after the question mark the
    // address is refused.
    const bool leer = !url.query() || url.query()->empty();
    return (!about_blank_gesperrt && url.pfad() == "blank" && leer) ? Ziel::app : Ziel::gesperrt;
  }
  if (schema == "mailto" || schema == "tel") return Ziel::extern_;
  // Whatever is not named above ends here, for example file, data and javascript, so a new scheme
  // is refused until a case is added for it.
  return Ziel::gesperrt;
}

Ziel navigation_einordnen_mit(const url::Url& url, const systeme::Systeme& systeme, bool test,
                              std::optional<std::string_view> extra_ursprung, bool about_blank_gesperrt) {
  const Ziel ziel = navigation_einordnen(url, adresse_von(systeme, test), about_blank_gesperrt);
  // Only an http or https result of extern_ can be raised to app. A blob URL of the extra origin
  // stays refused.
  if (!about_blank_gesperrt && ist_http(url) && extra_ursprung && ziel == Ziel::extern_ &&
      ursprung_gleich(url, extra_ursprung)) {
    return Ziel::app;
  }
  return ziel;
}

bool interne_adresse(const url::Url& url) {
  for (std::string_view schema : INTERNE_SCHEMATA) {
    if (url.schema() == schema) return true;
  }
  if (!ist_http(url) || !url.host()) return false;
  for (std::string_view host : INTERNE_HOSTS) {
    // Whole host names are compared, so a subdomain of a listed name does not match.
    if (*url.host() == host) return true;
  }
  return false;
}

bool im_tab_erlaubt(const url::Url& url, std::string_view systemadresse) {
  return ist_http(url) && url.benutzername().empty() && url.passwort().empty() && !interne_adresse(url) &&
         navigation_einordnen(url, systemadresse, false) == Ziel::app;
}

Ergebnis<url::Url, ZielAbgelehnt> systemziel(const systeme::Systeme& systeme, bool test,
                                             const std::optional<url::Url>& ziel) {
  const auto adresse = adresse_von(systeme, test);
  // The refusal carries no URL here, even if a target was given, because there is no system to
  // judge it against.
  if (!adresse) return fehlschlag(ZielAbgelehnt{});
  std::optional<url::Url> kandidat = ziel;
  if (!kandidat) {
    kandidat = url::parsen(std::string(*adresse) + "/");
    if (!kandidat) return fehlschlag(ZielAbgelehnt{});
  }
  // The start address built above passes through the same check as a given target.
  if (!im_tab_erlaubt(*kandidat, *adresse)) return fehlschlag(ZielAbgelehnt{std::move(kandidat)});
  return std::move(*kandidat);
}

std::optional<url::Url> systemziel_aus_text(const systeme::Systeme& systeme, bool test, std::string_view text) {
  auto ziel = url::parsen(text);
  // Must return here: an empty optional passed on to systemziel would mean "no target" and open
  // the start address instead of refusing the text.
  if (!ziel) return std::nullopt;
  auto ergebnis = systemziel(systeme, test, ziel);
  if (!ergebnis) return std::nullopt;
  return std::move(ergebnis).wert();
}

std::string adresse_fuer_protokoll(const url::Url& url) {
  // Query and fragment are left out, as they can hold personal or session data; for other schemes
  // even the path can, such as the recipient in a mailto address.
  if (ist_http(url)) return url.ursprung() + url.pfad();
  return url.schema() + ":";
}

}  // namespace quorva::regeln
