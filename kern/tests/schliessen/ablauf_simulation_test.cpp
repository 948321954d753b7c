// Runs the close protocol against simulated pages: every combination of page behaviours and
// every order in which the pages answer, with the guard driven by a test clock. After each run
// no page may have been closed without being asked and left, a request may go ahead exactly
// when no page stayed, and no tab of a called-off request may be left on about:blank.

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schliessen/ablauf.hpp"

namespace quorva::schliessen {
namespace {

enum class Verhalten {
  verlaesst,       // leaves at once
  fragt_geht,      // shows its leave prompt; the user leaves
  fragt_bleibt,    // shows its leave prompt; the user stays
  bricht_ab,       // cancels the navigation at once, without a prompt
  schweigt,        // answers probes but never navigates
  haengt,          // shows its prompt, the user leaves, the navigation takes 20 s
  spaet,           // answers, is given up, then leaves after all
  lokal,           // no server page
  unmoeglich,      // the navigation to about:blank cannot be started
  weg,             // the tab's webview is gone when the protocol reaches it
};
constexpr std::array ALLE_VERHALTEN{Verhalten::verlaesst, Verhalten::fragt_geht, Verhalten::fragt_bleibt,
                                    Verhalten::bricht_ab, Verhalten::schweigt,   Verhalten::haengt,
                                    Verhalten::spaet,     Verhalten::lokal,      Verhalten::unmoeglich,
                                    Verhalten::weg};

const char* name(Verhalten v) {
  constexpr const char* namen[] = {"verlaesst", "fragt_geht", "fragt_bleibt", "bricht_ab", "schweigt",
                                   "haengt",    "spaet",      "lokal",        "unmoeglich", "weg"};
  return namen[static_cast<int>(v)];
}

// Whether the page stays when asked to leave for this request.
bool bleibt(Verhalten v, const SchliessAnfrage& anfrage) {
  switch (v) {
    case Verhalten::fragt_bleibt:
    case Verhalten::bricht_ab:
    case Verhalten::schweigt:
    case Verhalten::unmoeglich:
      return true;
    case Verhalten::spaet:  // its late leave closes a single tab, but calls a larger request off
      return !std::holds_alternative<TabAnfrage>(anfrage);
    default:
      return false;
  }
}

struct Tab {
  std::uint32_t id = 0;
  std::string fenster;
  Verhalten verhalten = Verhalten::verlaesst;
  std::uint64_t rang = 0;     // place in the order of answers
  bool da = true;             // the tab still exists
  bool zeigt_seite = true;    // its server page is shown (not about:blank)
  bool zugestimmt = false;    // the page has agreed to be left (its navigation started)
  bool dialog = false;        // its leave prompt is open
  bool probe_offen = false;   // a probe waits for the prompt to close
};

enum class Ereignisart { navigation_beginnt, navigation_fertig, navigation_abgebrochen, dialog_zu };

struct Ereignis {
  Ereignisart art;
  std::uint32_t tab;
};

struct Welt {
  SchliessRegister r;
  std::map<std::uint32_t, Tab> tabs;
  std::multimap<std::uint64_t, Ereignis> ereignisse;
  std::uint64_t jetzt = 0;
  std::vector<SchliessAnfrage> ausgefuehrt;
  std::vector<std::string> fehler;

  std::string seite(const Tab& t) const { return "https://erp.example/seite/" + std::to_string(t.id); }

  void planen(std::uint64_t zeit, Ereignisart art, std::uint32_t tab) { ereignisse.emplace(zeit, Ereignis{art, tab}); }

  // A new navigation of the tab (back to its page, or the tab closed) ends its pending ones.
  void abbrechen(std::uint32_t tab) {
    std::erase_if(ereignisse, [&](const auto& e) { return e.second.tab == tab; });
  }

  bool betroffen(const Tab& t, const SchliessAnfrage& a) const {
    if (const auto* tab = std::get_if<TabAnfrage>(&a)) return t.id == tab->id;
    if (const auto* f = std::get_if<FensterAnfrage>(&a)) return t.fenster == f->fenster;
    return true;
  }

