#include "sprache/tabelle.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorva::sprache {
namespace {

// A small table: "nur_en" exists only in en, "nur_de" only in de, "beide" in de and en,
// "eigen" in de, en and fr; es is present but empty.
constexpr std::string_view KLEIN = R"({
  "de": {"beide": "Deutsch {x}", "nur_de": "Nur Deutsch", "eigen": "Eigen"},
  "en": {"beide": "English {x}", "nur_en": "Only English", "eigen": "Own"},
  "fr": {"eigen": "Propre"},
  "es": {}
})";

struct Fall {
  std::string_view sprache;
  std::string_view schluessel;
  std::string_view erwartet;
};

TEST(Tabelle, SucheMitRueckfallNachTabelle) {
  const Texte texte = texte_bauen(KLEIN, "");
  const std::vector<Fall> faelle = {
      {"pt", "nur_en", "Only English"},      // language missing: en
      {"fr", "nur_en", "Only English"},      // language lacks the key: en
      {"es", "beide", "English {x}"},        // language without texts: en
      {"xx", "eigen", "Own"},                // unknown code: en
      {"fr", "eigen", "Propre"},             // own text first
      {"de", "eigen", "Eigen"},
      {"fr", "nur_de", "Nur Deutsch"},       // neither fr nor en: de
      {"en", "nur_de", "Nur Deutsch"},
      {"pt", "fehlt.ganz", "fehlt.ganz"},    // nowhere: the key
      {"", "beide", "English {x}"},
      {"EN", "eigen", "Own"},                // codes are exact: EN is not en, falls back to en
      {"de", "", ""},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(text_suchen(texte, f.sprache, f.schluessel), f.erwartet) << f.sprache << " " << f.schluessel;
  }
}

TEST(Tabelle, PlatzhalterAuchImRueckfallUndImSchluessel) {
  const Texte texte = texte_bauen(KLEIN, "");
  const std::vector<Platzhalterwert> werte{{"x", "1"}};
  EXPECT_EQ(text_suchen(texte, "pt", "beide", werte), "English 1");
  EXPECT_EQ(text_suchen(texte, "de", "beide", werte), "Deutsch 1");
  EXPECT_EQ(text_suchen(texte, "de", "kein.{x}", werte), "kein.1");
}

TEST(Tabelle, HuellentexteErgaenzenOhneZuUeberschreiben) {
  const Texte texte = texte_bauen(R"({"de": {"a": "Seite"}, "en": {"a": "Page"}})",
                                  R"({"de": {"a": "Hülle", "b": "Nur Hülle"}, "cs": {"b": "Jen shell"}})");
  EXPECT_EQ(text_suchen(texte, "de", "a"), "Seite");
  EXPECT_EQ(text_suchen(texte, "de", "b"), "Nur Hülle");
  EXPECT_EQ(text_suchen(texte, "cs", "b"), "Jen shell");  // language created from the shell texts
  EXPECT_EQ(text_suchen(texte, "cs", "a"), "Page");
  EXPECT_EQ(text_suchen(texte, "en", "b"), "Nur Hülle");
}

TEST(Tabelle, DokumentOhneGueltigeFormTraegtNichtsBei) {
  constexpr std::string_view gut = R"({"de": {"a": "A"}})";
  constexpr std::string_view huelle = R"({"de": {"h": "H"}})";
  const std::vector<std::string_view> kaputt = {
      "",
      "{",
      "nicht json",
      "[]",
      R"("de")",
      R"({"de": ["a"]})",
      R"({"de": {"a": 1}})",
      R"({"de": {"a": "A", "b": null}})",
      R"({"de": {"a": "A"}} x)",
  };
  for (const auto dok : kaputt) {
    // Broken page texts: the table holds only the shell texts.
    const Texte ohne_seite = texte_bauen(dok, huelle);
    EXPECT_EQ(text_suchen(ohne_seite, "de", "a"), "a") << dok;
    EXPECT_EQ(text_suchen(ohne_seite, "de", "h"), "H") << dok;
    // Broken shell texts: the table stays as the page texts made it.
    const Texte ohne_huelle = texte_bauen(gut, dok);
    EXPECT_EQ(ohne_huelle, texte_bauen(gut, "")) << dok;
    EXPECT_EQ(text_suchen(ohne_huelle, "de", "a"), "A") << dok;
    // Both broken: every lookup yields its key.
    const Texte leer = texte_bauen(dok, dok);
    EXPECT_TRUE(leer.empty()) << dok;
    EXPECT_EQ(text_suchen(leer, "de", "app.name"), "app.name") << dok;
  }
}

TEST(Tabelle, EingebetteteTexte) {
  EXPECT_EQ(text_holen("de", "titel.test", {{"titel", "Kunden"}}), "Kunden (Test)");
  EXPECT_EQ(text_holen("de", "titel.test"), "{titel} (Test)");
  EXPECT_EQ(text_holen("xx", "tray.beenden"), "Quit");
  EXPECT_EQ(text_holen("pt", "gibt.es.nicht"), "gibt.es.nicht");
  EXPECT_EQ(text_holen("de", "fenster.schliessen"), "Schließen");  // a shell-only text
  EXPECT_EQ(text_holen("en", "ueber.start", {{"fenster", "120"}, {"seite", "900"}}),
            "Last start: window after 120 ms, page loaded after 900 ms");
  const std::vector<Platzhalterwert> werte{{"version", "2.1.0"}};
  EXPECT_EQ(text_holen("de", "tabs.update_titel", werte), "Update 2.1.0 ist bereit – installieren");
  EXPECT_EQ(&texte_laden(), &texte_laden());
}

}  // namespace
}  // namespace quorva::sprache
