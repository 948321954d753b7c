#include "plattform/farbschema.hpp"

#include <gtest/gtest.h>

using namespace quorva::plattform;

TEST(Farbschema, WerteDesPortalsUndVonGnome) {
  EXPECT_EQ(farbschema_des_portals(0), Farbschema::keine_vorliebe);
  EXPECT_EQ(farbschema_des_portals(1), Farbschema::dunkel);
  EXPECT_EQ(farbschema_des_portals(2), Farbschema::hell);
  EXPECT_EQ(farbschema_des_portals(3), Farbschema::keine_vorliebe);
  EXPECT_EQ(farbschema_von_gnome("prefer-dark"), Farbschema::dunkel);
  EXPECT_EQ(farbschema_von_gnome("prefer-light"), Farbschema::hell);
  EXPECT_EQ(farbschema_von_gnome("default"), Farbschema::keine_vorliebe);
  EXPECT_EQ(farbschema_von_gnome("Prefer-Dark"), Farbschema::keine_vorliebe);
}

// The portal decides when it answered, also with no preference (the GTK theme then, not GNOME's
// setting, which the portal of a GNOME desktop reports itself); GNOME's setting only without one.
TEST(Farbschema, DasPortalVorGnomeVorDemGtkThema) {
  using F = Farbschema;
  struct Fall {
    std::optional<F> portal, gnome;
    std::optional<bool> dunkel;
  };
  const Fall faelle[] = {
      {F::dunkel, F::hell, true},
      {F::hell, F::dunkel, false},
      {F::keine_vorliebe, F::dunkel, std::nullopt},
      {std::nullopt, F::dunkel, true},
      {std::nullopt, F::hell, false},
      {std::nullopt, F::keine_vorliebe, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(dunkel_gewuenscht(f.portal, f.gnome), f.dunkel)
        << (f.portal ? static_cast<int>(*f.portal) : -1) << " " << (f.gnome ? static_cast<int>(*f.gnome) : -1);
  }
}