  void verlassen_senden(Tab& t, Aktionen& liste) {
    const std::uint64_t spaeter = 1500 + 1000 * t.rang;
    abbrechen(t.id);  // a navigation still in flight is replaced by this one
    switch (t.verhalten) {
      case Verhalten::weg:
        t.da = false;
        append(liste, schliessen_vergessen(r, t.id));
        return;
      case Verhalten::unmoeglich:
        append(liste, verlassen_unmoeglich(r, t.id));
        return;
      case Verhalten::verlaesst:
        planen(jetzt + 10 + 50 * t.rang, Ereignisart::navigation_beginnt, t.id);
        planen(jetzt + 20 + 50 * t.rang, Ereignisart::navigation_fertig, t.id);
        return;
      case Verhalten::bricht_ab:
        planen(jetzt + 10 + 50 * t.rang, Ereignisart::navigation_abgebrochen, t.id);
        return;
      case Verhalten::fragt_geht:
        t.dialog = true;
        planen(jetzt + spaeter, Ereignisart::dialog_zu, t.id);
        planen(jetzt + spaeter + 10, Ereignisart::navigation_beginnt, t.id);
        planen(jetzt + spaeter + 20, Ereignisart::navigation_fertig, t.id);
        return;
      case Verhalten::fragt_bleibt:
        t.dialog = true;
        planen(jetzt + spaeter, Ereignisart::dialog_zu, t.id);
        planen(jetzt + spaeter + 5, Ereignisart::navigation_abgebrochen, t.id);
        return;
      case Verhalten::haengt:
        t.dialog = true;
        planen(jetzt + spaeter, Ereignisart::dialog_zu, t.id);
        planen(jetzt + spaeter + 10, Ereignisart::navigation_beginnt, t.id);
        planen(jetzt + spaeter + 20000, Ereignisart::navigation_fertig, t.id);
        return;
      case Verhalten::spaet:
        planen(jetzt + spaeter, Ereignisart::navigation_beginnt, t.id);
        planen(jetzt + spaeter + 10, Ereignisart::navigation_fertig, t.id);
        return;
      case Verhalten::schweigt:
      case Verhalten::lokal:
        return;
    }
  }

  static void append(Aktionen& liste, const Aktionen& neu) { liste.insert(liste.end(), neu.begin(), neu.end()); }

  // The close executor: front to back, the list may grow while it runs.
  void ausfuehren(Aktionen liste) {
    for (std::size_t i = 0; i < liste.size(); ++i) {
      const SchliessAktion a = liste[i];
      auto it = tabs.find(a.tab);
      Tab* t = it == tabs.end() || !it->second.da ? nullptr : &it->second;
      switch (a.art) {
        case AKTION_VERLASSEN:
          if (!t) {
            append(liste, schliessen_vergessen(r, a.tab));
          } else {
            verlassen_senden(*t, liste);
          }
          break;
        case AKTION_PROBE:
          if (!t) {
            append(liste, schliessen_vergessen(r, a.tab));
          } else if (t->dialog) {
            t->probe_offen = true;
          } else {
            schliessen_beantwortet(r, t->id, jetzt);
          }
          break;
        case AKTION_AKTIVIEREN:
          break;
        case AKTION_AUSFUEHREN: {
          const auto& anfrage = std::get<SchliessAnfrage>(a.nutzlast);
          if (std::find(ausgefuehrt.begin(), ausgefuehrt.end(), anfrage) != ausgefuehrt.end()) {
            fehler.push_back("request carried out twice");
          }
          ausgefuehrt.push_back(anfrage);
          for (auto& [id, tab] : tabs) {
            if (!tab.da || !betroffen(tab, anfrage)) continue;
            if (tab.zeigt_seite && !tab.zugestimmt && tab.verhalten != Verhalten::lokal) {
              fehler.push_back("tab " + std::to_string(id) + " closed without its page agreeing");
            }
            tab.da = false;
            abbrechen(id);
          }
          break;
        }
        case AKTION_ZURUECK:
          if (t) {
            if (std::get<std::string>(a.nutzlast) != seite(*t)) {
              fehler.push_back("tab " + std::to_string(t->id) + " sent to a wrong address");
            }
            abbrechen(t->id);
            t->zeigt_seite = true;
            t->zugestimmt = false;
            t->dialog = false;
            t->probe_offen = false;
          }
          break;
        default:
          fehler.push_back("unknown action");
      }
    }
  }

