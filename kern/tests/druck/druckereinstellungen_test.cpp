/*
 * Covers choosing a printer for a format or a document kind, checking that choice against the
 * installed printers, and storing the settings as JSON. A choice goes from the specific to the
 * general: the kind's own printer first, then the printer of the format, while shipping follows
 * the label printer unless set otherwise. Reading never rejects the settings as a whole in these
 * cases; a value of the wrong shape becomes a default or no printer.
 */
#include "druck/druckereinstellungen.hpp"

#include <gtest/gtest.h>

#include "json/json_streng.hpp"

using namespace quorva::druck;
using quorva::json::Wert;

namespace {

// Position of "rechnung" in the dokumente array. It has to follow the order of the document table,
// or beispiel would set the printer of another kind.
constexpr std::size_t RECHNUNG = 4;

// Leaves versand at its default, so shipping resolves to "Zebra" through the label printer.
Druckereinstellungen beispiel() {
  Druckereinstellungen e;
  e.a4 = "A4-Laser";
  e.etikett = "Zebra";
  e.dokumente[RECHNUNG] = "Rechnungsdrucker";
  return e;
}

// Uses EXPECT_TRUE because ASSERT_TRUE needs a function returning void. The text must therefore be
// valid JSON, since wert() is called either way.
Druckereinstellungen lesen(const char* text) {
  auto j = quorva::json::json_streng_lesen(text);
  EXPECT_TRUE(j.ok()) << text;
  return druckereinstellungen_lesen(&j.wert());
}

}  // namespace

TEST(DruckerWahl, FuerFormat) {
  auto e = beispiel();
  EXPECT_EQ(drucker_fuer_format(e, "a4"), "A4-Laser");
  EXPECT_EQ(drucker_fuer_format(e, "etikett"), "Zebra");
  EXPECT_EQ(drucker_fuer_format(e, "versand"), "Zebra");
  // Format names are compared exactly, so "A4" is unknown and gives no printer rather than a
  // default.
  EXPECT_EQ(drucker_fuer_format(e, "A4"), std::nullopt);
  EXPECT_EQ(drucker_fuer_format(e, ""), std::nullopt);
  e.versand = Versanddrucker::drucker("DHL");
  EXPECT_EQ(drucker_fuer_format(e, "versand"), "DHL");
  e.versand = Versanddrucker::keiner();
  EXPECT_EQ(drucker_fuer_format(e, "versand"), std::nullopt);
  // Like the label printer with no label printer: nothing.
  Druckereinstellungen leer;
  EXPECT_EQ(drucker_fuer_format(leer, "versand"), std::nullopt);
}

TEST(DruckerWahl, DokumentIndex) {
  EXPECT_EQ(dokument_index("angebot", "a4"), 0u);
  EXPECT_EQ(dokument_index("fertigungsauftrag", "a4"), 13u);
  // A kind has an index only together with its own format: "rechnung" belongs to "a4", so the pair
  // with "etikett" finds nothing.
  EXPECT_EQ(dokument_index("rechnung", "etikett"), std::nullopt);
  EXPECT_EQ(dokument_index("Rechnung", "a4"), std::nullopt);
  EXPECT_EQ(dokument_index("unbekannt", "a4"), std::nullopt);
  EXPECT_EQ(dokument_index(std::nullopt, "a4"), std::nullopt);
}

TEST(DruckerWahl, FuerDokument) {
  auto e = beispiel();
  EXPECT_EQ(drucker_fuer_dokument(e, "a4", "rechnung"), "Rechnungsdrucker");
  // "lieferschein" is a known kind without its own printer, so the format's printer is used. An
  // unknown kind or none at all ends the same way.
  EXPECT_EQ(drucker_fuer_dokument(e, "a4", "lieferschein"), "A4-Laser");
  EXPECT_EQ(drucker_fuer_dokument(e, "etikett", "rechnung"), "Zebra");
  EXPECT_EQ(drucker_fuer_dokument(e, "a4", "unbekannt"), "A4-Laser");
  EXPECT_EQ(drucker_fuer_dokument(e, "a4", std::nullopt), "A4-Laser");
  // The format is decisive: with an unknown one, even a kind that has its own printer gets
  // nothing.
  EXPECT_EQ(drucker_fuer_dokument(e, "A4", "rechnung"), std::nullopt);
}

