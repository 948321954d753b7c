#include "huelle/operationen.hpp"

#include <algorithm>

namespace quorva::huelle {

namespace {

// The window that owns the label's webview: a tab's or tab bar's window, "einstellungen" for
// the settings window.
std::string_view besitzer(const WebviewZuordnung& z) {
  if (const auto* tab = std::get_if<TabZuordnung>(&z)) return tab->fenster;
  if (const auto* leiste = std::get_if<LeisteZuordnung>(&z)) return leiste->fenster;
  return EINSTELLUNGEN_LABEL;
}

// Removes the label from the per-label bookkeeping and from labels; a tab's record goes too.
void label_entfernen(Hauptzustand& z, const std::string& label) {
  z.lokale_seiten.erase(label);
  z.erlaubte_adressen.erase(label);
  z.vorgemerkt.erase(label);
  z.ladefehler.erase(label);
  const auto it = z.labels.find(label);
  if (it == z.labels.end()) return;
  if (const auto* tab = std::get_if<TabZuordnung>(&it->second)) z.tabs.erase(tab->id);
  z.labels.erase(it);
}

}  // namespace

bool fenster_reihenfolge(std::string_view a, std::string_view b) {
  if (a == b) return false;
  if (a == HAUPTFENSTER) return true;
  if (b == HAUPTFENSTER) return false;
  return a < b;
}

std::vector<std::string> fenster_labels(Huelle& huelle) {
  std::vector<std::string> labels;
  {
    auto z = huelle.zustand_sperren();
    labels.reserve(z->fenster.size());
    for (const auto& [label, eintrag] : z->fenster) labels.push_back(label);
  }
  std::sort(labels.begin(), labels.end(), [](const std::string& a, const std::string& b) {
    return fenster_reihenfolge(a, b);
  });
  return labels;
}

void aktives_fenster_setzen(Huelle& huelle, const std::string& label) {
  auto z = huelle.zustand_sperren();
  if (z->fenster.contains(label)) z->letztes_fenster = label;
}

std::optional<std::string> aktives_fenster(Huelle& huelle) {
  auto z = huelle.zustand_sperren();
  if (z->letztes_fenster && z->fenster.contains(*z->letztes_fenster)) return z->letztes_fenster;
  if (z->fenster.empty()) return std::nullopt;
  if (z->fenster.contains(std::string(HAUPTFENSTER))) return std::string(HAUPTFENSTER);
  return z->fenster.begin()->first;  // std::map: the first label in byte order
}

std::size_t fenster_vergessen(Huelle& huelle, const std::string& label) {
  auto z = huelle.zustand_sperren();
  z->fenster.erase(label);
  std::vector<std::string> eigene;
  for (const auto& [webview, zuordnung] : z->labels)
    if (besitzer(zuordnung) == label) eigene.push_back(webview);
  for (const auto& webview : eigene) label_entfernen(*z, webview);
  if (z->letztes_fenster == label) z->letztes_fenster.reset();
  return z->fenster.size();
}

std::string erp_fenster_label(Huelle& huelle) {
  auto z = huelle.zustand_sperren();
  return "erp-" + std::to_string(z->naechstes_erp_fenster++);
}

std::optional<bool> eintrag_flag(Huelle& huelle, const std::string& label) {
  auto z = huelle.zustand_sperren();
  const auto it = z->fenster.find(label);
  if (it == z->fenster.end()) return std::nullopt;
  return !it->second.leiste_label && it->second.tabliste.ids.size() >= 2;
}

bool tab_umhaengen(Huelle& huelle, std::uint32_t id, const std::string& quelle, const std::string& ziel) {
  auto z = huelle.zustand_sperren();
  const auto besitz = z->labels.find(tab_label(id));
  if (besitz == z->labels.end()) return false;
  const auto* tab = std::get_if<TabZuordnung>(&besitz->second);
  if (tab == nullptr || tab->fenster != quelle || tab->id != id) return false;
  const auto q = z->fenster.find(quelle);
  if (q == z->fenster.end()) return false;
  auto& q_ids = q->second.tabliste.ids;
  if (std::find(q_ids.begin(), q_ids.end(), id) == q_ids.end() || q_ids.size() < 2) return false;
  const auto zi = z->fenster.find(ziel);
  if (zi == z->fenster.end() || ziel == quelle) return false;
  auto& z_ids = zi->second.tabliste.ids;
  if (z_ids.size() >= tabs::MAX_TABS || std::find(z_ids.begin(), z_ids.end(), id) != z_ids.end())
    return false;

  tabs::tab_entfernen(q->second.tabliste, id);
  tabs::tab_hinzufuegen(zi->second.tabliste, id, true);
  besitz->second = TabZuordnung{ziel, id};
  if (const auto t = z->tabs.find(id); t != z->tabs.end()) t->second.gesendeter_zustand.reset();
  return true;
}

void eintrag_setzen(Huelle& huelle, std::uint32_t id, bool anmeldeseite) {
  auto z = huelle.zustand_sperren();
  if (const auto t = z->tabs.find(id); t != z->tabs.end()) t->second.anmeldung = anmeldeseite;
}

void tab_system_setzen(Huelle& huelle, const std::string& label, bool test,
                       std::optional<std::string> adresse) {
  auto z = huelle.zustand_sperren();
  const auto besitz = z->labels.find(label);
  if (besitz == z->labels.end()) return;
  const auto* tab = std::get_if<TabZuordnung>(&besitz->second);
  if (tab == nullptr) return;
  const auto t = z->tabs.find(tab->id);
  if (t == z->tabs.end()) return;
  t->second.test = test;
  t->second.adresse = std::move(adresse);
}

bool ist_testsystem(Huelle& huelle, const std::string& label) {
  auto z = huelle.zustand_sperren();
  const auto besitz = z->labels.find(label);
  if (besitz != z->labels.end()) {
    if (const auto* tab = std::get_if<TabZuordnung>(&besitz->second)) {
      const auto t = z->tabs.find(tab->id);
      return t != z->tabs.end() && t->second.test;
    }
  }
  const auto p = z->popup_test.find(label);
  return p != z->popup_test.end() && p->second;
}

std::optional<std::string> server_fuer_label(Huelle& huelle, const std::string& label) {
  const bool test = ist_testsystem(huelle, label);
  auto z = huelle.zustand_sperren();
  return test ? z->testserver : z->server;
}

std::optional<WebviewZuordnung> zuordnung_lesen(Huelle& huelle, const std::string& label) {
  auto z = huelle.zustand_sperren();
  const auto it = z->labels.find(label);
  if (it == z->labels.end()) return std::nullopt;
  return zuordnung_kopieren(it->second);
}

void einstellungen_fenster_melden(Huelle& huelle, bool offen) {
  auto z = huelle.zustand_sperren();
  const std::string label(EINSTELLUNGEN_LABEL);
  if (offen) z->labels.insert_or_assign(label, EinstellungenZuordnung{});
  else z->labels.erase(label);
}

void label_vergessen(Huelle& huelle, const std::string& label) {
  auto z = huelle.zustand_sperren();
  z->popup_test.erase(label);
  label_entfernen(*z, label);
}

void ladefehler_merken(Huelle& huelle, const std::string& label, url::Url adresse) {
  auto z = huelle.zustand_sperren();
  z->ladefehler.insert_or_assign(label, std::move(adresse));
}

void adresse_merken(Huelle& huelle, const std::string& label, url::Url adresse) {
  auto z = huelle.zustand_sperren();
  z->erlaubte_adressen.insert_or_assign(label, std::move(adresse));
}

void label_vormerken(Huelle& huelle, const std::string& label) {
  auto z = huelle.zustand_sperren();
  z->vorgemerkt.insert(label);
}

bool label_vorgemerkt(Huelle& huelle, const std::string& label) {
  auto z = huelle.zustand_sperren();
  return z->vorgemerkt.contains(label);
}

bool ist_vorgeladen(Huelle& huelle, const std::string& label) {
  auto z = huelle.zustand_sperren();
  return z->vorgeladen.contains(label);
}

void vorgeladen_seite(Huelle& huelle, const std::string& label, bool eigene) {
  auto z = huelle.zustand_sperren();
  if (const auto it = z->vorgeladen.find(label); it != z->vorgeladen.end()) it->second.eigene_seite = eigene;
}

bool vorgeladen_mit_eigener_seite(Huelle& huelle, const std::string& label) {
  auto z = huelle.zustand_sperren();
  const auto it = z->vorgeladen.find(label);
  return it != z->vorgeladen.end() && it->second.eigene_seite;
}

std::optional<std::string> server_lesen(Huelle& huelle) {
  auto z = huelle.zustand_sperren();
  return z->server;
}

std::tuple<std::optional<std::string>, std::optional<std::string>, bool> server_paar(Huelle& huelle) {
  auto z = huelle.zustand_sperren();
  return {z->server, z->testserver, z->test_anbieten};
}

druck::Druckereinstellungen drucker_einstellungen(Huelle& huelle) {
  auto z = huelle.zustand_sperren();
  return z->drucker;
}

bool thema_setzen(Huelle& huelle, const std::string& system, anmeldung::Thema thema,
                  std::optional<std::string> skin) {
  auto z = huelle.zustand_sperren();
  Systemthema neu{thema, std::move(skin)};
  const auto it = z->systemthemen.find(system);
  if (it != z->systemthemen.end() && it->second == neu) return false;
  z->systemthemen.insert_or_assign(system, std::move(neu));
  return true;
}

std::optional<Systemthema> systemthema_lesen(Huelle& huelle, const std::string& system) {
  auto z = huelle.zustand_sperren();
  const auto it = z->systemthemen.find(system);
  if (it == z->systemthemen.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> emails_lesen(Huelle& huelle, const std::string& system) {
  auto z = huelle.zustand_sperren();
  const auto it = z->anmeldung.emails.find(system);
  if (it == z->anmeldung.emails.end()) return {};
  return it->second;
}

std::optional<update::UpdateDaten> geladenes_update(Huelle& huelle) {
  auto u = huelle.update_sperren();
  return u->download;
}

void update_setzen(Huelle& huelle, update::UpdateZustand zustand) {
  auto u = huelle.update_sperren();
  *u = std::move(zustand);
}

}  // namespace quorva::huelle
