/*
 * Checks how asset paths are validated and how they are picked out of page text.
 * asset_pfad_pruefen takes one candidate and a list of allowed endings and gives the normalised
 * path or nothing; asset_pfade_finden scans a whole text for one ending and gives the distinct
 * paths in order of appearance.
 */
#include "hintergrund/asset.hpp"

#include <gtest/gtest.h>

namespace quorva::hintergrund {
namespace {

TEST(AssetPfadPruefen, Table) {
  struct Fall {
    std::string text;
    std::optional<std::string> erwartet;
  };
  // The limit of 200 counts the file name with its ending: 196 letters plus ".css" make 200 and
  // pass, 197 make 201 and fail.
  const std::string lang200(196, 'a'), lang201(197, 'a');
  const Fall faelle[] = {
      {"assets/app.css", "/assets/app.css"},
      {"/assets/app.css", "/assets/app.css"},
      {"./assets/app.css", "/assets/app.css"},
      {"assets/App.CSS", "/assets/App.CSS"},
      {"assets/index-4f_a.B.css", "/assets/index-4f_a.B.css"},
      {"assets/" + lang200 + ".css", "/assets/" + lang200 + ".css"},
      {"assets/" + lang201 + ".css", std::nullopt},
      {"assets/.hidden.css", std::nullopt},
      {"assets/sub/x.css", std::nullopt},
      {"assets/", std::nullopt},
      {"assets/.css", std::nullopt},
      {"assets/app.js", std::nullopt},
      {"assets/app.css?v=3", std::nullopt},
      {"assets/a b.css", std::nullopt},
      {"assets/a%2e.css", std::nullopt},
      {"assets/ä.css", std::nullopt},
      {"//assets/app.css", std::nullopt},
      {".//assets/app.css", "/assets/app.css"},
      {"././assets/app.css", std::nullopt},
      {"../assets/app.css", std::nullopt},
      {"static/assets/app.css", std::nullopt},
      {"Assets/app.css", std::nullopt},
      {"https://x/assets/app.css", std::nullopt},
  };
  for (const auto& fall : faelle) {
    EXPECT_EQ(asset_pfad_pruefen(fall.text, {".css"}), fall.erwartet) << fall.text;
  }
  // Endings match without regard to case, but the result keeps the spelling of the input.
  EXPECT_EQ(asset_pfad_pruefen("assets/bild.JPEG", {".jpg", ".jpeg", ".png", ".webp"}),
            "/assets/bild.JPEG");
  EXPECT_EQ(asset_pfad_pruefen("assets/bild.gif", {".jpg", ".jpeg", ".png", ".webp"}), std::nullopt);
}

TEST(AssetPfadeFinden, FindsCandidatesInOrderWithoutRepeats) {
  // The second app.CSS is a repeat, the hidden and the nested file are refused, and
  // "assets/assets/drei.css" still yields /assets/drei.css from its inner part.
  const std::string seite = R"(<link href="/assets/app.CSS"><script src="./assets/index-1.js?v=3">
    <link href="assets/.hidden.css"><link href="assets/sub/x.css"><a href="assets/app.CSS">
    <link href="assets/zwei.css"> assets/assets/drei.css)";
  EXPECT_EQ(asset_pfade_finden(seite, ".css"),
            (std::vector<std::string>{"/assets/app.CSS", "/assets/zwei.css", "/assets/drei.css"}));
  EXPECT_EQ(asset_pfade_finden(seite, ".js"), (std::vector<std::string>{"/assets/index-1.js"}));
  EXPECT_TRUE(asset_pfade_finden("keine pfade", ".css").empty());
}

TEST(AssetPfadeFinden, StopsAtEight) {
  std::string text;
  // Twelve different names are offered, so the result must be cut after the first eight, s0 to s7.
  for (int i = 0; i < 12; ++i) text += "assets/s" + std::to_string(i) + ".css ";
  const auto pfade = asset_pfade_finden(text, ".css");
  ASSERT_EQ(pfade.size(), 8u);
  EXPECT_EQ(pfade.front(), "/assets/s0.css");
  EXPECT_EQ(pfade.back(), "/assets/s7.css");
}

}  // namespace
}  // namespace quorva::hintergrund
