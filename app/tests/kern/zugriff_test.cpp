/*
 * Checks who may call which command: a table answers for a command, a webview label, a window
 * label and a page address. The first tests cover the parts it rests on, namely permission names,
 * label patterns and the local origin. Then the built-in table is compared with a full list of
 * expected grants, and the last tests add capabilities at run time. Each of those builds its own
 * table, so no grant leaks from one test into another.
 */
#include "konfiguration/zugriff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace quorva::konfiguration;

namespace {

constexpr std::string_view LOKAL = "quorva://lokal/einstellungen.html";

TEST(Zugriff, ErlaubnisKennungen) {
  EXPECT_EQ(erlaubnis_kennung("quorva_change_server", true), "allow-quorva-change-server");
  EXPECT_EQ(erlaubnis_kennung("quorva_change_server", false), "deny-quorva-change-server");
  const auto alle = erlaubnisse();
  // Two permissions, allow and deny, for each of the 23 commands.
  EXPECT_EQ(alle.size(), 46u);
  std::set<std::string> kennungen;
  for (const auto& e : alle) {
    kennungen.insert(e.kennung);
    // The sum of 1 means that a permission either allows one command or denies one, never both and
    // never none.
    EXPECT_EQ(e.erlaubt.size() + e.verboten.size(), 1u) << e.kennung;
  }
  // A set drops duplicates, so the same size proves that the names are unique.
  EXPECT_EQ(kennungen.size(), 46u);
}

TEST(Zugriff, LabelMuster) {
  struct Fall {
    std::string_view muster, label;
    bool passt;
  };
  // A star also stands for nothing, so "tab-*" accepts "tab-". The pattern must cover the whole
  // label with exact case: "xtab-1" fails at the front, and "aXbY" fails because the final c is
  // missing.
  const Fall faelle[] = {
      {"tab-*", "tab-1", true},          {"tab-*", "tab-17", true},        {"tab-*", "tab-", true},
      {"tab-*", "Tab-1", false},         {"tab-*", "xtab-1", false},       {"leiste-*", "leiste-erp-2", true},
      {"einstellungen", "einstellungen", true}, {"einstellungen", "einstellungen2", false},
      {"einstellungen", "einstellunge", false}, {"a*b*c", "aXbYc", true},  {"a*b*c", "aXbY", false},
      {"*", "", true},                   {"", "", true},                   {"", "x", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(muster_passt(f.muster, f.label), f.passt) << f.muster << " " << f.label;
}

// The host must end right after "lokal", by the end of the address or a slash. A longer host, a
// port, other case or the local address inside another one's path does not count.
TEST(Zugriff, LokalerUrsprung) {
  EXPECT_TRUE(ist_lokal("quorva://lokal"));
  EXPECT_TRUE(ist_lokal("quorva://lokal/tabs.html?lang=de"));
  EXPECT_FALSE(ist_lokal("quorva://lokal.evil/tabs.html"));
  EXPECT_FALSE(ist_lokal("quorva://lokal:1/tabs.html"));
  EXPECT_FALSE(ist_lokal("quorva://LOKAL/tabs.html"));
  EXPECT_FALSE(ist_lokal("https://erp.quorva.example/quorva://lokal/"));
}

TEST(Zugriff, StatischeTabelle) {
  // A table built without arguments already holds the static capabilities; nothing has to be
  // loaded first.
  const Zugriffstabelle t;
  struct Fall {
    std::string_view befehl, webview, fenster, adresse;
    bool zugelassen;
  };
  const Fall faelle[] = {
      {"quorva_tab_neu", "tab-3", "main", "quorva://lokal/tabs.html", false},
      {"quorva_tab_neu", "leiste-main", "main", "quorva://lokal/tabs.html", true},
      {"quorva_waehlen", "einstellungen", "einstellungen", LOKAL, false},
      {"quorva_abbrechen", "tab-1", "main", LOKAL, false},
      {"quorva_abbrechen", "einstellungen", "einstellungen", LOKAL, true},
      // A tab showing a server page never reaches a page command.
      {"quorva_info", "tab-1", "main", "https://erp.quorva.example/", false},
      {"quorva_info", "tab-1", "main", "quorva://lokal/fehler.html", true},
      // The first-start settings page in a tab.
      {"quorva_einstellungen_speichern", "tab-2", "main", LOKAL, true},
      {"quorva_drucker_lesen", "tab-2", "main", LOKAL, false},
      {"quorva_update_stand", "tab-2", "main", LOKAL, false},
      // The print commands: no webview through the configuration.
      {"quorva_druck_status", "tab-1", "main", "quorva://lokal/tabs.html", false},
      {"quorva_druck_status", "einstellungen", "einstellungen", LOKAL, false},
      {"quorva_druck_status", "keine-webview", "", LOKAL, true},
      // Popups match no pattern.
      {"quorva_info", "fenster-1", "fenster-1", LOKAL, false},
      // Unknown or misspelt commands have no entries.
      {"quorva_INFO", "einstellungen", "einstellungen", LOKAL, false},
      {"quorva_info ", "einstellungen", "einstellungen", LOKAL, false},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(t.zulassen(f.befehl, f.webview, f.fenster, f.adresse), f.zugelassen)
        << f.befehl << " " << f.webview << " " << f.adresse;
  std::size_t eintraege = 0;
  for (auto b : BEFEHLE) {
    const auto e = t.eintraege(b);
    EXPECT_TRUE(e.verboten.empty());
    for (const auto& a : e.erlaubt) {
      // No remote origin is set in a static entry, so these grants hold for local pages only.
      EXPECT_FALSE(a.fern.has_value());
      EXPECT_EQ(a.webviews.size(), 1u);
      EXPECT_TRUE(a.fenster.empty());
    }
    eintraege += e.erlaubt.size();
  }
  // 20 commands are granted to one label pattern and three to two: 20 + 3 * 2 = 26. A new static
  // grant changes this number and the expected map in the next test.
  EXPECT_EQ(eintraege, 26u);
}

// The resolved table of the configuration, command by command, and the four capabilities
// behind it; each allow permission allows exactly its own command, each deny denies it.
TEST(Zugriff, AufgeloesteTabelleVollstaendig) {
  const std::map<std::string_view, std::vector<std::string>> erwartet{
      {"quorva_abbrechen", {"einstellungen"}},
      {"quorva_change_server", {"tab-*"}},
      {"quorva_druck_drucken", {"keine-webview"}},
      {"quorva_druck_status", {"keine-webview"}},
      {"quorva_drucker_lesen", {"einstellungen"}},
      {"quorva_einstellungen_lesen", {"einstellungen", "tab-*"}},
      {"quorva_einstellungen_speichern", {"einstellungen", "tab-*"}},
      {"quorva_fenster", {"leiste-*"}},
      {"quorva_hintergrund", {"tab-*"}},
      {"quorva_info", {"einstellungen", "tab-*"}},
      {"quorva_probedruck", {"einstellungen"}},
      {"quorva_retry", {"tab-*"}},
      {"quorva_systeme_lesen", {"tab-*"}},
      {"quorva_tab_aktivieren", {"leiste-*"}},
      {"quorva_tab_loesen", {"leiste-*"}},
      {"quorva_tab_neu", {"leiste-*"}},
      {"quorva_tab_schliessen", {"leiste-*"}},
      {"quorva_tab_verschieben", {"leiste-*"}},
      {"quorva_tabs_zustand", {"leiste-*"}},
      {"quorva_update_installieren", {"einstellungen"}},
      {"quorva_update_pruefen", {"einstellungen"}},
      {"quorva_update_stand", {"einstellungen"}},
      {"quorva_waehlen", {"tab-*"}},
  };
  // Equal sizes together with the lookup of each command below catch both a command missing from
  // the map and a surplus entry in it.
  ASSERT_EQ(BEFEHLE.size(), erwartet.size());
  const Zugriffstabelle t;
  for (auto befehl : BEFEHLE) {
    ASSERT_TRUE(erwartet.contains(befehl)) << befehl;
    std::vector<std::string> labels;
    // A command granted by several capabilities has one entry for each, so the labels are gathered
    // over all entries. Sorting then makes the comparison independent of the order in which
    // capabilities were resolved.
    for (const auto& e : t.eintraege(befehl).erlaubt) labels.insert(labels.end(), e.webviews.begin(), e.webviews.end());
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, erwartet.at(befehl)) << befehl;
  }

  // Spelled-out samples, because the loop below otherwise compares names only with what
  // erlaubnis_kennung builds from the same command.
  const std::map<std::string, std::string> paare{
      {"allow-quorva-abbrechen", "quorva_abbrechen"},
      {"allow-quorva-einstellungen-speichern", "quorva_einstellungen_speichern"},
      {"allow-quorva-tab-verschieben", "quorva_tab_verschieben"},
      {"deny-quorva-druck-status", "quorva_druck_status"},
      {"deny-quorva-tabs-zustand", "quorva_tabs_zustand"},
  };
  for (const auto& e : erlaubnisse()) {
    ASSERT_EQ(e.erlaubt.size() + e.verboten.size(), 1u) << e.kennung;
    // Exactly one of the two lists has an element, as asserted just before, so index 0 is valid in
    // the one chosen.
    const std::string& befehl = e.erlaubt.empty() ? e.verboten[0] : e.erlaubt[0];
    EXPECT_EQ(e.kennung, erlaubnis_kennung(befehl, !e.erlaubt.empty()));
    if (auto it = paare.find(e.kennung); it != paare.end()) {
      EXPECT_EQ(befehl, it->second);
    }
  }

  const auto faehigkeiten = statische_faehigkeiten();
  ASSERT_EQ(faehigkeiten.size(), 4u);
  std::set<std::string> kennungen;
  for (const auto& f : faehigkeiten) {
    kennungen.insert(f.kennung);
    EXPECT_EQ(f.webviews.size(), 1u);
    EXPECT_TRUE(f.fenster.empty());
    EXPECT_TRUE(f.lokal);
    EXPECT_TRUE(f.fern.empty());
    // No static capability uses a deny permission, since one deny would block its command
    // everywhere.
    for (const auto& e : f.erlaubnisse) EXPECT_TRUE(e.starts_with("allow-quorva-")) << e;
  }
  EXPECT_EQ(kennungen.size(), 4u);
}

// A grant added at run time opens two print commands to one remote origin. The same call is
// refused before the grant and accepted after it, which shows that the grant alone makes the
// difference.
TEST(Zugriff, FaehigkeitZurLaufzeit) {
  Zugriffstabelle t;
  const std::string seite = "https://erp.quorva.example:8443/dokumente/1";
  EXPECT_FALSE(t.zulassen("quorva_druck_status", "tab-1", "main", seite));
  // The fields are name, webview patterns, window patterns, local flag, remote patterns and
  // permissions. With the local flag false, only the remote pattern can match.
  Faehigkeit druck{"druck-1", {"tab-*"}, {}, false, {"https://erp.quorva.example:8443/*"},
                   {"allow-quorva-druck-status", "allow-quorva-druck-drucken"}};
  ASSERT_TRUE(t.faehigkeit_hinzufuegen(druck).ok());
  EXPECT_TRUE(t.zulassen("quorva_druck_status", "tab-1", "main", seite));
  // The window list is empty, so a match on the webview is enough and the window "erp-2" does not
  // matter.
  EXPECT_TRUE(t.zulassen("quorva_druck_drucken", "tab-7", "erp-2", seite));
  // Other webviews, other origins, the local origin and look-alike hosts stay refused.
  EXPECT_FALSE(t.zulassen("quorva_druck_status", "leiste-main", "main", seite));
  // Scheme and port belong to the origin: a missing port and http are both refused. The slash
  // after 8443 in the pattern keeps out "8443.evil" and "84430", which merely begin alike.
  EXPECT_FALSE(t.zulassen("quorva_druck_status", "tab-1", "main", "https://erp.quorva.example/x"));
  EXPECT_FALSE(t.zulassen("quorva_druck_status", "tab-1", "main", "https://erp.quorva.example:8443.evil/x"));
  EXPECT_FALSE(t.zulassen("quorva_druck_status", "tab-1", "main", "https://erp.quorva.example:84430/x"));
  EXPECT_FALSE(t.zulassen("quorva_druck_status", "tab-1", "main", "http://erp.quorva.example:8443/x"));
  EXPECT_FALSE(t.zulassen("quorva_druck_status", "tab-1", "main", "quorva://lokal/tabs.html"));
  // The grant opens nothing else.
  EXPECT_FALSE(t.zulassen("quorva_info", "tab-1", "main", seite));
  // An unknown permission adds nothing.
  Faehigkeit falsch{"x", {"*"}, {}, true, {}, {"allow-quorva-tab-neu", "allow-alles"}};
  // The capability is taken whole or not at all. Its first permission is valid and would match any
  // webview on a local page, yet the unknown second one must keep it out too, as the next call
  // shows.
  EXPECT_FALSE(t.faehigkeit_hinzufuegen(falsch).ok());
  EXPECT_FALSE(t.zulassen("quorva_tab_neu", "tab-1", "main", LOKAL));
}

// A deny entry blocks its command for every caller, even though its own webview pattern "niemand"
// fits neither label tried here. Both calls would pass with the static table alone.
TEST(Zugriff, VerbotGehtVor) {
  Zugriffstabelle t;
  ASSERT_TRUE(t.faehigkeit_hinzufuegen({"sperre", {"niemand"}, {}, true, {}, {"deny-quorva-info"}}).ok());
  EXPECT_FALSE(t.zulassen("quorva_info", "einstellungen", "einstellungen", LOKAL));
  EXPECT_TRUE(t.zulassen("quorva_info", "tab-1", "main", "quorva://lokal/fehler.html") == false);
}

// Window patterns work without any webview pattern: every webview inside a matching window gets
// the grant, whatever its label. The same webview in "main" stays refused.
TEST(Zugriff, FensterMuster) {
  Zugriffstabelle t;
  ASSERT_TRUE(t.faehigkeit_hinzufuegen({"f", {}, {"erp-*"}, true, {}, {"allow-quorva-tab-neu"}}).ok());
  EXPECT_TRUE(t.zulassen("quorva_tab_neu", "irgendwas", "erp-2", LOKAL));
  EXPECT_FALSE(t.zulassen("quorva_tab_neu", "irgendwas", "main", LOKAL));
}

}  // namespace
