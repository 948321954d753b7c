// The double's cookie store: a plain list; reads answer through the posted closures, so a test
// sees them complete when it pumps, or never when it holds them back.
#include "plattform/double.hpp"
#include "url/url.hpp"

namespace quorva::plattform {

namespace {

bool gleicher_cookie(const Cookie& a, const Cookie& b) {
  return a.name == b.name && a.domain == b.domain && a.pfad == b.pfad;
}

// A cookie goes with a request to the address when its domain is the address's host (a leading
// dot also lets subdomains match) and its path is a prefix of the address's path.
bool passt(const Cookie& c, const url::Url& ziel) {
  const std::string host = ziel.host().value_or("");
  std::string domain = c.domain;
  bool unterdomains = false;
  if (!domain.empty() && domain.front() == '.') {
    domain.erase(0, 1);
    unterdomains = true;
  }
  const bool host_passt = host == domain || (unterdomains && host.ends_with("." + domain));
  return host_passt && ziel.pfad().starts_with(c.pfad.empty() ? "/" : c.pfad);
}

}  // namespace

void PlattformDouble::cookie_ablegen(const Cookie& cookie) {
  std::lock_guard lock(sperre_);
  std::erase_if(cookies_, [&](const Cookie& c) { return gleicher_cookie(c, cookie); });
  cookies_.push_back(cookie);
}

std::vector<Cookie> PlattformDouble::cookies() const {
  std::lock_guard lock(sperre_);
  return cookies_;
}

void PlattformDouble::cookies_lesen(const std::string& adresse,
                                    std::function<void(PErgebnis<std::vector<Cookie>>)> fertig) {
  notieren("cookies_lesen " + adresse);
  std::function<void()> antwort;
  if (scheitert("cookies_lesen")) {
    antwort = [fertig] { fertig(fehlschlag(Fehler{"cookies_lesen fehlgeschlagen"})); };
  } else {
    std::vector<Cookie> gefunden;
    if (const auto ziel = url::parsen(adresse)) {
      std::lock_guard lock(sperre_);
      for (const auto& c : cookies_)
        if (passt(c, *ziel)) gefunden.push_back(c);
    }
    antwort = [fertig, gefunden] { fertig(gefunden); };
  }
  if (cookies_zurueckhalten_) {
    zurueckgehalten_.push_back(std::move(antwort));
    return;
  }
  posten(std::move(antwort));
}

void PlattformDouble::cookie_loeschen(const Cookie& cookie, std::function<void(PErgebnis<void>)> fertig) {
  notieren("cookie_loeschen " + cookie.name + " " + cookie.domain);
  if (scheitert("cookie_loeschen")) {
    posten([fertig] { fertig(fehlschlag(Fehler{"cookie_loeschen fehlgeschlagen"})); });
    return;
  }
  {
    std::lock_guard lock(sperre_);
    std::erase_if(cookies_, [&](const Cookie& c) { return gleicher_cookie(c, cookie); });
  }
  posten([fertig] { fertig({}); });
}

}  // namespace quorva::plattform
