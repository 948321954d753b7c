/*
 * Runs the printer list, the choice of a printer for a job, the print status and the check of new
 * settings against a shell script that takes the helper's place. The script adds one line to a
 * file on each run, so a test tells a cached list from a fresh one by counting lines. The stored
 * settings name two printers that the script does not list, which leads the tests through the
 * missing-printer paths and into the log. Each test builds its own fixture, so run counts and log
 * lines start from nothing.
 */
#include <gtest/gtest.h>

#include "aufruf_hilfe.hpp"
#include "druck/aufgaben.hpp"
#include "druck/helfer.hpp"
#include "huelle/operationen.hpp"
#include "testhilfe.hpp"

namespace quorva::druck {
namespace {

using huelle::lesen;
using huelle::Testordner;

// A stand-in helper that lists A4 (default), PDF and Etikett and counts its runs.
class Liste : public ::testing::Test {
 protected:
  Liste() {
    const auto zaehler = ordner.pfad() / "laeufe";
    const auto helfer = skript(ordner.pfad(), "helfer",
                               "echo x >> '" + zaehler.string() + "'\n"
                               R"(echo '{"ok":true,"drucker":[{"name":"A4","standard":true},)"
                               R"({"name":"PDF","standard":false},{"name":"Etikett","standard":false}],"ausgelassen":0}')");
    druck = std::make_unique<huelle::Druck>(ordner.pfad() / "druck", helfer);
    einstellungen::Einstellungen e;
    e.server = "https://erp.firma.example";
    e.drucker.a4 = "A4";
    e.drucker.etikett = "Weg";          // not installed
    e.drucker.dokumente[4] = "PDF";     // rechnung
    e.drucker.dokumente[3] = "Fehlt";   // lieferschein, not installed
    h = huelle::test_huelle(ordner.pfad(), e);
  }
  std::size_t laeufe() const {
    const std::string t = lesen(ordner.pfad() / "laeufe");
    return static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n'));
  }

