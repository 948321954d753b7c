#include "update/zustand.hpp"

#include <gtest/gtest.h>

namespace quorva::update {
namespace {

using UA = UpdateResultat::Art;

UpdateDaten daten() {
  return {"0.2.0", "setup.exe", "https://x.example/setup.exe",
          "Quorva-Suite-Buero-0.2.0-win-x64-Setup.exe", std::string(64, 'a'), 10};
}

TEST(UpdateZustand, VorgangSetzenLeertDasErgebnis) {
  UpdateZustand z;
  z.ergebnis = UpdateResultat{UA::fehler, "netz", {}};
  update_vorgang_setzen(z, Vorgang{Vorgang::Art::laden, "0.2.0"});
  EXPECT_EQ(z.vorgang, (Vorgang{Vorgang::Art::laden, "0.2.0"}));
  EXPECT_FALSE(z.ergebnis);
  update_vorgang_setzen(z, Vorgang{Vorgang::Art::pruefen, ""});
  EXPECT_EQ(z.vorgang->art, Vorgang::Art::pruefen);
  EXPECT_TRUE(z.vorgang->version.empty());
}

TEST(UpdateZustand, ErgebnisSetzenBeendetDenVorgang) {
  UpdateZustand z;
  update_ergebnis_setzen(z, UpdateResultat{UA::abgebrochen, "", {}});
  EXPECT_FALSE(z.vorgang);
  EXPECT_EQ(z.ergebnis->art, UA::abgebrochen);

  z.vorgang = Vorgang{Vorgang::Art::installieren, "0.2.0"};
  update_ergebnis_setzen(z, UpdateResultat{UA::ungueltig, "", ManifestFehler::sha256});
  EXPECT_FALSE(z.vorgang);
  EXPECT_EQ(z.ergebnis, (UpdateResultat{UA::ungueltig, "", ManifestFehler::sha256}));
}

TEST(UpdateZustand, TextSetzenMitUndOhneDownload) {
  UpdateZustand ohne;
  ohne.ueberzeile = {Ueberzeile::Art::installiert, "0.0.9"};
  update_text_setzen("2024-05-01 10:30", ohne);
  EXPECT_EQ(ohne.zeit, "2024-05-01 10:30");
  EXPECT_EQ(ohne.ueberzeile, (Ueberzeile{Ueberzeile::Art::aktuell, "2024-05-01 10:30"}));

  UpdateZustand mit;
  mit.download = daten();
  mit.ueberzeile = {Ueberzeile::Art::bereit, "0.2.0"};
  mit.vorgang = Vorgang{Vorgang::Art::pruefen, ""};
  UpdateZustand erwartet = mit;
  erwartet.zeit = "2024-05-01 10:31";
  update_text_setzen("2024-05-01 10:31", mit);
  EXPECT_EQ(mit, erwartet);
}

}  // namespace
}  // namespace quorva::update
