/*
 * Checks which resize edge or corner a pointer position hits in a window 400 wide and 300 high.
 */
#include "plattform/rahmen.hpp"

#include <gtest/gtest.h>

using namespace quorva::plattform;

TEST(Rahmen, KantenUndEcken) {
  struct Fall {
    Punkt p;
    std::optional<Kante> kante;
  };
  // Sides are 6 deep: x = 5 is still left, x = 6 is not. Corners reach further along the edge, so
  // {10, 2} is top left. Coordinates end at 399 and 299; -1 and 400 lie outside.
  const Fall faelle[] = {
      {{200, 150}, std::nullopt},          {{0, 150}, Kante::links},        {{5, 150}, Kante::links},
      {{6, 150}, std::nullopt},            {{399, 150}, Kante::rechts},     {{200, 0}, Kante::oben},
      {{200, 299}, Kante::unten},          {{0, 0}, Kante::oben_links},     {{10, 2}, Kante::oben_links},
      {{2, 10}, Kante::oben_links},        {{399, 299}, Kante::unten_rechts}, {{390, 298}, Kante::unten_rechts},
      {{398, 5}, Kante::oben_rechts},      {{1, 295}, Kante::unten_links},  {{400, 150}, std::nullopt},
      {{-1, 150}, std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(kante_an(f.p, 400, 300), f.kante) << f.p.x << "," << f.p.y;
}
