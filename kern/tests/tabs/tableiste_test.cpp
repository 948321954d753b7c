/*
 * Checks the JSON state built for the tab bar from the tab list, the per-tab records and the
 * window state. The list decides which tabs appear and in what order; records are looked up by id
 * and may be missing. Colours come from one chosen record, which must belong to the same system,
 * test or production, as the active tab.
 */
#include "tabs/tableiste.hpp"

#include <gtest/gtest.h>

namespace quorva::tabs {
namespace {

using nlohmann::json;

// Puts the key itself in angle brackets, so the expected JSON shows which key was asked for each
// button.
std::string text(std::string_view schluessel) { return "<" + std::string(schluessel) + ">"; }

json zustand(const TabListe& l, const Tabeintraege& t, bool maximiert = false,
             std::optional<std::string> update = std::nullopt) {
  return tableiste_zustand(l, t, maximiert, text, update);
}

Tabeintrag mit_farben(bool test, std::string hintergrund) {
  Tabeintrag t;
  t.test = test;
  t.farben_gemeldet = true;
  t.kopf = Kopffarben{std::move(hintergrund), "#ffffff"};
  return t;
}

TEST(TableisteZustand, GanzerZustandInSchluesselordnung) {
  Tabeintraege tabs;
  tabs[1] = Tabeintrag{"Aufträge", true, false, true, Kopffarben{"#102030", "#f0f0f0"},
                       Erpfarben{true, {{"surface2", "#222222"}, {"bg", "#000000"}, {"accent", "#ff8800"}}}};
  tabs[2] = Tabeintrag{"", false, true, false, std::nullopt, std::nullopt};
  // Tab 3 has no record: it still appears, with an empty title and laedt false. The test field is
  // written only for tab 2, where it is true.
  const TabListe l{{1, 2, 3}, 1};

  const std::string erwartet =
      R"({"erp":{"accent":"#ff8800","bg":"#000000","dunkel":true,"surface2":"#222222"},)"
      R"("knoepfe":{"maximieren":"<fenster.maximieren>","minimieren":"<fenster.minimieren>",)"
      R"("schliessen":"<fenster.schliessen>","wiederherstellen":"<fenster.wiederherstellen>"},)"
      R"("kopf":{"hintergrund":"#102030","schrift":"#f0f0f0"},)"
      R"("maximiert":true,)"
      R"("tabs":[{"aktiv":true,"id":1,"laedt":true,"titel":"Aufträge"},)"
      R"({"aktiv":false,"id":2,"laedt":false,"test":true,"titel":""},)"
      R"({"aktiv":false,"id":3,"laedt":false,"titel":""}],)"
      R"("update":"2.4.0"})";
  // A plain json object keeps its keys sorted, so dump() gives one fixed text that can be compared
  // as a whole.
  EXPECT_EQ(zustand(l, tabs, true, "2.4.0").dump(), erwartet);
}

TEST(TableisteZustand, OhneAktivenTabKeineFarben) {
  Tabeintraege tabs{{1, mit_farben(false, "#111111")}};
  const json ohne = zustand(TabListe{}, tabs);
  EXPECT_FALSE(ohne.contains("kopf"));
  EXPECT_FALSE(ohne.contains("erp"));
  EXPECT_FALSE(ohne.contains("update"));
  EXPECT_EQ(ohne["tabs"], json::array());
  EXPECT_EQ(ohne["maximiert"], false);

  // The active tab has no record: no colour source either.
  const json ohne_eintrag = zustand(TabListe{{1, 9}, 9}, tabs);
  EXPECT_FALSE(ohne_eintrag.contains("kopf"));
}

TEST(TableisteZustand, FarbquelleBleibtImSystemDesAktivenTabs) {
  struct Fall {
    const char* name;
    TabListe liste;
    Tabeintraege tabs;
    std::optional<std::string> hintergrund;
  };
  Tabeintrag test_ohne;
  test_ohne.test = true;
  test_ohne.kopf = Kopffarben{"#aaaaaa", "#000000"};  // set but not reported: only its own
  Tabeintrag prod_ohne;
  // The order tried is: the active tab if it reported colours, the first tab in the list of the
  // same system that did, the active tab's own unreported colours, then none. In the second case
  // tab 1 is skipped as production and tab 2 wins over tab 3.
  const Fall faelle[] = {
      {"aktiver meldet selbst", {{1, 2}, 2},
       {{1, mit_farben(true, "#111111")}, {2, mit_farben(true, "#222222")}}, "#222222"},
      {"erster gleichen Systems", {{1, 2, 3, 4}, 4},
       {{1, mit_farben(false, "#111111")}, {2, mit_farben(true, "#222222")},
        {3, mit_farben(true, "#333333")}, {4, test_ohne}}, "#222222"},
      {"nie ein Produktivtab", {{1, 2}, 2},
       {{1, mit_farben(false, "#111111")}, {2, test_ohne}}, "#aaaaaa"},
      {"Tab ohne Eintrag wird uebergangen", {{7, 1, 2}, 2},
       {{1, mit_farben(false, "#111111")}, {2, prod_ohne}}, "#111111"},
      {"keine Quelle, aktiver ohne Farben", {{1, 2}, 2},
       {{1, mit_farben(true, "#111111")}, {2, prod_ohne}}, std::nullopt},
  };
  for (const Fall& f : faelle) {
    const json z = zustand(f.liste, f.tabs);
    if (f.hintergrund) {
      ASSERT_TRUE(z.contains("kopf")) << f.name;
      EXPECT_EQ(z["kopf"]["hintergrund"], *f.hintergrund) << f.name;
    } else {
      EXPECT_FALSE(z.contains("kopf")) << f.name;
    }
    EXPECT_FALSE(z.contains("erp")) << f.name;
  }
}

TEST(TableisteZustand, TitelNachZeichenGekuerzt) {
  const std::string ae = "ä";  // two bytes, one character
  struct Fall {
    std::string titel;
    std::string erwartet;
  };
  std::string lang_ascii(301, 'x');
  std::string lang_umlaut;
  for (int i = 0; i < 301; ++i) lang_umlaut += ae;
  // The limit is 300 characters, not bytes: 301 umlauts take 602 bytes and are cut to 600, so no
  // character is split.
  const Fall faelle[] = {
      {"", ""},
      {std::string(300, 'x'), std::string(300, 'x')},
      {lang_ascii, std::string(300, 'x')},
      {lang_umlaut, lang_umlaut.substr(0, 600)},
      {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},  // not UTF-8: replaced, never dropped silently
  };
  for (const Fall& f : faelle) {
    Tabeintraege tabs;
    tabs[1].titel = f.titel;
    const json z = zustand(TabListe{{1}, 1}, tabs);
    EXPECT_EQ(z["tabs"][0]["titel"], f.erwartet);
    // dump() throws on invalid UTF-8 by default, so bad bytes must be replaced before they get
    // into the state.
    EXPECT_NO_THROW((void)z.dump());
  }
}

}  // namespace
}  // namespace quorva::tabs
