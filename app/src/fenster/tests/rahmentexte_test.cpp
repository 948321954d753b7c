#include "fenster/rahmentexte.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "druck/drucktabellen.hpp"
#include "sprache/tabelle.hpp"

namespace quorva::fenster {
namespace {

TEST(Rahmentexte, SiebzehnTexteUndDieDrucktabelleInBytefolge) {
  const std::string text = rahmentexte_json("de");
  const auto j = nlohmann::json::parse(text);
  EXPECT_EQ(text, j.dump()) << "compact, members in byte order";
  ASSERT_EQ(j.size(), 18u);
  std::string vorher;
  for (const auto& [name, wert] : j.items()) {
    EXPECT_LT(vorher, name);
    vorher = name;
  }
  EXPECT_EQ(j["neu"], sprache::text_holen("de", "tabs.knopf"));
  EXPECT_EQ(j["minimieren"], "Minimieren");
  ASSERT_EQ(j["adressen"].size(), druck::ADRESSEN.size());
  EXPECT_EQ(j["adressen"][7], (nlohmann::json::array({"/api/invoices/*/pdf", "rechnung", "a4"})));
  EXPECT_EQ(j["adressen"].back(), (nlohmann::json::array({"/api/handling-units/*/label", "", "etikett"})));
}

TEST(Rahmentexte, SpracheMitRueckfallUndUnberuehrtenPlatzhaltern) {
  const auto zh = nlohmann::json::parse(rahmentexte_json("zh"));
  EXPECT_EQ(zh["neuerTab"], sprache::text_holen("zh", "tabs.neuer_tab"));
  EXPECT_NE(zh["neuerTab"], sprache::text_holen("en", "tabs.neuer_tab"));
  EXPECT_NE(zh["updateTitel"].get<std::string>().find("{version}"), std::string::npos);
  // A language the table lacks falls back to English.
  const auto xx = nlohmann::json::parse(rahmentexte_json("xx"));
  EXPECT_EQ(xx["schliessen"], sprache::text_holen("en", "fenster.schliessen"));
}

TEST(Rahmentexte, SkriptMitErsetztemPlatzhalterUndDruckbrueckeNurMitHelfer) {
  const auto ohne = tab_init_skripte("en", std::nullopt);
  ASSERT_EQ(ohne.size(), 1u);
  EXPECT_EQ(ohne[0].find(TEXTE_PLATZHALTER), std::string::npos);
  // The embedded frame script, applied to the texts at its very end.
  EXPECT_EQ(ohne[0].rfind("(function (texte) {", 0), 0u);
  const std::string ende = "})(" + rahmentexte_json("en") + ");";
  EXPECT_NE(ohne[0].find(ende), std::string::npos);
  EXPECT_GE(ohne[0].find(ende), ohne[0].size() - ende.size() - 2);
  const auto mit = tab_init_skripte("en", std::string("window.quorvaDruck = {};"));
  ASSERT_EQ(mit.size(), 2u);
  EXPECT_EQ(mit[0], ohne[0]);
  EXPECT_EQ(mit[1], "window.quorvaDruck = {};");
}

}  // namespace
}  // namespace quorva::fenster
