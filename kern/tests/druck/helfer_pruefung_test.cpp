/*
 * Checks how printer choices arriving as JSON are judged against two things: the printers
 * installed now and the choice stored before. druckerfeld_pruefen is tried on a single field
 * first, then druckeinstellungen_pruefen on the whole record, where the first refused field
 * supplies the error text. A stored name may stay although its printer is gone, while a new name
 * must be in the list if there is a readable one. What the input leaves out ends up unset and is
 * not carried over from the stored record.
 */
#include <gtest/gtest.h>

#include "druck/druckerpruefung.hpp"

namespace quorva::druck {
namespace {

using druck::Druckereinstellungen;
using druck::Druckerliste;
using druck::Versanddrucker;

// Takes the value without looking at the result first, so the text must be valid JSON.
json::Wert j(std::string_view text) { return json::json_streng_lesen(text).wert(); }

// The type has two kinds of nothing: std::nullopt is a list that could not be read, an empty
// vector is a readable list without printers. The cases below treat them differently.
const Druckerliste installiert = std::vector<std::string>{"A4", "Etikett", "Versand", "PDF"};

// The stored side of the comparison. Alt-A4 and Alt-Rechnung are missing from installiert on
// purpose, so a test can tell a kept name from an installed one.
Druckereinstellungen bisherige() {
  Druckereinstellungen e;
  e.a4 = "Alt-A4";  // no longer installed
  e.etikett = "Etikett";
  e.versand = Versanddrucker::drucker("Versand");
  e.dokumente[4] = "Alt-Rechnung";  // rechnung
  return e;
}

TEST(Druckerfeld, WerteUndIhreFolgen) {
  struct Fall {
    const char* eingabe;
    std::optional<std::string> bisher;
    Druckerliste liste;
    bool ok;
    std::optional<std::string> drucker;
  };
  // Missing, null and empty text succeed with no printer even when A4 was stored, so clearing a
  // choice needs no list. The form of a name is judged before the stored value helps: "-PDF" fails
  // although the same text is stored and the list is unreadable.
  const std::vector<Fall> faelle = {
      {R"({})", "A4", installiert, true, std::nullopt},
      {R"({"a4":null})", "A4", installiert, true, std::nullopt},
      {R"({"a4":""})", "A4", installiert, true, std::nullopt},
      {R"({"a4":"PDF"})", std::nullopt, installiert, true, "PDF"},
      {R"({"a4":"Alt"})", "Alt", installiert, true, "Alt"},   // kept as stored
      {R"({"a4":"Neu"})", "Alt", installiert, false, std::nullopt},
      {R"({"a4":"Neu"})", "Alt", std::nullopt, true, "Neu"},  // list unreadable
      {R"({"a4":"PDF"})", std::nullopt, std::vector<std::string>{}, false, std::nullopt},
      {R"({"a4":"pdf"})", std::nullopt, installiert, false, std::nullopt},  // exact names
      {R"({"a4":" PDF"})", std::nullopt, std::nullopt, false, std::nullopt},  // no printer name
      {R"({"a4":"-PDF"})", "-PDF", std::nullopt, false, std::nullopt},
      {R"({"a4":"a,b"})", std::nullopt, std::nullopt, false, std::nullopt},
      {R"({"a4":1})", std::nullopt, installiert, false, std::nullopt},
      {R"({"a4":true})", std::nullopt, installiert, false, std::nullopt},
      {R"({"a4":["PDF"]})", std::nullopt, installiert, false, std::nullopt},
      {R"({"a4":{}})", std::nullopt, installiert, false, std::nullopt},
      {R"([1])", "A4", installiert, true, std::nullopt},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.eingabe);
    auto r = druckerfeld_pruefen(j(f.eingabe), "a4", f.bisher, f.liste);
    ASSERT_EQ(r.ok(), f.ok);
    if (r.ok()) EXPECT_EQ(*r, f.drucker);
    else EXPECT_EQ(r.fehler(), "a4");
  }
}

TEST(Druckeinstellungen, GespeicherterDruckerBleibtNeuerMussInstalliertSein) {
  // Alt-A4 passes because it equals the stored a4; Etikett is both stored and installed.
  auto gleich = druckeinstellungen_pruefen(j(R"({"a4":"Alt-A4","etikett":"Etikett"})"), bisherige(),
                                           installiert);
  ASSERT_TRUE(gleich.ok());
  EXPECT_EQ(gleich->a4, "Alt-A4");
  EXPECT_EQ(gleich->etikett, "Etikett");
  EXPECT_EQ(gleich->versand, Versanddrucker::keiner());  // absent versand means none here
  // The stored Alt-Rechnung is gone here, since an input without dokumente gives the default
  // table.
  EXPECT_EQ(gleich->dokumente, (druck::Druckereinstellungen{}.dokumente));

  // Fehlt is neither stored nor installed, so the whole check fails with the field name as its
  // error.
  auto neu = druckeinstellungen_pruefen(j(R"({"a4":"Fehlt"})"), bisherige(), installiert);
  ASSERT_FALSE(neu.ok());
  EXPECT_EQ(neu.fehler(), "a4");
}

// The order of checking decides which field is named, not the order in the input. With mahnung
// written before rechnung and both wrong, rechnung is reported, as its index 4 comes earlier. A
// dokumente value of the wrong type is reported under angebot, the kind at index 0.
TEST(Druckeinstellungen, ErsterFehlerNenntDasFeld) {
  struct Fall {
    const char* eingabe;
    const char* feld;
  };
  for (const Fall& f : std::vector<Fall>{
           {R"({"etikett":5})", "etikett"},
           {R"({"a4":"Fehlt","etikett":5})", "a4"},
           {R"({"versand":"Fehlt"})", "versand"},
           {R"({"versand":false})", "versand"},
           {R"({"dokumente":[]})", "angebot"},
           {R"({"dokumente":"x"})", "angebot"},
           {R"({"dokumente":{"mahnung":"Fehlt","rechnung":"Fehlt"}})", "rechnung"},
           {R"({"dokumente":{"packliste":3}})", "packliste"},
       }) {
    SCOPED_TRACE(f.eingabe);
    auto r = druckeinstellungen_pruefen(j(f.eingabe), bisherige(), installiert);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.fehler(), f.feld);
  }
}