  void ereignis(const Ereignis& e) {
    Tab& t = tabs.at(e.tab);
    switch (e.art) {
      case Ereignisart::dialog_zu:
        t.dialog = false;
        if (t.probe_offen) {
          t.probe_offen = false;
          schliessen_beantwortet(r, t.id, jetzt);
        }
        break;
      case Ereignisart::navigation_beginnt:
        t.zugestimmt = true;
        navigation_vermerken(r, t.id, jetzt);
        break;
      case Ereignisart::navigation_fertig:
        t.zeigt_seite = false;
        ausfuehren(seite_verlassen(r, t.id, true));
        break;
      case Ereignisart::navigation_abgebrochen:
        ausfuehren(seite_verlassen(r, t.id, false));
        break;
    }
  }

  // What the coordinator reads of the windows before it registers a request. The first tab of
  // a window is its active one; with several windows only that of main is seen.
  std::vector<Tabangabe> angaben(const SchliessAnfrage& anfrage) const {
    std::vector<Tabangabe> aus;
    std::map<std::string, bool> erster;
    for (const auto& [id, t] : tabs) {
      if (!t.da) continue;
      const bool aktiv = !erster.contains(t.fenster);
      erster[t.fenster] = true;
      if (!betroffen(t, anfrage)) continue;
      const bool gesehen = !std::holds_alternative<AlleAnfrage>(anfrage) || t.fenster == "main";
      const bool server = t.zeigt_seite && t.verhalten != Verhalten::lokal;
      const std::string adresse = t.verhalten == Verhalten::lokal ? "quorva://lokal/start.html"
                                  : t.zeigt_seite                 ? seite(t)
                                                                  : "about:blank";
      aus.push_back(Tabangabe{t.fenster, adresse, id, server, gesehen && aktiv});
    }
    return aus;
  }

  void anfordern(const SchliessAnfrage& anfrage) { ausfuehren(schliessen_eintragen(r, anfrage, angaben(anfrage), jetzt)); }

