/*
 * Decides which webview may call which command from which address. Each command has an allow and a
 * deny permission; capabilities bundle permissions with windows, webviews and the local or remote
 * origins they hold for. Zugriffstabelle resolves capabilities into entries per command, starting
 * with the static ones, and more can be added at run time. zulassen() then reads only these
 * entries. A mutex guards the table, so adding and checking may happen on different threads.
 */
#include "konfiguration/zugriff.hpp"

#include <algorithm>

#include "konfiguration/lokale_seiten.hpp"

namespace quorva::konfiguration {

namespace {

struct StatischeFaehigkeit {
  std::string_view kennung;
  std::string_view webview;
  std::vector<std::string_view> befehle;
};

// Each row gives a capability name, the webview pattern and the commands it opens, for local pages
// only. A command has to appear in BEFEHLE too, otherwise its permission does not exist and the
// whole row is rejected.
const std::vector<StatischeFaehigkeit>& statische_tabelle() {
  static const std::vector<StatischeFaehigkeit> tabelle{
      {"einstellungen-fenster", "einstellungen",
       {"quorva_abbrechen", "quorva_drucker_lesen", "quorva_einstellungen_lesen",
        "quorva_einstellungen_speichern", "quorva_info", "quorva_probedruck",
        "quorva_update_installieren", "quorva_update_pruefen", "quorva_update_stand"}},
      {"tab-webviews", "tab-*",
       {"quorva_change_server", "quorva_einstellungen_lesen", "quorva_einstellungen_speichern",
        "quorva_hintergrund", "quorva_info", "quorva_retry", "quorva_systeme_lesen",
        "quorva_waehlen"}},
      {"tab-leisten", "leiste-*",
       {"quorva_fenster", "quorva_tab_aktivieren", "quorva_tab_loesen", "quorva_tab_neu",
        "quorva_tab_schliessen", "quorva_tab_verschieben", "quorva_tabs_zustand"}},
      // No webview bears this label: the print commands are opened only at run time.
      {"druckbefehle", "keine-webview", {"quorva_druck_drucken", "quorva_druck_status"}},
  };
  return tabelle;
}

bool irgendein_muster_passt(const std::vector<std::string>& muster, std::string_view text) {
  return std::any_of(muster.begin(), muster.end(),
                     [&](const std::string& m) { return muster_passt(m, text); });
}

// A remote pattern is an origin, "/", and a glob over the rest of the address. The literal
// origin and slash must match exactly, so the host of the address is the pattern's host.
bool fern_passt(std::string_view muster, std::string_view adresse) {
  return muster_passt(muster, adresse);
}

// An entry without a remote pattern holds for local pages only, one with a pattern for remote
// pages only. Even a pattern of "*" therefore never covers a local page.
bool kontext_passt(const Eintrag& eintrag, bool lokal, std::string_view adresse) {
  if (!eintrag.fern) return lokal;
  return !lokal && fern_passt(*eintrag.fern, adresse);
}

}  // namespace

std::string erlaubnis_kennung(std::string_view befehl, bool erlauben) {
  // The prefix has 7 characters. "quorva_tab_neu" becomes "tab-neu" and then
  // "allow-quorva-tab-neu" or "deny-quorva-tab-neu".
  std::string name(befehl.starts_with("quorva_") ? befehl.substr(7) : befehl);
  std::replace(name.begin(), name.end(), '_', '-');
  return std::string(erlauben ? "allow-quorva-" : "deny-quorva-") + name;
}

// "*" stands for any run of characters, including none and including "/"; everything else must
// match literally, and the whole text has to be covered.
bool muster_passt(std::string_view muster, std::string_view text) {
  // Iterative glob with backtracking to the last star.
  std::size_t m = 0, t = 0;
  std::size_t stern = std::string_view::npos, merke = 0;
  while (t < text.size()) {
    if (m < muster.size() && muster[m] == '*') {
      // Remembers the star and lets it match nothing at first; merke is where the text it covers
      // ends.
      stern = m++;
      merke = t;
    } else if (m < muster.size() && muster[m] == text[t]) {
      ++m;
      ++t;
    } else if (stern != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes behind it. For
      // "*ab" on "aab", "b" fails against the second "a", so the star takes the first "a" and "ab"
      // then fits. Going back to the last star is enough, as earlier ones gain nothing by growing.
      m = stern + 1;
      t = ++merke;
    } else {
      return false;
    }
  }
  while (m < muster.size() && muster[m] == '*') ++m;
  return m == muster.size();
}

bool ist_lokal(std::string_view adresse) {
  if (!adresse.starts_with(LOKALER_URSPRUNG)) return false;
  if (adresse.size() == LOKALER_URSPRUNG.size()) return true;
  // The character after the origin must end it. Otherwise a longer host name or port that merely
  // begins with the same text would count as local.
  const char naechstes = adresse[LOKALER_URSPRUNG.size()];
  return naechstes == '/' || naechstes == '?' || naechstes == '#';
}

std::vector<Erlaubnis> erlaubnisse() {
  std::vector<Erlaubnis> liste;
  for (std::string_view befehl : BEFEHLE) {
    liste.push_back({erlaubnis_kennung(befehl, true), {std::string(befehl)}, {}});
    liste.push_back({erlaubnis_kennung(befehl, false), {}, {std::string(befehl)}});
  }
  return liste;
}

std::vector<Faehigkeit> statische_faehigkeiten() {
  std::vector<Faehigkeit> liste;
  for (const auto& s : statische_tabelle()) {
    Faehigkeit f;
    f.kennung = s.kennung;
    f.webviews = {std::string(s.webview)};
    f.lokal = true;
    for (std::string_view befehl : s.befehle) f.erlaubnisse.push_back(erlaubnis_kennung(befehl, true));
    liste.push_back(std::move(f));
  }
  return liste;
}

// The permissions must be in place before the capabilities are added, because adding looks them up
// by name. Every command gets a row at once, even if no capability opens it.
Zugriffstabelle::Zugriffstabelle() : erlaubnisse_(erlaubnisse()) {
  for (std::string_view befehl : BEFEHLE) tabelle_.push_back({std::string(befehl), {}});
  for (const auto& f : statische_faehigkeiten()) {
    auto ergebnis = faehigkeit_hinzufuegen(f);
    (void)ergebnis;  // fixed data: every permission exists
  }
}

// Resolves all permission names before touching the table, so an unknown name returns an error and
// leaves nothing half added. Entries are only appended: adding a capability twice stores them
// twice, which does not alter the decision.
Ergebnis<void, std::string> Zugriffstabelle::faehigkeit_hinzufuegen(const Faehigkeit& faehigkeit) {
  std::lock_guard lock(sperre_);
  std::vector<const Erlaubnis*> gefunden;
  for (const auto& kennung : faehigkeit.erlaubnisse) {
    auto it = std::find_if(erlaubnisse_.begin(), erlaubnisse_.end(),
                           [&](const Erlaubnis& e) { return e.kennung == kennung; });
    if (it == erlaubnisse_.end()) return fehlschlag("unbekannte Erlaubnis " + kennung);
    gefunden.push_back(&*it);
  }
  std::vector<Eintrag> kontexte;
  // One context for local pages and one per remote pattern. A capability with neither adds no
  // entries.
  if (faehigkeit.lokal) kontexte.push_back({std::nullopt, faehigkeit.fenster, faehigkeit.webviews});
  for (const auto& muster : faehigkeit.fern) kontexte.push_back({muster, faehigkeit.fenster, faehigkeit.webviews});

  // The returned reference is valid only until the next row is added, since that can move the
  // rows. The loops below therefore fetch it anew for each entry.
  auto eintraege_von = [&](const std::string& befehl) -> Befehlseintraege& {
    auto it = std::find_if(tabelle_.begin(), tabelle_.end(), [&](const auto& p) { return p.first == befehl; });
    if (it != tabelle_.end()) return it->second;
    tabelle_.push_back({befehl, {}});
    return tabelle_.back().second;
  };
  for (const Erlaubnis* e : gefunden) {
    for (const auto& befehl : e->erlaubt)
      for (const auto& k : kontexte) eintraege_von(befehl).erlaubt.push_back(k);
    for (const auto& befehl : e->verboten)
      for (const auto& k : kontexte) eintraege_von(befehl).verboten.push_back(k);
  }
  return {};
}

bool Zugriffstabelle::zulassen(std::string_view befehl, std::string_view webview,
                               std::string_view fenster, std::string_view adresse) const {
  const bool lokal = ist_lokal(adresse);
  std::lock_guard lock(sperre_);
  auto it = std::find_if(tabelle_.begin(), tabelle_.end(), [&](const auto& p) { return p.first == befehl; });
  // An unknown command is refused, and so is a known one without a matching allow entry.
  if (it == tabelle_.end()) return false;
  const auto& e = it->second;
  // Deny entries come first and override any allow entry. They are compared by address only, so
  // one of them blocks the command for all windows and webviews in that context.
  for (const auto& v : e.verboten)
    if (kontext_passt(v, lokal, adresse)) return false;
  // The address must fit, and then either the webview or the window pattern is enough. An entry
  // with both lists empty never allows anything.
  return std::any_of(e.erlaubt.begin(), e.erlaubt.end(), [&](const Eintrag& a) {
    return kontext_passt(a, lokal, adresse) &&
           (irgendein_muster_passt(a.webviews, webview) || irgendein_muster_passt(a.fenster, fenster));
  });
}

// Returns a copy made under the lock, so the caller can read it while other threads add
// capabilities; an unknown command gives empty lists.
Befehlseintraege Zugriffstabelle::eintraege(std::string_view befehl) const {
  std::lock_guard lock(sperre_);
  for (const auto& p : tabelle_)
    if (p.first == befehl) return p.second;
  return {};
}

}  // namespace quorva::konfiguration
