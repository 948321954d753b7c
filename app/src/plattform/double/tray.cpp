// The double's keys, context menus, notification item and information boxes: recorded, and
// driven by the test.
#include <set>

#include "plattform/double.hpp"

namespace quorva::plattform {

struct PlattformDouble::Bedienung {
  std::set<std::string> tasten;
  std::set<std::string> menues;
  Tastenhandler tastenhandler;
  Kontextmenuehandler menuehandler;
  std::optional<Trayoptionen> tray;
  std::function<void(const std::string&)> trayauswahl;
  struct Hinweis {
    std::string titel, text;
    std::function<void()> geschlossen;
  };
  std::vector<Hinweis> hinweise;
  std::optional<Suchtexte> suchtexte;
};

PlattformDouble::Bedienung& PlattformDouble::bedienung() const {
  if (!bedienung_) bedienung_ = std::make_shared<Bedienung>();
  return *bedienung_;
}

void PlattformDouble::tasten_abfangen(const std::string& webview_label) {
  notieren("tasten_abfangen " + webview_label);
  bedienung().tasten.insert(webview_label);
}

void PlattformDouble::tastenhandler_setzen(Tastenhandler handler) { bedienung().tastenhandler = std::move(handler); }

void PlattformDouble::kontextmenue_abfangen(const std::string& webview_label) {
  notieren("kontextmenue_abfangen " + webview_label);
  bedienung().menues.insert(webview_label);
}

void PlattformDouble::kontextmenue_setzen(Kontextmenuehandler handler) {
  bedienung().menuehandler = std::move(handler);
}

std::optional<bool> PlattformDouble::taste(const Tastendruck& druck) {
  auto& b = bedienung();
  if (!b.tasten.contains(druck.webview) || !webview(druck.webview)) return std::nullopt;
  return b.tastenhandler && b.tastenhandler(druck);
}

std::optional<Menueaenderung> PlattformDouble::kontextmenue(const Kontextmenue& menue) {
  auto& b = bedienung();
  if (!b.menues.contains(menue.webview) || !webview(menue.webview)) return std::nullopt;
  if (!b.menuehandler) return Menueaenderung{};
  return b.menuehandler(menue);
}

void PlattformDouble::webview_neu_laden(const std::string& label) {
  notieren("webview_neu_laden " + label);
  std::lock_guard lock(sperre_);
  if (!webviews_.contains(label)) verwaist("webview_neu_laden " + label);
}

void PlattformDouble::enginetasten_geben(const std::string& webview_label) {
  notieren("enginetasten_geben " + webview_label);
}

void PlattformDouble::suchtexte_setzen(Suchtexte texte) { bedienung().suchtexte = std::move(texte); }

std::optional<Suchtexte> PlattformDouble::suchtexte() const { return bedienung().suchtexte; }

PErgebnis<void> PlattformDouble::tray_erstellen(const Trayoptionen& optionen,
                                                std::function<void(const std::string& id)> auswahl) {
  notieren("tray_erstellen " + optionen.id);
  if (scheitert("tray_erstellen")) return fehlschlag(Fehler{"kein StatusNotifierWatcher"});
  auto& b = bedienung();
  b.tray = optionen;
  b.trayauswahl = std::move(auswahl);
  return {};
}

std::optional<Trayoptionen> PlattformDouble::tray() const { return bedienung().tray; }

void PlattformDouble::tray_waehlen(const std::string& id) {
  auto& b = bedienung();
  if (b.trayauswahl) b.trayauswahl(id);
}

void PlattformDouble::hinweis_zeigen(const std::optional<std::string>& besitzer, const std::string& titel,
                                     const std::string& text, std::function<void()> geschlossen) {
  notieren("hinweis_zeigen " + besitzer.value_or("-") + " " + titel);
  bedienung().hinweise.push_back({titel, text, std::move(geschlossen)});
}

std::vector<std::pair<std::string, std::string>> PlattformDouble::hinweise() const {
  std::vector<std::pair<std::string, std::string>> alle;
  for (const auto& h : bedienung().hinweise) alle.emplace_back(h.titel, h.text);
  return alle;
}

void PlattformDouble::hinweis_schliessen(std::size_t i) {
  auto& hinweise = bedienung().hinweise;
  if (i >= hinweise.size()) return;
  auto geschlossen = std::move(hinweise[i].geschlossen);
  hinweise.erase(hinweise.begin() + static_cast<std::ptrdiff_t>(i));
  if (geschlossen) geschlossen();
}

}  // namespace quorva::plattform
