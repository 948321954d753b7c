#include "fenster/platzierung.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace quorva::fenster {
namespace {

using plattform::Monitor;
using plattform::Rechteck;

// Two monitors side by side; the right one is primary and has a 40-pixel panel at its top.
const std::vector<Monitor> ZWEI{
    Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1, false},
    Monitor{{1920, 0, 2560, 1440}, {1920, 40, 2560, 1400}, 1, true},
};

TEST(Platzierung, GespeicherterPlatzBleibtOderKommtAufDenPrimaerenMonitor) {
  struct Fall {
    const char* name;
    einstellungen::Fensterplatz platz;
    std::optional<Rechteck> erwartet;
  };
  const std::vector<Fall> faelle{
      {"inside the left monitor", {100, 100, 1000, 700, false}, Rechteck{100, 100, 1000, 700}},
      {"inside the right monitor", {2000, 100, 1000, 700, true}, Rechteck{2000, 100, 1000, 700}},
      // 100 pixels of the top band show horizontally on the left monitor: still usable.
      {"exactly 100 wide visible", {-900, 10, 1000, 700, false}, Rechteck{-900, 10, 1000, 700}},
      // 99 pixels: off; centred on the primary's work area.
      {"99 wide visible", {-901, 10, 1000, 700, false}, Rechteck{1920 + 780, 40 + 350, 1000, 700}},
      // The band [y, y+30) shows 20 rows at the bottom of the left monitor: usable.
      {"20 rows of the band visible", {100, 1060, 1000, 700, false}, Rechteck{100, 1060, 1000, 700}},
      {"19 rows of the band visible", {100, 1061, 1000, 700, false}, Rechteck{1920 + 780, 40 + 350, 1000, 700}},
      // The top band lies in the right monitor's panel, above its work area: it cannot be
      // grabbed there, so the window is centred.
      {"band under the panel", {2000, 0, 1000, 700, false}, Rechteck{1920 + 780, 40 + 350, 1000, 700}},
      {"far off, larger than the work area", {50000, 50000, 3000, 2000, false}, Rechteck{1920, 40, 2560, 1400}},
  };
  for (const auto& f : faelle) EXPECT_EQ(platz_einpassen(f.platz, ZWEI), f.erwartet) << f.name;
}

TEST(Platzierung, OhnePrimaerenMonitorBleibtEinUnsichtbarerPlatzUnveraendert) {
  const std::vector<Monitor> ohne{Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1, false}};
  EXPECT_EQ(platz_einpassen({5000, 5000, 1000, 700, false}, ohne), std::nullopt);
  EXPECT_EQ(platz_einpassen({5000, 5000, 1000, 700, false}, {}), std::nullopt);
  EXPECT_EQ(platz_einpassen({10, 10, 1000, 700, false}, ohne), (Rechteck{10, 10, 1000, 700}));
}

TEST(Platzierung, MittigAufDerArbeitsflaecheDesPrimaerenMonitors) {
  EXPECT_EQ(mittig(ZWEI, 1280, 800), (Rechteck{1920 + 640, 40 + 300, 1280, 800}));
  EXPECT_EQ(mittig({}, 1280, 800), std::nullopt);
}

TEST(Platzierung, KaskadeBleibtInDerArbeitsflaeche) {
  const Rechteck flaeche{0, 0, 1920, 1040};
  EXPECT_EQ(kaskade({100, 100}, 1.0, 1280, 800, flaeche), (plattform::Punkt{130, 130}));
  EXPECT_EQ(kaskade({100, 100}, 1.5, 1280, 800, flaeche), (plattform::Punkt{145, 145}));
  // Near the right and bottom edges: kept inside.
  EXPECT_EQ(kaskade({900, 600}, 1.0, 1280, 800, flaeche), (plattform::Punkt{640, 240}));
  // Wider than the area: the lower bound wins.
  EXPECT_EQ(kaskade({900, 600}, 1.0, 2500, 1200, flaeche), (plattform::Punkt{0, 0}));
  // Without a known monitor nothing is clamped; the sums saturate.
  const int gross = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(kaskade({gross - 10, 5}, 1.0, 1280, 800, std::nullopt), (plattform::Punkt{gross, 35}));
  // A scale that is no finite positive number counts as 1.
  for (double s : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(kaskade({0, 0}, s, 100, 100, std::nullopt), (plattform::Punkt{30, 30})) << s;
}

TEST(Platzierung, TabflaecheUnterDerLeiste) {
  EXPECT_EQ(tabflaeche(1280, 800, 1.0, false), (Rechteck{0, 0, 1280, 800}));
  EXPECT_EQ(tabflaeche(1280, 800, 1.0, true), (Rechteck{0, 36, 1280, 764}));
  EXPECT_EQ(tabflaeche(1280, 800, 1.25, true), (Rechteck{0, 45, 1280, 755}));
  // The bar never takes more than the window's height.
  EXPECT_EQ(tabflaeche(1280, 20, 1.0, true), (Rechteck{0, 20, 1280, 0}));
  EXPECT_EQ(tabflaeche(1280, 800, std::nan(""), true), (Rechteck{0, 36, 1280, 764}));
}

}  // namespace
}  // namespace quorva::fenster
