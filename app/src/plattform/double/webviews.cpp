// The double's webviews: records with their window, address and placement; events on demand.
#include "plattform/double.hpp"

namespace quorva::plattform {

PErgebnis<void> PlattformDouble::webview_erstellen(const Webviewoptionen& optionen) {
  notieren("webview_erstellen " + optionen.label);
  if (scheitert("webview_erstellen")) return fehlschlag(Fehler{"webview_erstellen fehlgeschlagen"});
  std::lock_guard lock(sperre_);
  if (!fenster_.contains(optionen.fenster)) {
    verwaist("webview_erstellen " + optionen.label + " in " + optionen.fenster);
    return fehlschlag(Fehler{"kein Fenster " + optionen.fenster});
  }
  if (webviews_.contains(optionen.label)) return fehlschlag(Fehler{"Webview " + optionen.label + " existiert"});
  const std::string erste = optionen.adresse.empty() ? "about:blank" : optionen.adresse;
  webviews_[optionen.label] = Webviewdaten{optionen, erste, erste};
  return {};
}

void PlattformDouble::webview_laden(const std::string& label, const std::string& adresse) {
  notieren("webview_laden " + label + " " + adresse);
  std::lock_guard lock(sperre_);
  if (auto it = webviews_.find(label); it != webviews_.end())
    it->second.adresse = it->second.dokument = adresse;
  else
    verwaist("webview_laden " + label);
}

std::optional<std::string> PlattformDouble::webview_dokument(const std::string& label) const {
  std::lock_guard lock(sperre_);
  auto it = webviews_.find(label);
  if (it == webviews_.end()) return std::nullopt;
  return it->second.dokument;
}

void PlattformDouble::dokument_zeigen(const std::string& label, const std::string& adresse) {
  std::lock_guard lock(sperre_);
  if (auto it = webviews_.find(label); it != webviews_.end()) it->second.adresse = it->second.dokument = adresse;
}

void PlattformDouble::ziel_nennen(const std::string& label, const std::string& adresse) {
  std::lock_guard lock(sperre_);
  if (auto it = webviews_.find(label); it != webviews_.end()) it->second.adresse = adresse;
}

std::optional<std::string> PlattformDouble::webview_adresse(const std::string& label) const {
  std::lock_guard lock(sperre_);
  auto it = webviews_.find(label);
  if (it == webviews_.end()) return std::nullopt;
  return it->second.adresse;
}

std::optional<std::string> PlattformDouble::fenster_der_webview(const std::string& label) const {
  std::lock_guard lock(sperre_);
  auto it = webviews_.find(label);
  if (it == webviews_.end()) return std::nullopt;
  return it->second.optionen.fenster;
}

void PlattformDouble::webview_platz_setzen(const std::string& label, const std::optional<Rechteck>& platz) {
  notieren("webview_platz_setzen " + label);
  std::lock_guard lock(sperre_);
  if (auto it = webviews_.find(label); it != webviews_.end())
    it->second.optionen.platz = platz;
  else
    verwaist("webview_platz_setzen " + label);
}

void PlattformDouble::webview_sichtbar(const std::string& label, bool sichtbar) {
  notieren("webview_sichtbar " + label + (sichtbar ? " ja" : " nein"));
  std::lock_guard lock(sperre_);
  if (auto it = webviews_.find(label); it != webviews_.end())
    it->second.sichtbar = sichtbar;
  else
    verwaist("webview_sichtbar " + label);
}

void PlattformDouble::webview_fokussieren(const std::string& label) {
  notieren("webview_fokussieren " + label);
  std::lock_guard lock(sperre_);
  if (!webviews_.contains(label)) verwaist("webview_fokussieren " + label);
}

void PlattformDouble::webview_schliessen(const std::string& label) {
  notieren("webview_schliessen " + label);
  std::lock_guard lock(sperre_);
  if (webviews_.erase(label) == 0) verwaist("webview_schliessen " + label);
}

PErgebnis<void> PlattformDouble::webview_verlegen(const std::string& label, const std::string& fenster,
                                                  const std::optional<Rechteck>& platz) {
  notieren("webview_verlegen " + label + " " + fenster);
  if (scheitert("webview_verlegen")) return fehlschlag(Fehler{"webview_verlegen fehlgeschlagen"});
  std::lock_guard lock(sperre_);
  auto it = webviews_.find(label);
  if (it == webviews_.end() || !fenster_.contains(fenster)) {
    verwaist("webview_verlegen " + label + " " + fenster);
    return fehlschlag(Fehler{"webview_verlegen: keine Webview " + label + " oder kein Fenster " + fenster});
  }
  it->second.optionen.fenster = fenster;
  it->second.optionen.platz = platz;
  return {};
}

void PlattformDouble::skript_ausfuehren(const std::string& label, const std::string& skript,
                                        std::function<void(PErgebnis<std::string>)> fertig) {
  notieren("skript_ausfuehren " + label + " " + skript);
  const bool da = webview(label).has_value();
  if (!da) {
    std::lock_guard lock(sperre_);
    verwaist("skript_ausfuehren " + label);
  }
  if (!fertig) return;
  if (scheitert("skript_ausfuehren") || !da) {
    fertig(fehlschlag(Fehler{"skript_ausfuehren fehlgeschlagen"}));
    return;
  }
  fertig(skriptantwort_);
}

void PlattformDouble::ladeereignisse_setzen(std::function<void(const Ladeereignis&)> handler) {
  ladehandler_ = std::move(handler);
}

void PlattformDouble::titelereignisse_setzen(std::function<void(const Titelereignis&)> handler) {
  titelhandler_ = std::move(handler);
}

void PlattformDouble::navigationsfilter_setzen(Navigationsfilter filter) { filter_ = std::move(filter); }

bool PlattformDouble::navigieren(const std::string& webview_label, const std::string& adresse, bool umleitung) {
  const bool erlaubt = !filter_ || filter_(Navigation{webview_label, adresse, 0, umleitung});
  if (erlaubt) webview_laden(webview_label, adresse);
  return erlaubt;
}

bool PlattformDouble::vorab_fragen(const std::string& webview_label, const std::string& adresse, bool umleitung) {
  Navigation n{webview_label, adresse, 0, umleitung};
  n.vorab = true;
  return !filter_ || filter_(n);
}

void PlattformDouble::neue_fenster_setzen(std::function<void(Fensteranfrage&)> handler) {
  fensteranfragen_ = std::move(handler);
}

bool PlattformDouble::fenster_anfragen(const std::string& webview_label, const std::string& adresse, bool geste,
                                       bool hauptrahmen) {
  notieren("fenster_anfragen " + webview_label + " " + adresse);
  if (!fensteranfragen_) return false;
  bool geoeffnet = false;
  Fensteranfrage anfrage{webview_label, adresse, geste, hauptrahmen, {}};
  anfrage.oeffnen = [&](const Fensteroptionen& fo, const Webviewoptionen& wo) -> PErgebnis<void> {
    if (geoeffnet) return fehlschlag(Fehler{"schon geöffnet"});
    if (auto f = fenster_erstellen(fo); !f) return f;
    Webviewoptionen o = wo;
    o.fenster = fo.label;
    o.adresse = adresse;
    if (auto w = webview_erstellen(o); !w) {
      fenster_schliessen(fo.label);
      return w;
    }
    geoeffnet = true;
    return {};
  };
  fensteranfragen_(anfrage);
  return geoeffnet;
}

void PlattformDouble::extern_oeffnen(const std::string& adresse) {
  notieren("extern_oeffnen " + adresse);
  std::lock_guard lock(sperre_);
  extern_.push_back(adresse);
}

std::vector<std::string> PlattformDouble::extern_geoeffnet() const {
  std::lock_guard lock(sperre_);
  return extern_;
}

void PlattformDouble::ladeereignis(const Ladeereignis& e) {
  if (ladehandler_) ladehandler_(e);
}

void PlattformDouble::titelereignis(const Titelereignis& e) {
  if (titelhandler_) titelhandler_(e);
}

}  // namespace quorva::plattform
