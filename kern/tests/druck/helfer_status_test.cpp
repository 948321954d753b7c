/*
 * Covers the two answers about printers and the reading of the print helper's own answer.
 * druckstatus_antwort resolves which printer would really be used, with fallbacks and a check
 * against the list, whereas druckerliste_antwort reports the stored choices as they are.
 * druckerliste_lesen turns the helper's JSON into entries, skipping bad ones but refusing an
 * answer whose frame is wrong. Several cases compare dumped text, so key order is part of what
 * they fix.
 */
#include <gtest/gtest.h>

#include "druck/druckstatus.hpp"

namespace quorva::druck {
namespace {

using druck::Druckereinstellungen;

TEST(Druckstatus, EintragDerArtFaelltAufDasFormatZurueck) {
  Druckereinstellungen e;
  e.a4 = "A4";
  e.etikett = "Etikett";
  e.dokumente[4] = "PDF";  // rechnung
  const druck::Druckerliste liste = std::vector<std::string>{"A4", "PDF", "Etikett"};
  // versand was not set and by default follows etikett, which is why Etikett appears for both
  // formats below.
  const json::Wert s = druckstatus_antwort(e, liste);
  EXPECT_EQ(s["version"], 1);
  EXPECT_EQ(s["formate"].dump(),
            R"({"a4":{"drucker":"A4"},"etikett":{"drucker":"Etikett"},"versand":{"drucker":"Etikett"}})");
  // rechnung has an entry of its own and keeps it; angebot has none and takes the a4 printer.
  EXPECT_EQ(s["dokumente"]["rechnung"].dump(), R"({"drucker":"PDF"})");
  EXPECT_EQ(s["dokumente"]["angebot"].dump(), R"({"drucker":"A4"})");
  // One entry per document kind, with or without a printer of its own; the indices run from 0 to
  // 13.
  ASSERT_EQ(s["dokumente"].size(), 14u);
  EXPECT_EQ(s["dokumente"].begin().key(), "anfrage");  // byte order of the keys
  EXPECT_EQ(s.begin().key(), "dokumente");
}

TEST(Druckstatus, NichtInstallierteDruckerGebenNull) {
  Druckereinstellungen e;
  e.a4 = "A4";
  e.dokumente[4] = "PDF";
  // A readable empty list means nothing is installed, so even the kind with its own entry PDF
  // gives null.
  const json::Wert leer = druckstatus_antwort(e, std::vector<std::string>{});
  for (const auto& [k, v] : leer["dokumente"].items()) EXPECT_TRUE(v.is_null()) << k;
  for (const auto& [k, v] : leer["formate"].items()) EXPECT_TRUE(v.is_null()) << k;

  // An unreadable list names the assigned printers unchecked.
  const json::Wert ungeprueft = druckstatus_antwort(e, std::nullopt);
  EXPECT_EQ(ungeprueft["dokumente"]["rechnung"].dump(), R"({"drucker":"PDF"})");
  EXPECT_EQ(ungeprueft["formate"]["a4"].dump(), R"({"drucker":"A4"})");
  // Null here has another cause: no printer is assigned to etikett, so there is nothing to name.
  EXPECT_TRUE(ungeprueft["formate"]["etikett"].is_null());
}

TEST(Druckerliste, AntwortMitUnlesbarerListe) {
  // The array dokumente lists the kinds in index order (angebot 0, rechnung 4, fertigungsauftrag
  // 13), while the object of the same name has its keys sorted. An untouched versand is written as
  // the text wie_etikett, not as null.
  const json::Wert a = druckerliste_antwort({}, Druckereinstellungen{});
  EXPECT_EQ(a.dump(),
            R"({"dokumente":["angebot","auftragsbestaetigung","proformarechnung","lieferschein",)"
            R"("rechnung","mahnung","kontoauszug","retourenschein","bestellung","anfrage",)"
            R"("lieferabruf","kommissionierliste","packliste","fertigungsauftrag"],"drucker":[],)"
            R"("gewaehlt":{"a4":null,"dokumente":{"anfrage":null,"angebot":null,)"
            R"("auftragsbestaetigung":null,"bestellung":null,"fertigungsauftrag":null,)"
            R"("kommissionierliste":null,"kontoauszug":null,"lieferabruf":null,"lieferschein":null,)"
            R"("mahnung":null,"packliste":null,"proformarechnung":null,"rechnung":null,)"
            R"("retourenschein":null},"etikett":null,"versand":"wie_etikett"}})");
}

// Weg is not among the printers passed in and still appears in the answer, so a reader of it can
// see a stored choice that is no longer installed.
TEST(Druckerliste, DruckerUndGewaehlteUngeprueft) {
  Druckereinstellungen e;
  e.a4 = "Weg";
  e.versand = druck::Versanddrucker::keiner();
  e.dokumente[13] = "PDF";
  const json::Wert a = druckerliste_antwort({{"A4", true, ""}, {"PDF", false, "PDF-Ablage Buchhaltung"}}, e);
  EXPECT_EQ(a["drucker"].dump(), R"([{"beschreibung":"","name":"A4","standard":true},)"
                                 R"({"beschreibung":"PDF-Ablage Buchhaltung","name":"PDF","standard":false}])");
  EXPECT_EQ(a["gewaehlt"]["a4"], "Weg");
  // Null stands for no shipping printer at all, distinct from the text wie_etikett of the default.
  EXPECT_TRUE(a["gewaehlt"]["versand"].is_null());
  EXPECT_EQ(a["gewaehlt"]["dokumente"]["fertigungsauftrag"], "PDF");
}

TEST(Druckerliste, HelferantwortLesen) {
  auto j = [](std::string_view t) { return json::json_streng_lesen(t).wert(); };
  // The second A4 is dropped and the first keeps its standard flag. PDF has standard 1, which is
  // no boolean and counts as false. " X" with its leading blank, the number 7, the bare text and
  // the entry without a name are skipped, leaving three of the eight.
  EXPECT_EQ(druckerliste_lesen(j(R"({"ok":true,"drucker":[{"name":"A4","standard":true},)"
                                 R"({"name":"A4","standard":false},{"name":"PDF","standard":1},)"
                                 R"({"name":" X"},{"name":7},"PDF",{"standard":true},)"
                                 R"({"name":"Büro"}],"ausgelassen":2})")),
            (Druckereintraege{{"A4", true, ""}, {"PDF", false, ""}, {"Büro", false, ""}}));
  // The description beside the name: a text is taken, anything else is none; an answer of a
  // helper that names none reads as before.
  EXPECT_EQ(druckerliste_lesen(j(R"({"ok":true,"drucker":[{"name":"Zebra_ZD421","standard":false,)"
                                 R"("beschreibung":"Etiketten Lager Halle 3"},{"name":"A4","beschreibung":7},)"
                                 R"({"name":"PDF","beschreibung":null}]})")),
            (Druckereintraege{{"Zebra_ZD421", false, "Etiketten Lager Halle 3"}, {"A4", false, ""}, {"PDF", false, ""}}));
  // An empty array is a valid answer without printers. The four answers after it give
  // std::nullopt, the value for an unreadable list: ok is false, drucker is no array, drucker is
  // missing, or the answer is no object.
  EXPECT_EQ(druckerliste_lesen(j(R"({"ok":true,"drucker":[]})")), Druckereintraege{});
  EXPECT_EQ(druckerliste_lesen(j(R"({"ok":false,"drucker":[]})")), std::nullopt);
  EXPECT_EQ(druckerliste_lesen(j(R"({"ok":true,"drucker":{}})")), std::nullopt);
  EXPECT_EQ(druckerliste_lesen(j(R"({"ok":true})")), std::nullopt);
  EXPECT_EQ(druckerliste_lesen(j(R"([])")), std::nullopt);

  json::Wert viele = j(R"({"ok":true,"drucker":[]})");
  // Builds D0 to D599, more than the limit allows.
  for (int i = 0; i < 600; ++i) viele["drucker"].push_back({{"name", "D" + std::to_string(i)}});
  const auto liste = druckerliste_lesen(viele);
  ASSERT_TRUE(liste);
  EXPECT_EQ(liste->size(), MAX_DRUCKER);
  // The surplus is cut off at the end and the answer stays valid: D499 is the 500th entry, so the
  // first ones are kept in order.
  EXPECT_EQ(liste->back().name, "D499");
}

}  // namespace
}  // namespace quorva::druck
