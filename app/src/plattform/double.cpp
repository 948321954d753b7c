#include "plattform/double.hpp"

namespace quorva::plattform {

PlattformDouble::PlattformDouble(const konfiguration::Zugriffstabelle* zugriff)
    : zugriff_(zugriff), hauptthread_(std::this_thread::get_id()) {}

void PlattformDouble::notieren(std::string eintrag) const {
  std::lock_guard lock(sperre_);
  protokoll_.push_back(std::move(eintrag));
}

bool PlattformDouble::scheitert(const std::string& operation) const {
  std::lock_guard lock(sperre_);
  return fehlschlagend_.contains(operation);
}

std::vector<std::string> PlattformDouble::protokoll() const {
  std::lock_guard lock(sperre_);
  return protokoll_;
}

std::size_t PlattformDouble::abarbeiten() {
  std::size_t gelaufen = 0;
  for (;;) {
    std::function<void()> aufgabe;
    {
      std::lock_guard lock(sperre_);
      if (gepostet_.empty()) return gelaufen;
      aufgabe = std::move(gepostet_.front());
      gepostet_.pop_front();
    }
    aufgabe();
    ++gelaufen;
  }
}

void PlattformDouble::schleife_beendet() {
  std::deque<std::function<void()>> verworfen;
  {
    std::lock_guard lock(sperre_);
    beendet_ = true;
    verworfen.swap(gepostet_);
  }
  // Destroyed outside the lock: a dropped question answers "none" from its destructor.
}

void PlattformDouble::posten(std::function<void()> aufgabe) {
  std::unique_lock lock(sperre_);
  if (beendet_) {
    lock.unlock();
    return;  // dropped unrun
  }
  gepostet_.push_back(std::move(aufgabe));
}

bool PlattformDouble::ist_hauptthread() const { return std::this_thread::get_id() == hauptthread_; }

void PlattformDouble::laufen(std::function<void(Laufereignis)> ereignis) {
  notieren("laufen");
  laeuft_ = true;
  if (ereignis) ereignis(Laufereignis::bereit);
  while (laeuft_) {
    if (abarbeiten() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (ereignis) ereignis(Laufereignis::ende);
  schleife_beendet();
}

void PlattformDouble::beenden() {
  notieren("beenden");
  laeuft_ = false;
}

PErgebnis<void> PlattformDouble::fenster_erstellen(const Fensteroptionen& optionen) {
  notieren("fenster_erstellen " + optionen.label);
  if (scheitert("fenster_erstellen")) return fehlschlag(Fehler{"fenster_erstellen fehlgeschlagen"});
  std::lock_guard lock(sperre_);
  if (fenster_.contains(optionen.label)) return fehlschlag(Fehler{"Fenster " + optionen.label + " existiert"});
  Fensterdaten daten{optionen};
  if (optionen.platz) daten.platz = *optionen.platz;
  fenster_[optionen.label] = daten;
  return {};
}

PErgebnis<void> PlattformDouble::fenster_zeigen(const std::string& label) {
  notieren("fenster_zeigen " + label);
  if (scheitert("fenster_zeigen")) return fehlschlag(Fehler{"fenster_zeigen fehlgeschlagen"});
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  if (it == fenster_.end()) return fehlschlag(Fehler{"kein Fenster " + label});
  it->second.sichtbar = true;
  return {};
}

void PlattformDouble::fenster_verbergen(const std::string& label) {
  notieren("fenster_verbergen " + label);
  std::lock_guard lock(sperre_);
  if (auto it = fenster_.find(label); it != fenster_.end()) it->second.sichtbar = false;
}

void PlattformDouble::fenster_schliessen(const std::string& label) {
  notieren("fenster_schliessen " + label);
  std::lock_guard lock(sperre_);
  fenster_.erase(label);
  std::erase_if(webviews_, [&](const auto& p) { return p.second.optionen.fenster == label; });
}

PErgebnis<void> PlattformDouble::fenster_maximieren(const std::string& label, bool maximiert) {
  notieren("fenster_maximieren " + label + (maximiert ? " ja" : " nein"));
  if (scheitert("fenster_maximieren")) return fehlschlag(Fehler{"fenster_maximieren fehlgeschlagen"});
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  if (it == fenster_.end()) return fehlschlag(Fehler{"kein Fenster " + label});
  it->second.maximiert = maximiert;
  return {};
}

void PlattformDouble::fenster_minimieren(const std::string& label) {
  notieren("fenster_minimieren " + label);
  std::lock_guard lock(sperre_);
  if (auto it = fenster_.find(label); it != fenster_.end()) it->second.minimiert = true;
}

bool PlattformDouble::fenster_maximiert(const std::string& label) const {
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  return it != fenster_.end() && it->second.maximiert;
}

void PlattformDouble::fenster_nach_vorn(const std::string& label, const std::string& token) {
  notieren("fenster_nach_vorn " + label + (token.empty() ? "" : " " + token));
  std::lock_guard lock(sperre_);
  if (auto it = fenster_.find(label); it != fenster_.end()) {
    it->second.sichtbar = true;
    it->second.minimiert = false;
  }
}

void PlattformDouble::fenster_fokussieren(const std::string& label) { notieren("fenster_fokussieren " + label); }

std::optional<Rechteck> PlattformDouble::fenster_platz(const std::string& label) const {
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  if (it == fenster_.end()) return std::nullopt;
  return it->second.platz;
}

void PlattformDouble::fenster_platz_setzen(const std::string& label, const Rechteck& platz) {
  notieren("fenster_platz_setzen " + label);
  std::lock_guard lock(sperre_);
  if (auto it = fenster_.find(label); it != fenster_.end()) it->second.platz = platz;
}

void PlattformDouble::fenster_titel_setzen(const std::string& label, const std::string& titel) {
  notieren("fenster_titel_setzen " + label + " " + titel);
  std::lock_guard lock(sperre_);
  if (auto it = fenster_.find(label); it != fenster_.end()) it->second.optionen.titel = titel;
}

bool PlattformDouble::fenster_existiert(const std::string& label) const {
  std::lock_guard lock(sperre_);
  return fenster_.contains(label);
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

PErgebnis<void> PlattformDouble::webview_erstellen(const Webviewoptionen& optionen) {
  notieren("webview_erstellen " + optionen.label);
  if (scheitert("webview_erstellen")) return fehlschlag(Fehler{"webview_erstellen fehlgeschlagen"});
  std::lock_guard lock(sperre_);
  if (!fenster_.contains(optionen.fenster)) return fehlschlag(Fehler{"kein Fenster " + optionen.fenster});
  if (webviews_.contains(optionen.label)) return fehlschlag(Fehler{"Webview " + optionen.label + " existiert"});
  webviews_[optionen.label] = Webviewdaten{optionen, optionen.adresse.empty() ? "about:blank" : optionen.adresse};
  return {};
}

void PlattformDouble::webview_laden(const std::string& label, const std::string& adresse) {
  notieren("webview_laden " + label + " " + adresse);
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
  if (auto it = webviews_.find(label); it != webviews_.end()) it->second.optionen.platz = platz;
}

void PlattformDouble::webview_sichtbar(const std::string& label, bool sichtbar) {
  notieren("webview_sichtbar " + label + (sichtbar ? " ja" : " nein"));
  std::lock_guard lock(sperre_);
  if (auto it = webviews_.find(label); it != webviews_.end()) it->second.sichtbar = sichtbar;
}

void PlattformDouble::webview_fokussieren(const std::string& label) { notieren("webview_fokussieren " + label); }

void PlattformDouble::webview_schliessen(const std::string& label) {
  notieren("webview_schliessen " + label);
  std::lock_guard lock(sperre_);
  webviews_.erase(label);
}

void PlattformDouble::skript_ausfuehren(const std::string& label, const std::string& skript,
                                        std::function<void(PErgebnis<std::string>)> fertig) {
  notieren("skript_ausfuehren " + label + " " + skript);
  if (!fertig) return;
  if (scheitert("skript_ausfuehren") || !webview(label)) {
    fertig(fehlschlag(Fehler{"skript_ausfuehren fehlgeschlagen"}));
    return;
  }
  fertig(skriptantwort_);
}

void PlattformDouble::ladeereignisse_setzen(std::function<void(const Ladeereignis&)> handler) {
  ladehandler_ = std::move(handler);
}

void PlattformDouble::navigationsfilter_setzen(Navigationsfilter filter) { filter_ = std::move(filter); }

void PlattformDouble::befehle_setzen(Befehlshandler handler) { befehle_ = std::move(handler); }

void PlattformDouble::downloads_setzen(std::function<void(Download)> handler) { downloads_ = std::move(handler); }

std::optional<std::filesystem::path> PlattformDouble::download_ordner() const { return download_ordner_; }

void PlattformDouble::blockierend(std::function<void()> arbeit) {
  notieren("blockierend");
  std::thread(std::move(arbeit)).detach();
}

void PlattformDouble::meldung_zeigen(const std::optional<std::string>& besitzer, const std::string& titel,
                                     const std::string& text, bool fehler) {
  notieren("meldung_zeigen " + besitzer.value_or("-") + " " + titel + " | " + text + (fehler ? " | fehler" : " | info"));
}

std::optional<PlattformDouble::Fensterdaten> PlattformDouble::fenster(const std::string& label) const {
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  if (it == fenster_.end()) return std::nullopt;
  return it->second;
}

std::optional<PlattformDouble::Webviewdaten> PlattformDouble::webview(const std::string& label) const {
  std::lock_guard lock(sperre_);
  auto it = webviews_.find(label);
  if (it == webviews_.end()) return std::nullopt;
  return it->second;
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
    antworten(false, "\"" + std::string(NICHT_ERLAUBT) + "\"");
    return antwort;
  }
  Aufruf aufruf{befehl, argumente, webview_label, fenster_label, adresse, antworten};
  if (!befehle_(std::move(aufruf))) antworten(false, "\"unbekannter Befehl\"");
  return antwort;
}

std::shared_ptr<std::optional<Downloadantwort>> PlattformDouble::download_starten(const std::string& webview_label,
                                                                                 const std::string& dateiname) {
  notieren("download_starten " + webview_label + " " + dateiname);
  auto antwort = std::make_shared<std::optional<Downloadantwort>>();
  if (!downloads_) return antwort;
  // The answer's state: the first answer counts; dropped unanswered, the download is cancelled.
  struct Zustand {
    std::shared_ptr<std::optional<Downloadantwort>> antwort;
    std::mutex mutex;
    ~Zustand() {
      if (!*antwort) *antwort = DownloadAbbrechen{};
    }
  };
  auto zustand = std::make_shared<Zustand>();
  zustand->antwort = antwort;
  downloads_(Download{webview_label, dateiname, [zustand](Downloadantwort a) {
                        std::lock_guard lock(zustand->mutex);
                        if (!*zustand->antwort) *zustand->antwort = std::move(a);
                      }});
  return antwort;
}

bool PlattformDouble::navigieren(const std::string& webview_label, const std::string& adresse) {
  const bool erlaubt = !filter_ || filter_(Navigation{webview_label, adresse});
  if (erlaubt) webview_laden(webview_label, adresse);
  return erlaubt;
}

void PlattformDouble::fensterereignis(const Fensterereignis& e) {
  if (fensterhandler_) fensterhandler_(e);
}

void PlattformDouble::ladeereignis(const Ladeereignis& e) {
  if (ladehandler_) ladehandler_(e);
}

}  // namespace quorva::plattform