  // Declared first and so destroyed last: the script, the run counter and the log all lie under
  // this folder's path.
  Testordner ordner;
  std::unique_ptr<huelle::Druck> druck;
  std::unique_ptr<huelle::Huelle> h;
};

TEST_F(Liste, ZwischenspeicherUndErzwingen) {
  const druck::Druckereintraege erwartet{{"A4", true, ""}, {"PDF", false, ""}, {"Etikett", false, ""}};
  EXPECT_EQ(druckerliste_holen(*druck, false), erwartet);
  EXPECT_EQ(druckerliste_holen(*druck, false), erwartet);
  EXPECT_EQ(laeufe(), 1u);
  // The names come from the same cached list, in the helper's order and unsorted; forcing runs the
  // helper although the list is fresh.
  EXPECT_EQ(druckernamen_holen(*druck, true), (std::vector<std::string>{"A4", "PDF", "Etikett"}));
  EXPECT_EQ(laeufe(), 2u);
  // An old list is read again.
  druck->druck_sperren()->druckerliste->zeit -= DRUCKERLISTE_ALTER;
  (void)druckerliste_holen(*druck, false);
  // Setting the stored time back by the whole limit makes the list at least that old without
  // waiting, so even an unforced call runs the helper.
  EXPECT_EQ(laeufe(), 3u);
}

TEST_F(Liste, OhneAntwortBleibtDerSpeicher) {
  (void)druckerliste_holen(*druck, false);
  Testordner anderer;
  // Has its own state and a helper whose output is not JSON, so the list read just before cannot
  // answer for it.
  huelle::Druck kaputt(anderer.pfad(), skript(anderer.pfad(), "helfer", "echo kaputt"));
  EXPECT_EQ(druckerliste_holen(kaputt, true), std::nullopt);
  // A failed read stores nothing, so the unforced call below finds no list to fall back on.
  EXPECT_FALSE(kaputt.druck_sperren()->druckerliste);
  EXPECT_EQ(druckernamen_holen(kaputt, false), std::nullopt);
}

TEST_F(Liste, FehlenderDruckerWirdEinmalGemeldet) {
  const auto installiert = druckernamen_holen(*druck, false);
  // A document's own printer goes before the one of its format: rechnung gets PDF although a4 is
  // set to A4. If that own printer is missing, as for lieferschein, the result is empty and not
  // A4; mahnung has none of its own and takes A4.
  EXPECT_EQ(drucker_fuer_auftrag(*druck, *h, "a4", "rechnung", installiert), "PDF");
  EXPECT_EQ(drucker_fuer_auftrag(*druck, *h, "a4", "lieferschein", installiert), std::nullopt);
  EXPECT_EQ(drucker_fuer_auftrag(*druck, *h, "a4", "lieferschein", installiert), std::nullopt);
  EXPECT_EQ(drucker_fuer_auftrag(*druck, *h, "etikett", std::nullopt, installiert), std::nullopt);
  EXPECT_EQ(drucker_fuer_auftrag(*druck, *h, "a4", "mahnung", installiert), "A4");
  const std::string log = lesen(ordner.pfad() / "protokoll.log");
  // Three calls found no printer, but the repeated lieferschein adds no second line.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_NE(log.find(" drucker lieferschein Fehlt nicht_gefunden\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" drucker etikett Weg nicht_gefunden\n"), std::string::npos) << log;
}

TEST_F(Liste, StatusNenntDieDruckerDieJetztDruckenWuerden) {
  const json::Wert s = druckstatus_aufgabe(*druck, *h);
  // versand has no setting here and follows etikett, whose printer Weg is not installed, so both
  // are null.
  EXPECT_EQ(s["formate"].dump(), R"({"a4":{"drucker":"A4"},"etikett":null,"versand":null})");
  EXPECT_EQ(s["dokumente"]["rechnung"].dump(), R"({"drucker":"PDF"})");
  EXPECT_TRUE(s["dokumente"]["lieferschein"].is_null());
  EXPECT_EQ(s["dokumente"]["angebot"].dump(), R"({"drucker":"A4"})");
  (void)druckstatus_aufgabe(*druck, *h);
  EXPECT_EQ(laeufe(), 1u);  // the cached list
  const std::string log = lesen(ordner.pfad() / "protokoll.log");
  // etikett, versand (like etikett) and lieferschein: once each per run.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

TEST_F(Liste, DruckerlisteFuerDieEinstellungen) {
  const json::Wert a = druckerliste_aufgabe(*druck, *h);
  EXPECT_EQ(a["drucker"].dump(),
            R"([{"beschreibung":"","name":"A4","standard":true},{"beschreibung":"","name":"PDF","standard":false},)"
            R"({"beschreibung":"","name":"Etikett","standard":false}])");
  // The stored choice is passed on as it is, even though Weg is not among the listed printers.
  EXPECT_EQ(a["gewaehlt"]["etikett"], "Weg");
  EXPECT_EQ(a["dokumente"].size(), 14u);

  // With no helper path the task still answers, with an empty list.
  huelle::Druck ohne(ordner.pfad() / "druck", std::nullopt);
  EXPECT_EQ(druckerliste_aufgabe(ohne, *h)["drucker"].dump(), "[]");
}

TEST_F(Liste, PruefungDerEinstellungenLiestFrisch) {
  auto j = [](std::string_view t) { return json::json_streng_lesen(t).wert(); };
  (void)druckerliste_holen(*druck, false);
  // The list fetched just before is run one; the check does not use it and makes run two.
  auto gut = druckeinstellungen_pruefen(*druck, *h, j(R"({"a4":"PDF","etikett":"Weg","versand":"wie_etikett"})"));
  EXPECT_EQ(laeufe(), 2u);
  ASSERT_TRUE(gut.ok());
  EXPECT_EQ(gut->a4, "PDF");
  EXPECT_EQ(gut->etikett, "Weg");  // stored before, kept
  // Neu is neither listed nor stored, so the check fails and its error is the name of the field.
  auto schlecht = druckeinstellungen_pruefen(*druck, *h, j(R"({"a4":"Neu"})"));
  ASSERT_FALSE(schlecht.ok());
  EXPECT_EQ(schlecht.fehler(), "a4");
  // The check only returns its result: the accepted PDF above has not replaced A4 either.
  EXPECT_EQ(huelle::drucker_einstellungen(*h).a4, "A4");  // nothing applied

  // Without a list any acceptable name passes.
  huelle::Druck ohne(ordner.pfad() / "druck", std::nullopt);
  EXPECT_TRUE(druckeinstellungen_pruefen(ohne, *h, j(R"({"a4":"Neu"})")).ok());
  // The comma makes the name unacceptable in itself, so it fails even with no list to compare
  // against.
  EXPECT_FALSE(druckeinstellungen_pruefen(ohne, *h, j(R"({"a4":"Neu,Alt"})")).ok());
}

}  // namespace
}  // namespace quorva::druck