TEST(DruckerWahl, MitListeDerInstalliertenDrucker) {
  const auto e = beispiel();
  // An unset list and an empty list differ: with the first the choice passes unchecked, with the
  // second no printer is installed and each choice is refused.
  const Druckerliste keine_liste;
  const Druckerliste leer = std::vector<std::string>{};
  const Druckerliste nur_a4 = std::vector<std::string>{"A4-Laser", "Zebra"};
  const Druckerliste alle = std::vector<std::string>{"Rechnungsdrucker", "A4-Laser"};
  // Differs from the settings only in case, which is enough for a printer to count as not
  // installed.
  const Druckerliste andere_schreibung = std::vector<std::string>{"rechnungsdrucker", "a4-laser"};

  EXPECT_EQ(dokument_drucker_waehlen(e, "a4", "rechnung", keine_liste), "Rechnungsdrucker");
  EXPECT_EQ(dokument_drucker_waehlen(e, "a4", "rechnung", leer), std::nullopt);
  // The kind's own printer is missing: no fallback to the format's printer.
  EXPECT_EQ(dokument_drucker_waehlen(e, "a4", "rechnung", nur_a4), std::nullopt);
  EXPECT_EQ(dokument_drucker_waehlen(e, "a4", "rechnung", alle), "Rechnungsdrucker");
  EXPECT_EQ(dokument_drucker_waehlen(e, "a4", "lieferschein", nur_a4), "A4-Laser");
  EXPECT_EQ(dokument_drucker_waehlen(e, "a4", "rechnung", andere_schreibung), std::nullopt);

  EXPECT_EQ(format_drucker_waehlen(e, "a4", keine_liste), "A4-Laser");
  // Shipping is resolved before the list is checked: it becomes "Zebra", which nur_a4 contains.
  // The next line fails because alle lacks "Zebra".
  EXPECT_EQ(format_drucker_waehlen(e, "versand", nur_a4), "Zebra");
  EXPECT_EQ(format_drucker_waehlen(e, "etikett", alle), std::nullopt);
  EXPECT_EQ(format_drucker_waehlen(Druckereinstellungen{}, "a4", keine_liste), std::nullopt);
}

TEST(DruckereinstellungenJson, Formen) {
  // The key "dokumente" is left out while no kind has a printer of its own. For "versand" the word
  // "wie_etikett" and null are different states.
  EXPECT_EQ(druckereinstellungen_json({}).dump(),
            R"({"a4":null,"etikett":null,"versand":"wie_etikett"})");

  Druckereinstellungen nur_versand;
  nur_versand.versand = Versanddrucker::keiner();
  EXPECT_EQ(druckereinstellungen_json(nur_versand).dump(),
            R"({"a4":null,"etikett":null,"versand":null})");

  auto e = beispiel();
  e.versand = Versanddrucker::drucker("\\\\srv\\DHL");
  // One printer set for a kind is enough to write all fourteen kinds, the others as null. Keys
  // come out in alphabetical order, not in that of the dokumente array.
  EXPECT_EQ(druckereinstellungen_json(e).dump(),
            R"({"a4":"A4-Laser","dokumente":{"anfrage":null,"angebot":null,)"
            R"("auftragsbestaetigung":null,"bestellung":null,"fertigungsauftrag":null,)"
            R"("kommissionierliste":null,"kontoauszug":null,"lieferabruf":null,)"
            R"("lieferschein":null,"mahnung":null,"packliste":null,"proformarechnung":null,)"
            R"("rechnung":"Rechnungsdrucker","retourenschein":null},"etikett":"Zebra",)"
            R"("versand":"\\\\srv\\DHL"})");
}