  // Runs the requests at their times until nothing is pending, then lets the recent entries expire.
  void laufen(std::vector<std::pair<std::uint64_t, SchliessAnfrage>> anfragen) {
    std::uint64_t takt = 100;
    std::size_t naechste = 0;
    while (naechste < anfragen.size() || !r.eintraege.empty() || !ereignisse.empty()) {
      std::uint64_t bis = takt;
      if (naechste < anfragen.size()) bis = std::min(bis, anfragen[naechste].first);
      if (!ereignisse.empty()) bis = std::min(bis, ereignisse.begin()->first);
      jetzt = bis;
      if (naechste < anfragen.size() && anfragen[naechste].first == jetzt) {
        anfordern(anfragen[naechste++].second);
      } else if (!ereignisse.empty() && ereignisse.begin()->first == jetzt) {
        const Ereignis e = ereignisse.begin()->second;
        ereignisse.erase(ereignisse.begin());
        ereignis(e);
      } else {
        ausfuehren(schliessen_zeitschritt(r, jetzt));
        takt += 100;
      }
      if (jetzt > 200000) {
        fehler.push_back("protocol never finished");
        return;
      }
    }
    jetzt += ZULETZT_MS;
    ausfuehren(schliessen_zeitschritt(r, jetzt));
    if (!r.leer()) fehler.push_back("register not empty at the end");
  }
};

std::string beschreibung(const std::vector<Verhalten>& v, const std::vector<std::uint64_t>& raenge) {
  std::ostringstream aus;
  for (std::size_t i = 0; i < v.size(); ++i) aus << (i ? ", " : "") << "tab " << i + 1 << " " << name(v[i]) << " #" << raenge[i];
  return aus.str();
}

// The checks after a run: a request went ahead exactly when none of its pages stayed, and
// every server tab still open shows its page.
void pruefen(const Welt& w, const SchliessAnfrage& letzte, bool haette_ausfuehren_muessen, const std::string& fall) {
  for (const std::string& f : w.fehler) ADD_FAILURE() << fall << ": " << f;
  const bool ausgefuehrt = std::find(w.ausgefuehrt.begin(), w.ausgefuehrt.end(), letzte) != w.ausgefuehrt.end();
  EXPECT_EQ(ausgefuehrt, haette_ausfuehren_muessen) << fall;
  for (const auto& [id, t] : w.tabs) {
    if (t.da && t.verhalten != Verhalten::lokal) {
      EXPECT_TRUE(t.zeigt_seite) << fall << ": tab " << id << " left on about:blank";
    }
  }
}

template <class F>
void jede_kombination(std::size_t n, F&& f) {
  std::vector<std::size_t> wahl(n, 0);
  for (;;) {
    std::vector<Verhalten> v;
    for (std::size_t k : wahl) v.push_back(ALLE_VERHALTEN[k]);
    std::vector<std::uint64_t> raenge(n);
    std::iota(raenge.begin(), raenge.end(), 0);
    do {
      f(v, raenge);
    } while (std::next_permutation(raenge.begin(), raenge.end()));
    std::size_t i = 0;
    while (i < n && ++wahl[i] == ALLE_VERHALTEN.size()) wahl[i++] = 0;
    if (i == n) return;
  }
}

Welt welt_mit(const std::vector<Verhalten>& v, const std::vector<std::uint64_t>& raenge) {
  Welt w;
  for (std::size_t i = 0; i < v.size(); ++i) {
    Tab t;
    t.id = static_cast<std::uint32_t>(i + 1);
    t.fenster = "main";
    t.verhalten = v[i];
    t.rang = raenge[i];
    t.zeigt_seite = v[i] != Verhalten::lokal;
    w.tabs.emplace(t.id, t);
  }
  return w;
}

TEST(SchliessenSimulation, EinTab) {
  for (Verhalten v : ALLE_VERHALTEN) {
    Welt w = welt_mit({v, Verhalten::verlaesst}, {0, 1});
    const SchliessAnfrage anfrage = TabAnfrage{"main", 1};
    w.laufen({{0, anfrage}});
    pruefen(w, anfrage, !bleibt(v, anfrage), name(v));
    EXPECT_TRUE(w.tabs.at(2).da) << name(v);
  }
}

TEST(SchliessenSimulation, FensterUndAlleInJederReihenfolge) {
  for (const SchliessAnfrage& anfrage : {SchliessAnfrage{FensterAnfrage{"main"}}, SchliessAnfrage{AlleAnfrage{}}}) {
    jede_kombination(3, [&](const std::vector<Verhalten>& v, const std::vector<std::uint64_t>& raenge) {
      Welt w = welt_mit(v, raenge);
      w.laufen({{0, anfrage}});
      const bool geht = std::none_of(v.begin(), v.end(), [&](Verhalten x) { return bleibt(x, anfrage); });
      pruefen(w, anfrage, geht, beschreibung(v, raenge));
    });
  }
}

// A window request is taken into a quit that arrives later: while pages are still leaving,
// after some were given up, or when most have answered.
void beenden_nach_fensteranfrage(std::uint64_t spaeter) {
  const SchliessAnfrage fenster = FensterAnfrage{"main"};
  const SchliessAnfrage alle = AlleAnfrage{};
  {
    jede_kombination(3, [&](const std::vector<Verhalten>& v, const std::vector<std::uint64_t>& raenge) {
      Welt w = welt_mit(v, raenge);
      Tab anderer;
      anderer.id = 9;
      anderer.fenster = "b";
      anderer.verhalten = Verhalten::fragt_geht;
      w.tabs.emplace(9, anderer);
      w.laufen({{0, fenster}, {spaeter, alle}});
      // Every page that stays when asked by the window request stays when the quit asks again.
      const bool geht = std::none_of(v.begin(), v.end(), [&](Verhalten x) { return bleibt(x, alle); });
      const std::string fall = beschreibung(v, raenge) + ", quit at " + std::to_string(spaeter);
      pruefen(w, alle, geht, fall);
      const bool fenster_ging = std::find(w.ausgefuehrt.begin(), w.ausgefuehrt.end(), fenster) != w.ausgefuehrt.end();
      if (fenster_ging) {
        EXPECT_TRUE(geht) << fall;
      }
    });
  }
}

TEST(SchliessenSimulation, BeendenNimmtFensteranfrageFruehAuf) { beenden_nach_fensteranfrage(300); }
TEST(SchliessenSimulation, BeendenNimmtFensteranfrageNachAbsageAuf) { beenden_nach_fensteranfrage(1700); }
TEST(SchliessenSimulation, BeendenNimmtFensteranfrageSpaetAuf) { beenden_nach_fensteranfrage(3100); }

}  // namespace
}  // namespace quorva::schliessen
