/*
 * Pins down where a window lands when it is placed relative to a pointer position. The expected
 * values follow one path: pick the monitor under the pointer or else the first one, take 100 by 18
 * units times its scale off the pointer, round, then push the result into the work area. The cases
 * reach to the ends of the 32-bit range, where plain int arithmetic would overflow.
 */
#include "tabs/fensterplatz.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace quorva::tabs {
namespace {

constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();

// The taskbar takes its height off the bottom only, so a 1080 high monitor at 0 has a work area
// that ends at 1040.
Monitor monitor(Rechteck grenzen, double s, std::int32_t taskleiste = 40) {
  Rechteck arbeit = grenzen;
  arbeit.hoehe -= taskleiste;
  return Monitor{grenzen, arbeit, s};
}

TEST(FensterplatzFuerTab, VersatzNachSkalierung) {
  struct Fall {
    double s;
    Punkt erwartet;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A scale that is zero, negative, infinite or not a number counts as 1, hence the same point as
  // in the first case.
  const Fall faelle[] = {
      {1.0, {900, 482}},  {1.25, {875, 477}},  // 22.5 rounds away from zero to 23
      {1.5, {850, 473}},  {2.0, {800, 464}},
      {0.0, {900, 482}},  {-1.5, {900, 482}}, {inf, {900, 482}}, {-inf, {900, 482}},
      {nan, {900, 482}},
  };
  for (const Fall& f : faelle) {
    const std::vector<Monitor> m{monitor({0, 0, 3840, 2160}, f.s)};
    EXPECT_EQ(fensterplatz_fuer_tab(1000, 500, 800, 600, m), f.erwartet) << f.s;
  }
}

TEST(FensterplatzFuerTab, MonitorUnterDemZeiger) {
  // Left monitor at a negative origin with scale 1.5, primary at 0 with scale 1, a third
  // one above with scale 2 and a work area that starts below its own top edge.
  const std::vector<Monitor> m{
      monitor({0, 0, 1920, 1080}, 1.0),
      monitor({-2560, -360, 2560, 1440}, 1.5),
      Monitor{{0, -2160, 3840, 2160}, {0, -2100, 3840, 2000}, 2.0},
  };
  struct Fall {
    const char* name;
    std::int32_t x, y, breite, hoehe;
    Punkt erwartet;
  };
  // The limit is the work area's edge minus the window size: 1040 - 600 = 440 in the second case.
  // Monitor bounds exclude their right edge, so x = 0 belongs to the upper monitor, whose scale 2
  // gives y = -1 - 36 = -37, pushed up to -100 - 600 = -700.
  const Fall faelle[] = {
      {"primaer, mitten", 500, 500, 800, 400, {400, 482}},
      {"primaer, an den unteren Rand gedrueckt", 500, 500, 800, 600, {400, 440}},
      {"links, negativ", -1000, -100, 800, 600, {-1150, -127}},
      {"links, an den linken Rand gedrueckt", -2550, 0, 800, 600, {-2560, -27}},
      {"links, an den oberen Rand gedrueckt", -1000, -350, 800, 600, {-1150, -360}},
      {"links, an den unteren Rand gedrueckt", -1000, 1000, 800, 600, {-1150, 440}},  // -360+1400-600
      {"rechte Grenze gehoert nicht mehr zum linken", 0, -1, 800, 600, {0, -700}},
      {"letzte Spalte des linken", -1, 10, 800, 600, {-800, -17}},
      {"oben, Arbeitsbereich", 3000, -2150, 1000, 700, {2800, -2100}},
      {"oben, rechter Rand", 3830, -1000, 1000, 700, {2840, -1036}},
      {"ausserhalb: erster Monitor", 5000, 5000, 800, 600, {1120, 440}},
      {"ausserhalb links: erster Monitor", -9000, 100, 800, 600, {0, 82}},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(fensterplatz_fuer_tab(f.x, f.y, f.breite, f.hoehe, m), f.erwartet) << f.name;
  }
}

TEST(FensterplatzFuerTab, AusserhalbGiltDerErsteMonitorMitSeinerSkalierung) {
  const std::vector<Monitor> m{monitor({0, 0, 3840, 2160}, 2.0), monitor({3840, 0, 1920, 1080}, 1.0)};
  // Scale 2 gives x = 1000 - 200 = 800; the second monitor's scale would give 900. y = -536 is
  // pushed down to 0.
  EXPECT_EQ(fensterplatz_fuer_tab(1000, -500, 800, 600, m), (Punkt{800, 0}));
}

TEST(FensterplatzFuerTab, GroesserAlsDerArbeitsbereich) {
  const std::vector<Monitor> m{monitor({0, 0, 1920, 1080}, 1.0)};
  // When the window does not fit, the left or top edge wins over the right or bottom one.
  EXPECT_EQ(fensterplatz_fuer_tab(1500, 500, 2000, 400, m), (Punkt{0, 482}));
  EXPECT_EQ(fensterplatz_fuer_tab(1500, 500, 800, 5000, m), (Punkt{1120, 0}));
  EXPECT_EQ(fensterplatz_fuer_tab(1500, 500, MAX, MAX, m), (Punkt{0, 0}));
  // Negative sizes from a broken caller keep the window inside as well.
  EXPECT_EQ(fensterplatz_fuer_tab(1500, 500, -100, 400, m), (Punkt{1400, 482}));
}

TEST(FensterplatzFuerTab, OhneMonitorUndAnDenGrenzen) {
  // Without a monitor scale 1 applies and only the number range limits the point: MIN + 50 - 100
  // ends at MIN.
  EXPECT_EQ(fensterplatz_fuer_tab(1000, 500, 800, 600, {}), (Punkt{900, 482}));
  EXPECT_EQ(fensterplatz_fuer_tab(MIN, MIN, 800, 600, {}), (Punkt{MIN, MIN}));
  EXPECT_EQ(fensterplatz_fuer_tab(MIN + 50, MIN + 10, 800, 600, {}), (Punkt{MIN, MIN}));
  EXPECT_EQ(fensterplatz_fuer_tab(MAX, MAX, 800, 600, {}), (Punkt{MAX - 100, MAX - 18}));

  // A huge scale saturates the offsets; the work area then decides.
  const std::vector<Monitor> riesig{monitor({0, 0, 1920, 1080}, 1e300)};
  EXPECT_EQ(fensterplatz_fuer_tab(100, 100, 800, 600, riesig), (Punkt{0, 0}));
  const std::vector<Monitor> tief{monitor({MIN, MIN, MAX, MAX}, 2.0)};
  EXPECT_EQ(fensterplatz_fuer_tab(MIN + 5, MIN + 5, 800, 600, tief), (Punkt{MIN, MIN}));

  // Bounds and work area at the end of the number range.
  const std::vector<Monitor> rand{Monitor{{MAX - 1000, MAX - 1000, MAX, MAX},
                                          {MAX - 1000, MAX - 1000, MAX, MAX}, 1.0}};
  // The right edge, MAX - 1000 + MAX, lies beyond 32 bits; if that sum wrapped, the window would
  // be pushed to a wrong place.
  EXPECT_EQ(fensterplatz_fuer_tab(MAX - 10, MAX - 10, 800, 600, rand),
            (Punkt{MAX - 110, MAX - 28}));
}

}  // namespace
}  // namespace quorva::tabs