TEST(DruckereinstellungenJson, SchreibenUndLesen) {
  // Case 0 stays at the defaults; case 4 gives each kind a printer, with backslashes that need
  // escaping in JSON.
  std::vector<Druckereinstellungen> faelle(5);
  faelle[1] = beispiel();
  faelle[2].versand = Versanddrucker::keiner();
  faelle[3].versand = Versanddrucker::drucker("Versand \xE2\x82\xAC");
  faelle[3].etikett = "Zebra";
  for (auto& d : faelle[4].dokumente) d = "\\\\druck\\Alle";
  for (const auto& e : faelle) {
    const Wert j = druckereinstellungen_json(e);
    EXPECT_EQ(druckereinstellungen_lesen(&j), e) << j.dump();
    // The second round goes through indented text and the strict parser, and must give the same
    // text again.
    const auto wieder = quorva::json::json_streng_lesen(j.dump(2));
    ASSERT_TRUE(wieder.ok());
    EXPECT_EQ(druckereinstellungen_json(druckereinstellungen_lesen(&wieder.wert())).dump(2), j.dump(2));
  }
}

TEST(DruckereinstellungenLesen, Faelle) {
  const Druckereinstellungen standard;
  EXPECT_EQ(druckereinstellungen_lesen(nullptr), standard);
  const Wert feld = Wert::array();
  EXPECT_EQ(druckereinstellungen_lesen(&feld), standard);
  const Wert text = "Laser";
  EXPECT_EQ(druckereinstellungen_lesen(&text), standard);
  EXPECT_EQ(lesen("{}"), standard);

  // An explicit null means no shipping printer, whereas a missing key means like the label
  // printer. A number or an invalid name such as "-DHL" counts as null.
  EXPECT_EQ(lesen(R"({"versand":null})").versand, Versanddrucker::keiner());
  EXPECT_EQ(lesen(R"({"versand":"wie_etikett"})").versand, Versanddrucker::wie_etikett());
  EXPECT_EQ(lesen(R"({"versand":"DHL"})").versand, Versanddrucker::drucker("DHL"));
  EXPECT_EQ(lesen(R"({"versand":3})").versand, Versanddrucker::keiner());
  EXPECT_EQ(lesen(R"({"versand":"-DHL"})").versand, Versanddrucker::keiner());
  // The special word is matched exactly; in another case it is an ordinary printer name.
  EXPECT_EQ(lesen(R"({"versand":"Wie_Etikett"})").versand, Versanddrucker::drucker("Wie_Etikett"));
  EXPECT_EQ(lesen(R"({"a4":" Laser"})").a4, std::nullopt);
  // An unusable value affects only its own field, so "Laser" survives next to the invalid etikett.
  EXPECT_EQ(lesen(R"({"a4":"Laser","etikett":true})").a4, "Laser");
  EXPECT_EQ(lesen(R"({"a4":"Laser","etikett":true})").etikett, std::nullopt);
  EXPECT_EQ(lesen(R"({"dokumente":[]})").dokumente, standard.dokumente);

  // Bad entries are dropped one by one: 5 is not text, "M,1" contains a comma and "x" is not a
  // known kind. Only "rechnung" remains.
  const auto d = lesen(R"({"dokumente":{"rechnung":"R","angebot":5,"mahnung":"M,1","x":"Y"}})");
  for (std::size_t i = 0; i < DOKUMENT_ANZAHL; ++i)
    EXPECT_EQ(d.dokumente[i], i == RECHNUNG ? std::optional<std::string>("R") : std::nullopt) << i;

  // A printer named like the JSON word cannot be the shipping printer: it reads back as "like
  // the label printer".
  Druckereinstellungen wort;
  wort.versand = Versanddrucker::drucker("wie_etikett");
  const Wert j = druckereinstellungen_json(wort);
  EXPECT_EQ(druckereinstellungen_lesen(&j).versand, Versanddrucker::wie_etikett());
}
