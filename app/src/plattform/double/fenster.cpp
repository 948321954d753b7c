// The double's windows: plain records, changed by the calls and by the test's window manager.
#include "plattform/double.hpp"

namespace quorva::plattform {

namespace {

// The overlap area of two rectangles (0 when they do not overlap).
long long ueberlappung(const Rechteck& a, const Rechteck& b) {
  const long long breite =
      std::min<long long>(a.x + a.breite, b.x + b.breite) - std::max<long long>(a.x, b.x);
  const long long hoehe = std::min<long long>(a.y + a.hoehe, b.y + b.hoehe) - std::max<long long>(a.y, b.y);
  return breite > 0 && hoehe > 0 ? breite * hoehe : 0;
}

}  // namespace

PErgebnis<void> PlattformDouble::fenster_erstellen(const Fensteroptionen& optionen) {
  notieren("fenster_erstellen " + optionen.label);
  if (scheitert("fenster_erstellen")) return fehlschlag(Fehler{"fenster_erstellen fehlgeschlagen"});
  std::lock_guard lock(sperre_);
  if (fenster_.contains(optionen.label)) return fehlschlag(Fehler{"Fenster " + optionen.label + " existiert"});
  Fensterdaten daten{optionen};
  if (optionen.platz) {
    daten.platz = *optionen.platz;
  } else if (optionen.groesse) {
    daten.platz = {0, 0, optionen.groesse->breite, optionen.groesse->hoehe};
  }
  daten.dunkel = dunkel_;
  fenster_[optionen.label] = daten;
  return {};
}

PErgebnis<void> PlattformDouble::fenster_zeigen(const std::string& label) {
  notieren("fenster_zeigen " + label);
  if (scheitert("fenster_zeigen")) return fehlschlag(Fehler{"fenster_zeigen fehlgeschlagen"});
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  if (it == fenster_.end()) {
    verwaist("fenster_zeigen " + label);
    return fehlschlag(Fehler{"kein Fenster " + label});
  }
  it->second.sichtbar = true;
  return {};
}

void PlattformDouble::fenster_verbergen(const std::string& label) {
  notieren("fenster_verbergen " + label);
  std::lock_guard lock(sperre_);
  if (auto it = fenster_.find(label); it != fenster_.end())
    it->second.sichtbar = false;
  else
    verwaist("fenster_verbergen " + label);
}

void PlattformDouble::fenster_entfernen(const std::string& label) {
  std::vector<std::string> besessen;
  {
    std::lock_guard lock(sperre_);
    if (fenster_.erase(label) == 0) {
      verwaist("fenster_schliessen " + label);
      return;
    }
    std::erase_if(webviews_, [&](const auto& p) { return p.second.optionen.fenster == label; });
    for (const auto& [l, f] : fenster_)
      if (f.optionen.besitzer == label) besessen.push_back(l);
  }
  // Owned windows go with their owner, as in GTK, before its own event.
  for (const auto& l : besessen) fenster_entfernen(l);
  fensterereignis({label, Fensterereignisart::zerstoert});
}

void PlattformDouble::fenster_schliessen(const std::string& label) {
  notieren("fenster_schliessen " + label);
  fenster_entfernen(label);
}

void PlattformDouble::fenster_schliessen_anfragen(const std::string& label) {
  notieren("fenster_schliessen_anfragen " + label);
  {
    std::lock_guard lock(sperre_);
    if (!fenster_.contains(label)) {
      verwaist("fenster_schliessen_anfragen " + label);
      return;
    }
  }
  // As in GTK the request arrives later, from the event loop.
  posten([this, label] {
    bool abfangen = false;
    {
      std::lock_guard lock(sperre_);
      auto it = fenster_.find(label);
      if (it == fenster_.end()) return;
      abfangen = it->second.optionen.schliessen_abfangen;
    }
    fensterereignis({label, Fensterereignisart::schliessen_angefragt});
    if (!abfangen) fenster_entfernen(label);
  });
}

PErgebnis<void> PlattformDouble::fenster_maximieren(const std::string& label, bool maximiert) {
  notieren("fenster_maximieren " + label + (maximiert ? " ja" : " nein"));
  if (scheitert("fenster_maximieren")) return fehlschlag(Fehler{"fenster_maximieren fehlgeschlagen"});
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  if (it == fenster_.end()) {
    verwaist("fenster_maximieren " + label);
    return fehlschlag(Fehler{"kein Fenster " + label});
  }
  it->second.maximiert = maximiert;
  return {};
}

void PlattformDouble::fenster_minimieren(const std::string& label) {
  notieren("fenster_minimieren " + label);
  std::lock_guard lock(sperre_);
  if (auto it = fenster_.find(label); it != fenster_.end())
    it->second.minimiert = true;
  else
    verwaist("fenster_minimieren " + label);
}

void PlattformDouble::fenster_entminimieren(const std::string& label) {
  notieren("fenster_entminimieren " + label);
  std::lock_guard lock(sperre_);
  if (auto it = fenster_.find(label); it != fenster_.end())
    it->second.minimiert = false;
  else
    verwaist("fenster_entminimieren " + label);
}

bool PlattformDouble::fenster_maximiert(const std::string& label) const {
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  return it != fenster_.end() && it->second.maximiert;
}

bool PlattformDouble::fenster_minimiert(const std::string& label) const {
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  return it != fenster_.end() && it->second.minimiert;
}

bool PlattformDouble::fenster_sichtbar(const std::string& label) const {
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  return it != fenster_.end() && it->second.sichtbar;
}

void PlattformDouble::fenster_nach_vorn(const std::string& label, const std::string& token) {
  notieren("fenster_nach_vorn " + label + (token.empty() ? "" : " " + token));
  std::lock_guard lock(sperre_);
  if (auto it = fenster_.find(label); it != fenster_.end()) {
    it->second.sichtbar = true;
    it->second.minimiert = false;
  } else {
    verwaist("fenster_nach_vorn " + label);
  }
}

void PlattformDouble::fenster_fokussieren(const std::string& label) {
  notieren("fenster_fokussieren " + label);
  std::lock_guard lock(sperre_);
  if (!fenster_.contains(label)) verwaist("fenster_fokussieren " + label);
}

std::optional<Rechteck> PlattformDouble::fenster_platz(const std::string& label) const {
  if (scheitert("fenster_platz")) return std::nullopt;
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  if (it == fenster_.end()) return std::nullopt;
  if (it->second.maximiert && !it->second.minimiert) {
    for (const auto& m : monitore_)
      if (ueberlappung(m.flaeche, it->second.platz) > 0) return m.arbeitsflaeche;
  }
  return it->second.platz;
}

void PlattformDouble::fenster_platz_setzen(const std::string& label, const Rechteck& platz) {
  notieren("fenster_platz_setzen " + label + " " + std::to_string(platz.x) + "," + std::to_string(platz.y) + " " +
           std::to_string(platz.breite) + "x" + std::to_string(platz.hoehe));
  std::lock_guard lock(sperre_);
  if (auto it = fenster_.find(label); it != fenster_.end())
    it->second.platz = platz;
  else
    verwaist("fenster_platz_setzen " + label);
}

std::optional<Platzierung> PlattformDouble::fenster_platzierung(const std::string& label) const {
  if (scheitert("fenster_platzierung")) return std::nullopt;
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  if (it == fenster_.end()) return std::nullopt;
  return Platzierung{it->second.platz, it->second.maximiert};
}

std::optional<Rechteck> PlattformDouble::fenster_innen(const std::string& label) const {
  if (scheitert("fenster_innen")) return std::nullopt;
  return fenster_platz(label);
}

std::optional<Monitor> PlattformDouble::fenster_monitor(const std::string& label) const {
  if (scheitert("fenster_monitor")) return std::nullopt;
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  if (it == fenster_.end() || monitore_.empty()) return std::nullopt;
  const Monitor* bester = &monitore_.front();
  long long groesste = -1;
  for (const auto& m : monitore_) {
    const auto flaeche = ueberlappung(m.flaeche, it->second.platz);
    if (flaeche > groesste) {
      groesste = flaeche;
      bester = &m;
    }
  }
  return *bester;
}

std::optional<int> PlattformDouble::fenster_skalierung(const std::string& label) const {
  if (scheitert("fenster_skalierung") || !fenster_existiert(label)) return std::nullopt;
  return 1;
}

std::optional<Rahmen> PlattformDouble::fenster_rahmen(const std::string& label) {
  if (scheitert("fenster_rahmen") || !fenster_existiert(label)) return std::nullopt;
  return rahmen_;
}

std::optional<bool> PlattformDouble::fenster_dunkel(const std::string& label) const {
  if (scheitert("fenster_dunkel")) return std::nullopt;
  std::lock_guard lock(sperre_);
  const auto it = fenster_.find(label);
  if (it == fenster_.end()) return std::nullopt;
  return it->second.dunkel;
}

void PlattformDouble::fenster_titel_setzen(const std::string& label, const std::string& titel) {
  notieren("fenster_titel_setzen " + label + " " + titel);
  std::lock_guard lock(sperre_);
  if (auto it = fenster_.find(label); it != fenster_.end())
    it->second.optionen.titel = titel;
  else
    verwaist("fenster_titel_setzen " + label);
}

bool PlattformDouble::fenster_existiert(const std::string& label) const {
  std::lock_guard lock(sperre_);
  return fenster_.contains(label);
}

std::vector<std::string> PlattformDouble::alle_fenster() const {
  std::lock_guard lock(sperre_);
  std::vector<std::string> labels;
  for (const auto& [label, daten] : fenster_) labels.push_back(label);
  return labels;
}

void PlattformDouble::fenster_ziehen_beginnen(const std::string& label) { notieren("fenster_ziehen_beginnen " + label); }

void PlattformDouble::fenster_groesse_beginnen(const std::string& label, Kante kante) {
  notieren("fenster_groesse_beginnen " + label + " " + std::to_string(static_cast<int>(kante)));
}

std::vector<Monitor> PlattformDouble::monitore() const { return monitore_; }

std::optional<Punkt> PlattformDouble::zeiger() const { return zeiger_; }

std::optional<std::string> PlattformDouble::fenster_unter_zeiger() const {
  if (!zeiger_) return std::nullopt;
  std::lock_guard lock(sperre_);
  for (const auto& [label, f] : fenster_) {
    const auto& r = f.platz;
    if (f.sichtbar && zeiger_->x >= r.x && zeiger_->x < r.x + r.breite && zeiger_->y >= r.y &&
        zeiger_->y < r.y + r.hoehe)
      return label;
  }
  return std::nullopt;
}

void PlattformDouble::fensterereignisse_setzen(std::function<void(const Fensterereignis&)> handler) {
  fensterhandler_ = std::move(handler);
}

void PlattformDouble::fensterereignis(const Fensterereignis& e) {
  if (fensterhandler_) fensterhandler_(e);
}

void PlattformDouble::fensterzustand(const std::string& label, bool minimiert, bool maximiert) {
  {
    std::lock_guard lock(sperre_);
    auto it = fenster_.find(label);
    if (it == fenster_.end()) return;
    it->second.minimiert = minimiert;
    it->second.maximiert = maximiert;
  }
  fensterereignis({label, Fensterereignisart::zustand});
}

}  // namespace quorva::plattform
