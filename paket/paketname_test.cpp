// The package that the build makes is the installer the update client of this edition expects.

#include <gtest/gtest.h>

#include "installation/user_agent.hpp"
#include "update/manifest.hpp"

TEST(Paket, NameIstDerInstallername) {
  EXPECT_EQ(quorva::update::installer_name(QUORVA_VARIANTE, QUORVA_VERSION),
            std::string(QUORVA_PAKETDATEI) + ".deb");
  EXPECT_EQ(std::string(QUORVA_PRODUKTNAME), "Quorva Suite " + quorva::installation::variante_gross());
}
