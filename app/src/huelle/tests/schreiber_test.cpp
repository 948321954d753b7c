/*
 * Tests how the shell state reaches einstellungen.json and anmeldung.json. Each test changes the
 * state through the operations or directly under zustand_sperren(), lets the writer run and
 * compares the file with the expected text. Settings are written on each explicit save, while
 * login data is written only when an operation really changed it. Failed writes leave the state in
 * memory intact and add a line to protokoll.log.
 */
#include <gtest/gtest.h>

#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "huelle/schreiber.hpp"
#include "testhilfe.hpp"

namespace quorva::huelle {
namespace {

namespace fs = std::filesystem;

class Schreiber : public ::testing::Test {
 protected:
  fs::path datei(std::string_view name) const { return ordner.pfad() / name; }
  std::string einstellungen_text() const { return lesen(datei("einstellungen.json")); }

  Testordner ordner;
};

TEST_F(Schreiber, EingebauteSystemeWerdenAlsNullGeschrieben) {
  auto h = test_huelle(ordner.pfad());  // no production address: the built-in systems
  ASSERT_TRUE(einstellungen_speichern(*h).ok());
  // Members without a value are handled in two ways: the three system members are always written,
  // while window, login and printer members are missing until they are set.
  EXPECT_EQ(einstellungen_text(), "{\n  \"server\": null,\n  \"testserver\": null,\n  \"testAnbieten\": false\n}\n");
}

TEST_F(Schreiber, AlleMitgliederInIhrerForm) {
  einstellungen::Einstellungen e;
  e.server = "https://erp.firma.example";
  e.testAnbieten = true;  // without a test address written as false
  auto h = test_huelle(ordner.pfad(), e);
  {
    // The block drops the state handle before the save, so the save does not run while the test
    // still holds it.
    auto z = h->zustand_sperren();
    z->fensterplatz = einstellungen::Fensterplatz{-1920, -5, 1280, 800, true};
    z->angemeldet_bleiben = false;
    // Choosing keiner() explicitly is enough to bring the printer object into the file, although
    // all three of its members are then null.
    z->drucker.versand = druck::Versanddrucker::keiner();
  }
  ASSERT_TRUE(einstellungen_speichern(*h).ok());
  EXPECT_EQ(einstellungen_text(),
            "{\n"
            "  \"server\": \"https://erp.firma.example\",\n"
            "  \"testserver\": null,\n"
            "  \"testAnbieten\": false,\n"
            "  \"fenster\": {\n"
            "    \"x\": -1920,\n"
            "    \"y\": -5,\n"
            "    \"width\": 1280,\n"
            "    \"height\": 800,\n"
            "    \"maximiert\": true\n"
            "  },\n"
            "  \"angemeldetBleiben\": false,\n"
            "  \"drucker\": {\n"
            "    \"a4\": null,\n"
            "    \"etikett\": null,\n"
            "    \"versand\": null\n"
            "  }\n"
            "}\n");
}

TEST_F(Schreiber, EineDokumentartSchreibtAlleVierzehn) {
  einstellungen::Einstellungen e;
  e.server = "https://erp.firma.example";
  e.testserver = "https://test.firma.example";
  e.testAnbieten = true;
  // Index 4 is the member "rechnung". The value starts with two backslashes; JSON escaping makes
  // them four in the file, and the C++ literal expected below needs eight.
  e.drucker.dokumente[4] = "\\\\druck\\Rechnung";
  auto h = test_huelle(ordner.pfad(), e);
  ASSERT_TRUE(einstellungen_speichern(*h).ok());
  const std::string text = einstellungen_text();
  EXPECT_NE(text.find("\"testAnbieten\": true,"), std::string::npos);
  EXPECT_EQ(text.find("\"fenster\""), std::string::npos);
  EXPECT_EQ(text.find("angemeldetBleiben"), std::string::npos);
  EXPECT_NE(text.find("      \"rechnung\": \"\\\\\\\\druck\\\\Rechnung\",\n"), std::string::npos);
  EXPECT_NE(text.find("      \"anfrage\": null,\n"), std::string::npos);
  // The closing brace directly after "retourenschein" shows that it is the last of the document
  // types; the ones not set are written as null.
  EXPECT_NE(text.find("      \"retourenschein\": null\n    },\n"), std::string::npos);
  // The file reads back as the state.
  EXPECT_EQ(einstellungen::einstellungen_laden(ordner.pfad()),
            einstellungen_aus_zustand(*h->zustand_sperren()));
}

TEST_F(Schreiber, FehlgeschlagenesSchreibenWirdGemeldetUndProtokolliert) {
  auto h = test_huelle(ordner.pfad());
  // A folder under the file's name makes the write fail without depending on access rights, so it
  // also works when the tests run as root.
  fs::create_directory(datei("einstellungen.json"));  // cannot be replaced
  const auto ergebnis = einstellungen_speichern(*h);
  ASSERT_FALSE(ergebnis.ok());
  EXPECT_TRUE(fs::is_directory(datei("einstellungen.json")));
  const std::string log = lesen(datei("protokoll.log"));
  EXPECT_NE(log.find(" fehler einstellungen "), std::string::npos) << log;
  // One failed save gives exactly one log line.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);

  // The state keeps the values; the next save writes them.
  fs::remove(datei("einstellungen.json"));
  EXPECT_TRUE(einstellungen_speichern(*h).ok());
}

TEST_F(Schreiber, AnmeldungNurBeiAenderung) {
  auto h = test_huelle(ordner.pfad());
  const std::string s = "https://erp.firma.example";
  EXPECT_TRUE(email_eintragen(*h, s, "anna@firma.example"));
  EXPECT_EQ(lesen(datei("anmeldung.json")), anmeldung::anmeldung_json(h->zustand_sperren()->anmeldung));
  // Deleting the file makes writes visible: if it is there again after a call, that call wrote it.
  // The same trick is used further down.
  fs::remove(datei("anmeldung.json"));
  EXPECT_FALSE(email_eintragen(*h, s, "anna@firma.example"));  // already the newest
  // A text without "@" is refused, so the state stays the same and nothing is written.
  EXPECT_FALSE(email_eintragen(*h, s, "kein-email"));
  EXPECT_FALSE(fs::exists(datei("anmeldung.json")));

  thema_merken(*h, s, anmeldung::Thema::dark);
  ASSERT_TRUE(fs::exists(datei("anmeldung.json")));
  fs::remove(datei("anmeldung.json"));
  thema_merken(*h, s, anmeldung::Thema::dark);
  EXPECT_FALSE(fs::exists(datei("anmeldung.json")));
  // Only a different theme counts as a change; repeating dark above wrote nothing.
  thema_merken(*h, s, anmeldung::Thema::light);
  EXPECT_TRUE(fs::exists(datei("anmeldung.json")));
  EXPECT_EQ(emails_lesen(*h, s), (std::vector<std::string>{"anna@firma.example"}));
}

TEST_F(Schreiber, BereinigenEntferntNurFremdeSysteme) {
  einstellungen::Einstellungen e;
  e.server = "https://erp.firma.example";
  auto h = test_huelle(ordner.pfad(), e);
  EXPECT_TRUE(email_eintragen(*h, "https://erp.firma.example", "a@firma.example"));
  fs::remove(datei("anmeldung.json"));
  // The only entry belongs to the configured production address, so nothing is removed, the result
  // is false and the file is not written.
  EXPECT_FALSE(anmeldung_bereinigen(*h));
  EXPECT_FALSE(fs::exists(datei("anmeldung.json")));
  // This system is not in the settings. Both its e-mail and its theme must go, while the entry of
  // the production system stays.
  EXPECT_TRUE(email_eintragen(*h, "https://alt.firma.example", "b@firma.example"));
  thema_merken(*h, "https://alt.firma.example", anmeldung::Thema::dark);
  EXPECT_TRUE(anmeldung_bereinigen(*h));
  const auto a = h->zustand_sperren()->anmeldung;
  EXPECT_EQ(a.emails.size(), 1u);
  EXPECT_TRUE(a.themen.empty());
  EXPECT_EQ(lesen(datei("anmeldung.json")), anmeldung::anmeldung_json(a));
}

TEST_F(Schreiber, AnmeldungFehlerWirdProtokolliert) {
  auto h = test_huelle(ordner.pfad());
  fs::create_directory(datei("anmeldung.json"));
  // The result says that the list in memory changed, not that the file was written; the failure
  // shows only in the log.
  EXPECT_TRUE(email_eintragen(*h, "https://erp.firma.example", "a@firma.example"));
  const std::string log = lesen(datei("protokoll.log"));
  EXPECT_NE(log.find(" fehler anmeldung "), std::string::npos) << log;
}

TEST_F(Schreiber, AeltererTextErsetztKeinenNeueren) {
  auto h = test_huelle(ordner.pfad());
  Anmeldungstext alt, neu;
  {
    auto z = h->zustand_sperren();
    // Both texts are taken under one handle, the first before the new e-mail and the second after
    // it. They are then written in reverse order, as can happen when two threads save, and the
    // older one must be dropped.
    alt = anmeldung_text(*z);
    anmeldung::email_einfuegen(z->anmeldung, "https://erp.firma.example", "a@firma.example");
    neu = anmeldung_text(*z);
  }
  anmeldung_schreiben(*h, neu);
  anmeldung_schreiben(*h, alt);
  EXPECT_EQ(lesen(datei("anmeldung.json")), neu.text);
}

}  // namespace
}  // namespace quorva::huelle
