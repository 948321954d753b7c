// The package that the build makes is the installer the update client of this edition expects.

#include <gtest/gtest.h>

#include "installation/user_agent.hpp"
#include "konfiguration/kennung.hpp"
#include "update/manifest.hpp"

TEST(Paket, NameIstDerInstallername) {
  EXPECT_EQ(quorva::update::installer_name(QUORVA_VARIANTE, QUORVA_VERSION),
            std::string(QUORVA_PAKETDATEI) + ".deb");
  EXPECT_EQ(std::string(QUORVA_PRODUKTNAME), "Quorva Suite " + quorva::installation::variante_gross());
}

// The desktop file, the icon and the class of the windows (StartupWMClass) carry the identifier
// the program gives its windows.
TEST(Paket, DesktopdateiNenntDieKennungDesProgramms) {
  EXPECT_EQ(std::string_view(QUORVA_ANWENDUNGSKENNUNG), quorva::konfiguration::ANWENDUNGSKENNUNG);
  EXPECT_EQ(std::string(QUORVA_PRODUKTNAME), quorva::konfiguration::produktname());
}
