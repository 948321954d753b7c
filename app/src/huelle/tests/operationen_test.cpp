/*
 * Checks the shell's operations on its state: windows and tabs, labels, systems, themes and the
 * update, then the lock rules and the print state. The fixture builds a shell in a test folder
 * with a production and a test address, and its helper enters windows straight into the state, so
 * the operations work on records alone. Tests look at the state through accesses that hold a lock
 * while they live. Such an access has to be gone before the same thread calls an operation that
 * needs the lock, hence the many inner blocks and one-statement accesses.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "huelle/druckzustand.hpp"
#include "huelle/operationen.hpp"
#include "testhilfe.hpp"

namespace quorva::huelle {
namespace {

class Operationen : public ::testing::Test {
 protected:
  Operationen() {
    einstellungen::Einstellungen e;
    e.server = "https://erp.firma.example";
    e.testserver = "https://test.firma.example";
    e.testAnbieten = true;
    huelle = test_huelle(ordner.pfad(), e);
  }

  // An ERP window with tabs (the first is active) and, optionally, its tab bar.
  void fenster(const std::string& label, std::vector<std::uint32_t> ids, bool leiste = false) {
    // Held to the end of the helper, so a test must not call it while it has an access of its own.
    auto z = huelle->zustand_sperren();
    Fenstereintrag f;
    for (auto id : ids) {
      tabs::tab_hinzufuegen(f.tabliste, id, false);
      z->tabs[id] = Tabeintrag{};
      // A tab needs three entries that agree: its place in the window's list, its record, and its
      // owner under the label. Tab 1 of main is found under "tab-1".
      z->labels[tab_label(id)] = TabZuordnung{label, id};
    }
    if (leiste) {
      f.leiste_label = "leiste-" + label;
      z->labels["leiste-" + label] = LeisteZuordnung{label};
    }
    z->fenster[label] = std::move(f);
  }

  // Declared before huelle and so destroyed after it: the folder outlives the shell that uses it.
  Testordner ordner;
  std::unique_ptr<Huelle> huelle;
};

TEST_F(Operationen, StartwerteDerZaehlerUndSysteme) {
  {
    auto z = huelle->zustand_sperren();
    EXPECT_EQ(z->naechstes_popup, 1u);
    EXPECT_EQ(z->naechster_tab, 1u);
    EXPECT_TRUE(z->fenster.empty());
    EXPECT_TRUE(z->labels.empty());
  }
  EXPECT_EQ(erp_fenster_label(*huelle), "erp-2");
  fenster("erp-2", {1});
  fenster_vergessen(*huelle, "erp-2");
  EXPECT_EQ(erp_fenster_label(*huelle), "erp-3");  // never reused
  EXPECT_EQ(server_paar(*huelle),
            std::make_tuple(std::optional<std::string>("https://erp.firma.example"),
                            std::optional<std::string>("https://test.firma.example"), true));
}

TEST_F(Operationen, OhneProduktivadresseGeltenDieEingebautenSysteme) {
  einstellungen::Einstellungen e;
  // With no production address, the configured test address and the offer are ignored too: the
  // built-in pair comes back, and the flag is false although it was set.
  e.testserver = "https://test.firma.example";
  e.testAnbieten = true;
  auto h = test_huelle(ordner.pfad(), e);
  const auto standard = systeme::standard_systeme();
  EXPECT_EQ(server_paar(*h), std::make_tuple(standard.server, standard.testserver, false));
}

TEST_F(Operationen, FensterReihenfolgeUndNachVorn) {
  fenster("erp-2", {1});
  fenster("main", {2});
  fenster("erp-10", {3});
  // main comes first and the rest follow in text order, not by number: "erp-10" is before "erp-2"
  // because '1' is less than '2'.
  EXPECT_EQ(fenster_labels(*huelle), (std::vector<std::string>{"main", "erp-10", "erp-2"}));
  EXPECT_TRUE(fenster_reihenfolge("erp-1", "erp-10"));
  // A label is not before itself, as a comparison used for sorting requires.
  EXPECT_FALSE(fenster_reihenfolge("main", "main"));

  // No window has been active yet, so the first in the order is taken.
  EXPECT_EQ(aktives_fenster(*huelle), "main");
  aktives_fenster_setzen(*huelle, "erp-2");
  EXPECT_EQ(aktives_fenster(*huelle), "erp-2");
  // Labels that name no ERP window leave the last active one as it was.
  aktives_fenster_setzen(*huelle, "fenster-1");      // a popup
  aktives_fenster_setzen(*huelle, "einstellungen");  // the settings window
  EXPECT_EQ(aktives_fenster(*huelle), "erp-2");

  // The result is the number of windows left, here main and erp-10.
  EXPECT_EQ(fenster_vergessen(*huelle, "erp-2"), 2u);
  EXPECT_EQ(huelle->zustand_sperren()->letztes_fenster, std::nullopt);
  EXPECT_EQ(aktives_fenster(*huelle), "main");
  EXPECT_EQ(fenster_vergessen(*huelle, "main"), 1u);
  EXPECT_EQ(aktives_fenster(*huelle), "erp-10");
  EXPECT_EQ(fenster_vergessen(*huelle, "erp-10"), 0u);
  EXPECT_EQ(aktives_fenster(*huelle), std::nullopt);
}

TEST_F(Operationen, EinVergessenesLetztesFensterBleibtStehenBisEsGeht) {
  fenster("main", {1});
  fenster("erp-2", {2});
  aktives_fenster_setzen(*huelle, "erp-2");
  huelle->zustand_sperren()->fenster.erase("erp-2");  // gone without fenster_vergessen
  EXPECT_EQ(aktives_fenster(*huelle), "main");
  // Reading falls back to main but does not clear the remembered label, unlike fenster_vergessen,
  // which resets it.
  EXPECT_EQ(huelle->zustand_sperren()->letztes_fenster, "erp-2");
}

TEST_F(Operationen, FensterVergessenNimmtSeineLabelsMit) {
  fenster("main", {1, 2}, true);
  fenster("erp-2", {3});
  einstellungen_fenster_melden(*huelle, true);
  {
    auto z = huelle->zustand_sperren();
    z->vorgemerkt.insert("tab-1");
    z->ladefehler.insert_or_assign("tab-2", *url::parsen("https://erp.firma.example/x"));
    // This entry and the next one are there to show what fenster_vergessen leaves alone.
    z->popup_test["tab-1"] = true;
    z->vorgeladen["tab-9"] = Vorladung{"main", "tab-1"};
  }
  // Only erp-2 is counted as left: the settings window has a label but no window entry.
  EXPECT_EQ(fenster_vergessen(*huelle, "main"), 1u);
  {
    auto z = huelle->zustand_sperren();
    EXPECT_FALSE(z->labels.contains("tab-1"));
    EXPECT_FALSE(z->labels.contains("tab-2"));
    EXPECT_FALSE(z->labels.contains("leiste-main"));
    EXPECT_TRUE(z->labels.contains("einstellungen"));
    EXPECT_TRUE(z->labels.contains("tab-3"));
    EXPECT_FALSE(z->tabs.contains(1));
    EXPECT_TRUE(z->tabs.contains(3));
    EXPECT_TRUE(z->vorgemerkt.empty());
    EXPECT_TRUE(z->ladefehler.empty());
    EXPECT_TRUE(z->popup_test.contains("tab-1"));  // left alone
    EXPECT_TRUE(z->vorgeladen.contains("tab-9"));
  }
  // The same call takes the label of the settings window and again counts erp-2 alone.
  EXPECT_EQ(fenster_vergessen(*huelle, "einstellungen"), 1u);
  EXPECT_EQ(zuordnung_lesen(*huelle, "einstellungen"), std::nullopt);
}

TEST_F(Operationen, EinstellungsfensterMelden) {
  // Reporting it closed when it was never open must not create an entry.
  einstellungen_fenster_melden(*huelle, false);
  EXPECT_TRUE(huelle->zustand_sperren()->labels.empty());
  einstellungen_fenster_melden(*huelle, true);
  EXPECT_EQ(zuordnung_lesen(*huelle, "einstellungen"), WebviewZuordnung{EinstellungenZuordnung{}});
  einstellungen_fenster_melden(*huelle, false);
  EXPECT_EQ(zuordnung_lesen(*huelle, "einstellungen"), std::nullopt);
}

TEST_F(Operationen, TabUmhaengenLehntAbOhneEtwasZuAendern) {
  fenster("main", {1, 2});
  fenster("erp-2", {3});
  std::vector<std::uint32_t> voll;
  // The ids 100 to 119 make 20 tabs, the number at which a window takes no more.
  for (std::uint32_t i = 100; i < 120; ++i) voll.push_back(i);
  fenster("erp-3", voll);
  fenster("erp-4", {4});
  {
    auto z = huelle->zustand_sperren();
    // Changes the owner entry alone; the list of main still holds tab 2. A move must notice the
    // contradiction instead of trusting the list.
    z->labels["tab-2"] = TabZuordnung{"erp-2", 2};  // owner names another window
  }
  struct Fall {
    std::uint32_t id;
    const char* quelle;
    const char* ziel;
  };
  for (const Fall& f : std::vector<Fall>{
           {4, "erp-4", "main"},    // the window's only tab
           {1, "main", "erp-3"},    // target holds 20 tabs
           {1, "main", "main"},     // source equals target
           {2, "main", "erp-4"},    // owner entry names another window
           {1, "main", "erp-9"},    // no such target
           {1, "erp-2", "erp-4"},   // not the tab's window
           {7, "main", "erp-4"},    // no such tab
       }) {
    SCOPED_TRACE(std::to_string(f.id) + " " + f.quelle + " " + f.ziel);
    EXPECT_FALSE(tab_umhaengen(*huelle, f.id, f.quelle, f.ziel));
  }
  {
    auto z = huelle->zustand_sperren();
    // Tabs 1 and 2 were named in refused moves; a move that took the tab out before its last check
    // would show here.
    EXPECT_EQ(z->fenster["main"].tabliste.ids, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(z->fenster["erp-4"].tabliste.ids, (std::vector<std::uint32_t>{4}));
    // Tab 1 now stands in two lists while its owner entry still says main. Moving it would put it
    // into the target's list twice.
    z->fenster["erp-4"].tabliste.ids.push_back(1);  // target already holds the tab
  }
  EXPECT_FALSE(tab_umhaengen(*huelle, 1, "main", "erp-4"));
}

TEST_F(Operationen, TabUmhaengenMachtDenTabImZielAktiv) {
  fenster("main", {1, 2});
  fenster("erp-2", {3});
  // Set beforehand so that the move can be seen to clear it: the state sent while the tab was in
  // main does not count for the new window.
  huelle->zustand_sperren()->tabs[1].gesendeter_zustand = fensterrahmen::Fensterzustand{};
  EXPECT_EQ(eintrag_flag(*huelle, "erp-2"), false);
  ASSERT_TRUE(tab_umhaengen(*huelle, 1, "main", "erp-2"));
  EXPECT_EQ(eintrag_flag(*huelle, "erp-2"), true);  // now two tabs and no bar yet
  auto z = huelle->zustand_sperren();
  // The moved tab goes to the end of the target's list and becomes active there; main, whose
  // active tab has left, switches to tab 2.
  EXPECT_EQ(z->fenster["erp-2"].tabliste.ids, (std::vector<std::uint32_t>{3, 1}));
  EXPECT_EQ(z->fenster["erp-2"].tabliste.aktiv, 1u);
  EXPECT_EQ(z->fenster["main"].tabliste.ids, (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(z->fenster["main"].tabliste.aktiv, 2u);
  EXPECT_EQ(z->labels["tab-1"], WebviewZuordnung(TabZuordnung{"erp-2", 1}));
  EXPECT_FALSE(z->tabs[1].gesendeter_zustand.has_value());
}

TEST_F(Operationen, EintragFlag) {
  fenster("main", {1, 2});
  fenster("erp-2", {3, 4}, true);
  fenster("erp-3", {5});
  // True needs at least two tabs and no tab bar: main has two and no bar, erp-2 has two but also a
  // bar, erp-3 has one tab. An unknown window gives none, not false.
  EXPECT_EQ(eintrag_flag(*huelle, "main"), true);
  EXPECT_EQ(eintrag_flag(*huelle, "erp-2"), false);
  EXPECT_EQ(eintrag_flag(*huelle, "erp-3"), false);
  EXPECT_EQ(eintrag_flag(*huelle, "erp-9"), std::nullopt);
}

TEST_F(Operationen, SystemEinesLabels) {
  fenster("main", {1, 2}, true);
  tab_system_setzen(*huelle, "tab-2", true, "https://alt.firma.example");
  tab_system_setzen(*huelle, "leiste-main", true, std::nullopt);  // no tab: nothing
  {
    auto z = huelle->zustand_sperren();
    EXPECT_TRUE(z->tabs[2].test);
    EXPECT_EQ(z->tabs[2].adresse, "https://alt.firma.example");
    z->popup_test["fenster-1"] = true;
    // Contradicts the record of tab 1, which says production, to show which of the two counts.
    z->popup_test["tab-1"] = true;
    z->popup_test["leiste-main"] = true;
  }
  EXPECT_FALSE(ist_testsystem(*huelle, "tab-1"));  // the tab record decides
  EXPECT_TRUE(ist_testsystem(*huelle, "tab-2"));
  EXPECT_TRUE(ist_testsystem(*huelle, "fenster-1"));
  // The tab bar has an owner entry but no tab record, so its entry in popup_test decides, as for a
  // popup.
  EXPECT_TRUE(ist_testsystem(*huelle, "leiste-main"));
  EXPECT_FALSE(ist_testsystem(*huelle, "fenster-2"));
  // The owner entry of tab-2 stays behind without its record; the answer falls back to false
  // although the tab belonged to the test system.
  huelle->zustand_sperren()->tabs.erase(2);
  EXPECT_FALSE(ist_testsystem(*huelle, "tab-2"));  // record gone
  EXPECT_EQ(server_fuer_label(*huelle, "fenster-1"), "https://test.firma.example");
  EXPECT_EQ(server_fuer_label(*huelle, "tab-1"), "https://erp.firma.example");
  huelle->zustand_sperren()->testserver.reset();
  // A label of the test system gets no address at all when there is none for that system; it must
  // not fall back to production.
  EXPECT_EQ(server_fuer_label(*huelle, "fenster-1"), std::nullopt);
}

TEST_F(Operationen, LabelVergessenUndVormerken) {
  fenster("main", {1});
  label_vormerken(*huelle, "tab-1");
  adresse_merken(*huelle, "tab-1", *url::parsen("https://erp.firma.example/a"));
  ladefehler_merken(*huelle, "tab-1", *url::parsen("https://erp.firma.example/b"));
  // A second failure for the same label replaces the first one.
  ladefehler_merken(*huelle, "tab-1", *url::parsen("https://erp.firma.example/c"));
  EXPECT_TRUE(label_vorgemerkt(*huelle, "tab-1"));
  EXPECT_EQ(huelle->zustand_sperren()->ladefehler.at("tab-1").href(), "https://erp.firma.example/c");
  huelle->zustand_sperren()->vorgeladen["tab-1"] = Vorladung{"main", "tab-0"};
  EXPECT_TRUE(ist_vorgeladen(*huelle, "tab-1"));
  // Forgets the label's owner entry, tab record, mark and remembered address. The window's list
  // keeps the id, so the state disagrees with itself until the tab is taken out there as well.
  label_vergessen(*huelle, "tab-1");
  EXPECT_FALSE(label_vorgemerkt(*huelle, "tab-1"));
  EXPECT_EQ(zuordnung_lesen(*huelle, "tab-1"), std::nullopt);
  auto z = huelle->zustand_sperren();
  EXPECT_FALSE(z->tabs.contains(1));
  EXPECT_TRUE(z->erlaubte_adressen.empty());
  EXPECT_EQ(z->fenster["main"].tabliste.ids, (std::vector<std::uint32_t>{1}));  // list untouched
  EXPECT_TRUE(z->vorgeladen.contains("tab-1"));
}

TEST_F(Operationen, ThemenUndAnmeldeseite) {
  using anmeldung::Thema;
  const std::string s = "https://erp.firma.example";
  // The result tells whether anything changed. Both values count: the same theme with "blau" added
  // is a change, and repeating the pair is not.
  EXPECT_TRUE(thema_setzen(*huelle, s, Thema::dark, std::nullopt));
  EXPECT_FALSE(thema_setzen(*huelle, s, Thema::dark, std::nullopt));
  EXPECT_TRUE(thema_setzen(*huelle, s, Thema::dark, "blau"));
  EXPECT_FALSE(thema_setzen(*huelle, s, Thema::dark, "blau"));
  EXPECT_TRUE(thema_setzen(*huelle, s, Thema::light, "blau"));
  EXPECT_EQ(systemthema_lesen(*huelle, s), (Systemthema{Thema::light, "blau"}));
  EXPECT_EQ(systemthema_lesen(*huelle, "https://x.example"), std::nullopt);
  EXPECT_TRUE(emails_lesen(*huelle, s).empty());

  fenster("main", {1});
  eintrag_setzen(*huelle, 1, true);
  // Tab 99 has no record; the call has to cope with that.
  eintrag_setzen(*huelle, 99, true);
  EXPECT_TRUE(huelle->zustand_sperren()->tabs[1].anmeldung);
}

TEST_F(Operationen, UpdateZustand) {
  EXPECT_EQ(geladenes_update(*huelle), std::nullopt);
  update::UpdateZustand u;
  u.ueberzeile = {update::Ueberzeile::Art::bereit, "2.0.0"};
  u.download = update::UpdateDaten{"2.0.0", "setup.exe", "https://x", "setup.exe", std::string(64, 'a'), 10};
  update_setzen(*huelle, u);
  EXPECT_EQ(geladenes_update(*huelle), u.download);
  // The access is a temporary, so the update lock is held through this comparison and released at
  // the end of the statement.
  EXPECT_EQ(*huelle->update_sperren(), u);
}

TEST_F(Operationen, EinWurfUnterDerSperreLaesstDenZustandBenutzbar) {
  // Throws on another thread while the access lives. Unwinding destroys the access and so frees
  // the mutex; otherwise the next zustand_sperren would block for good. The value written before
  // the throw stays.
  std::thread([&] {
    try {
      auto z = huelle->zustand_sperren();
      z->naechster_tab = 7;
      throw std::runtime_error("Abbruch");
    } catch (const std::runtime_error&) {
    }
  }).join();
  EXPECT_EQ(huelle->zustand_sperren()->naechster_tab, 7u);
  // The marks are kept per thread, so this speaks for the test's own thread, whose access in the
  // line above has already gone.
  EXPECT_FALSE(gehalten(Sperre::haupt));
}

#ifndef NDEBUG
// Built only without NDEBUG, since the rules are checked by assert. The statements that should die
// run in child processes, so the locks they take are not held in the test itself.
TEST(Sperrregeln, ZweiSperrenDerHuelleZugleichSindEinFehler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Testordner ordner;
  auto huelle = test_huelle(ordner.pfad());
  EXPECT_DEATH(
      {
        auto z = huelle->zustand_sperren();
        auto d = huelle->dateisperre();
      },
      "");
  // The reverse order of two such locks is no way out: the rule forbids holding two at once,
  // whichever comes first.
  EXPECT_DEATH(
      {
        auto u = huelle->update_sperren();
        auto z = huelle->zustand_sperren();
      },
      "");
  Druck druck(ordner.pfad() / "druck", std::nullopt);
  EXPECT_DEATH(
      {
        auto d = druck.druck_sperren();
        std::lock_guard sperre(*druck.drucker_sperre("A4"));
      },
      "");
  EXPECT_DEATH(
      {
        auto d = huelle->dateisperre();
        std::lock_guard sperre(*druck.drucker_sperre("A4"));
      },
      "");
  // The allowed order: a printer's lock, then the print lock and the file lock.
  std::lock_guard sperre(*druck.drucker_sperre("A4"));
  { auto d = druck.druck_sperren(); }
  { auto d = huelle->dateisperre(); }
}
#endif

TEST(Druckzustand, OhneHelferLeer) {
  Testordner ordner;
  Druck druck(ordner.pfad() / "druck", std::nullopt);
  EXPECT_FALSE(druck.helfer);
  auto d = druck.druck_sperren();
  EXPECT_FALSE(d->druckerliste);
  EXPECT_TRUE(d->anfragen.empty() && d->gemeldet.empty() && d->freigaben.empty());
  EXPECT_EQ(druck.auftragszaehler.load(), 0u);
}

TEST(Druckzustand, HelferNurMitBibliothekDaneben) {
  Testordner ordner;
  EXPECT_EQ(druckhelfer_finden(ordner.pfad()), std::nullopt);
  std::filesystem::create_directory(ordner.pfad() / "druck");
  { std::ofstream(ordner.pfad() / "druck" / "quorva-druck") << "x"; }
  EXPECT_EQ(druckhelfer_finden(ordner.pfad()), std::nullopt);
  // The right name is not enough: a directory called libpdfium.so must not count as the library.
  std::filesystem::create_directory(ordner.pfad() / "druck" / "libpdfium.so");  // not a file
  EXPECT_EQ(druckhelfer_finden(ordner.pfad()), std::nullopt);
  std::filesystem::remove(ordner.pfad() / "druck" / "libpdfium.so");
  { std::ofstream(ordner.pfad() / "druck" / "libpdfium.so") << "x"; }
  EXPECT_EQ(druckhelfer_finden(ordner.pfad()), ordner.pfad() / "druck" / "quorva-druck");
}

TEST(Druckzustand, EineSperreProDrucker) {
  Testordner ordner;
  Druck druck(ordner.pfad() / "druck", std::nullopt);
  // Compares the pointers: the same name must lead to the same lock object, or two jobs for one
  // printer would not exclude each other.
  EXPECT_EQ(druck.drucker_sperre("A4"), druck.drucker_sperre("A4"));
  EXPECT_NE(druck.drucker_sperre("A4"), druck.drucker_sperre("PDF"));
}

}  // namespace
}  // namespace quorva::huelle