TEST(Druckeinstellungen, VersandUndDokumente) {
  // The text wie_etikett is a keyword here and needs no printer of that name in the list.
  auto wie = druckeinstellungen_pruefen(j(R"({"versand":"wie_etikett"})"), bisherige(), installiert);
  ASSERT_TRUE(wie.ok());
  EXPECT_EQ(wie->versand, Versanddrucker::wie_etikett());

  auto leer = druckeinstellungen_pruefen(j(R"({"versand":""})"), bisherige(), installiert);
  ASSERT_TRUE(leer.ok());
  EXPECT_EQ(leer->versand, Versanddrucker::keiner());

  // The list is readable but empty, so it is the stored name alone that lets Versand through.
  auto bleibt = druckeinstellungen_pruefen(j(R"({"versand":"Versand"})"), bisherige(), std::vector<std::string>{});
  ASSERT_TRUE(bleibt.ok());
  EXPECT_EQ(bleibt->versand, Versanddrucker::drucker("Versand"));

  // null clears every kind's own printer; unknown kinds and members are ignored.
  auto geleert = druckeinstellungen_pruefen(j(R"({"dokumente":null,"fremd":1})"), bisherige(), installiert);
  ASSERT_TRUE(geleert.ok());
  EXPECT_EQ(geleert->dokumente, (druck::Druckereinstellungen{}.dokumente));

  // The value x would fail for a known kind; under an unknown key it is not checked. Alt-Rechnung
  // passes as the stored entry of index 4, PDF as an installed printer at index 0.
  auto gesetzt = druckeinstellungen_pruefen(
      j(R"({"dokumente":{"rechnung":"Alt-Rechnung","angebot":"PDF","gibtsnicht":"x"}})"), bisherige(),
      installiert);
  ASSERT_TRUE(gesetzt.ok());
  EXPECT_EQ(gesetzt->dokumente[0], "PDF");
  EXPECT_EQ(gesetzt->dokumente[4], "Alt-Rechnung");
}

TEST(Druckeinstellungen, OhneInstallierteDruckerScheitertJederNeue) {
  // The stored record is empty as well, so neither way of accepting a name is open.
  const Druckerliste keine = std::vector<std::string>{};
  for (const char* eingabe : {R"({"a4":"A4"})", R"({"etikett":"A4"})", R"({"versand":"A4"})",
                              R"({"dokumente":{"angebot":"A4"}})"}) {
    SCOPED_TRACE(eingabe);
    EXPECT_FALSE(druckeinstellungen_pruefen(j(eingabe), Druckereinstellungen{}, keine).ok());
  }
}

}  // namespace
}  // namespace quorva::druck
