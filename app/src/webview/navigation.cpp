#include "webview/navigation.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include "fensterrahmen/fensternachricht.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "regeln/regeln.hpp"
#include "schliessen/register.hpp"

namespace quorva::webview {

namespace {

constexpr std::string_view LEERE_ADRESSE = "about:blank";
constexpr std::array<std::string_view, 4> EXTERNE_SCHEMATA = {"tel", "http", "https", "mailto"};

std::vector<lokal::Paar> sortiert(std::vector<lokal::Paar> paare) {
  std::sort(paare.begin(), paare.end());
  return paare;
}

// Whether the label's allowed local page matches the address; `nehmen` uses it up then.
bool erlaubte_seite(huelle::Huelle& h, const std::string& label, const url::Url& url, bool nehmen) {
  auto z = h.zustand_sperren();
  const auto it = z->lokale_seiten.find(label);
  if (it == z->lokale_seiten.end() || !seite_passt(it->second, url)) return false;
  if (nehmen) z->lokale_seiten.erase(it);
  return true;
}

// A webview that shows a local page it was let to show may move between local pages. What it
// shows is the document it has committed (the engine already names the new target while it is
// asked, and a document restored from the history comes back without a decision), and the
// address the filter last let through must be a local page too.
bool zeigt_lokale_seite(const fenster::Anwendung& app, const std::string& label) {
  const auto gezeigt = app.p().webview_dokument(label);
  const auto url = gezeigt ? url::parsen(*gezeigt) : std::nullopt;
  if (!url || !lokal::lokale_seite(*url)) return false;
  auto z = app.huelle->zustand_sperren();
  const auto it = z->erlaubte_adressen.find(label);
  return it != z->erlaubte_adressen.end() && lokal::lokale_seite(it->second);
}

// A tab that the close protocol is navigating to about:blank (waiting for its page to be left).
bool schliessen_wartet(const fenster::Anwendung& app, const std::string& label) {
  const auto z = huelle::zuordnung_lesen(*app.huelle, label);
  const auto* tab = z ? std::get_if<huelle::TabZuordnung>(&*z) : nullptr;
  if (!tab) return false;
  auto r = app.huelle->schliessen_sperren();
  return schliessen::schliessen_wartet(r->eintraege, tab->id);
}

}  // namespace

lokal::Seitenart filterart(const std::string& label) {
  if (label.starts_with("leiste-")) return lokal::Seitenart::leiste;
  if (label == huelle::EINSTELLUNGEN_LABEL) return lokal::Seitenart::einstellungsfenster;
  return lokal::Seitenart::tab;
}

void sperren(const fenster::Anwendung& app, const url::Url& url) {
  huelle::protokoll(*app.huelle, "gesperrt", regeln::adresse_fuer_protokoll(url));
}

bool seite_passt(const url::Url& erlaubt, const url::Url& url) {
  if (lokal::ursprung_text(erlaubt) != lokal::ursprung_text(url) || erlaubt.pfad() != url.pfad()) return false;
  const auto a = sortiert(lokal::abfrage_paare(erlaubt));
  const auto b = sortiert(lokal::abfrage_paare(url));
  return a.size() == b.size() && lokal::paare_gleich(a, b, a.size());
}

Urteil navigation_urteil(const fenster::Anwendung& app, const std::string& label, lokal::Seitenart art,
                         const url::Url& url) {
  auto& h = *app.huelle;
  if (fensterrahmen::ist_fensterschema(url)) return Urteil::gesperrt;
  if (regeln::interne_adresse(url)) {
    const bool kandidat = erlaubte_seite(h, label, url, false) || zeigt_lokale_seite(app, label);
    return kandidat && lokal::lokale_seite_art(url, art) ? Urteil::weiter : Urteil::gesperrt;
  }
  if (art != lokal::Seitenart::tab) {
    // The tab bar and the settings window only start at about:blank.
    return url.href() == LEERE_ADRESSE && !huelle::label_vorgemerkt(h, label) ? Urteil::weiter : Urteil::gesperrt;
  }
  if (url.schema() == "about" && !schliessen_wartet(app, label) && huelle::label_vorgemerkt(h, label))
    return Urteil::gesperrt;
  bool test = false;
  std::optional<std::string> extra;
  systeme::Systeme systeme;
  {
    auto z = h.zustand_sperren();
    systeme = {z->server, z->testserver, z->test_anbieten};
    const auto besitz = z->labels.find(label);
    const auto* tab = besitz != z->labels.end() ? std::get_if<huelle::TabZuordnung>(&besitz->second) : nullptr;
    if (tab) {
      if (const auto t = z->tabs.find(tab->id); t != z->tabs.end()) {
        test = t->second.test;
        extra = t->second.adresse;
      }
    } else if (const auto p = z->popup_test.find(label); p != z->popup_test.end()) {
      test = p->second;
    }
  }
  switch (regeln::navigation_einordnen_mit(url, systeme, test, extra, false)) {
    case regeln::Ziel::app: return Urteil::weiter;
    case regeln::Ziel::extern_: return Urteil::extern_;
    case regeln::Ziel::gesperrt: break;
  }
  return Urteil::gesperrt;
}

bool navigation_pruefen(const fenster::Anwendung& app, const std::string& label, lokal::Seitenart art,
                        const url::Url& url) {
  auto& h = *app.huelle;
  const auto urteil = navigation_urteil(app, label, art, url);
  const bool intern = regeln::interne_adresse(url) && !fensterrahmen::ist_fensterschema(url);
  // The allowed local page is good for one navigation to it.
  if (intern) erlaubte_seite(h, label, url, true);
  switch (urteil) {
    case Urteil::weiter:
      // The start page of a tab bar or the settings window records nothing.
      if (!intern && art != lokal::Seitenart::tab) return true;
      huelle::adresse_merken(h, label, url);
      if (intern || url.schema() != "about") huelle::label_vormerken(h, label);
      return true;
    case Urteil::extern_:
      link_extern(app, url);
      return false;
    case Urteil::gesperrt:
      break;
  }
  sperren(app, url);
  return false;
}

void link_extern(const fenster::Anwendung& app, const url::Url& url) {
  const auto schema = url.schema();
  if (std::find(EXTERNE_SCHEMATA.begin(), EXTERNE_SCHEMATA.end(), schema) == EXTERNE_SCHEMATA.end() ||
      regeln::interne_adresse(url)) {
    sperren(app, url);
    return;
  }
  // mailto: and tel: are logged by their scheme only: no address or number reaches the log.
  huelle::protokoll(*app.huelle, "extern", regeln::adresse_fuer_protokoll(url));
  app.p().extern_oeffnen(url.href());
}

}  // namespace quorva::webview
