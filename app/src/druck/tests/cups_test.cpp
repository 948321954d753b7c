#include <gtest/gtest.h>

#include <fstream>

#include "druck/aufgaben.hpp"
#include "druck/helfer.hpp"
#include "druck/helferantwort.hpp"
#include "druck/helferargumente.hpp"
#include "testhilfe.hpp"

namespace quorva::druck {
namespace {

using huelle::Testordner;

// The real print helper against the private CUPS scheduler (queues A4, PDF, Etikett, Versand,
// Büro, and two names the helper leaves out).
class Cups : public ::testing::Test {
 protected:
  Cups() : druck(ordner.pfad() / "druck", std::filesystem::path(QUORVA_DRUCK_HELFER)) {
    std::filesystem::create_directory(druck.druckordner);
    h = huelle::test_huelle(ordner.pfad());
  }
  Testordner ordner;
  huelle::Druck druck;
  std::unique_ptr<huelle::Huelle> h;
};

TEST_F(Cups, DruckerlisteDesEchtenHelfers) {
  const auto liste = druckerliste_holen(druck, true);
  ASSERT_TRUE(liste);
  std::vector<std::string> namen = druck::druckernamen(*liste);
  std::sort(namen.begin(), namen.end());
  EXPECT_EQ(namen, (std::vector<std::string>{"A4", "Büro", "Etikett", "PDF", "Versand"}));
  for (const auto& e : *liste) EXPECT_EQ(e.standard, e.name == "A4") << e.name;

  const json::Wert a = druckerliste_aufgabe(druck, *h);
  EXPECT_EQ(a["drucker"].size(), 5u);
  auto j = [](std::string_view t) { return json::json_streng_lesen(t).wert(); };
  EXPECT_TRUE(druckeinstellungen_pruefen(druck, *h, j(R"({"a4":"A4","etikett":"Etikett"})")).ok());
  const auto fehlt = druckeinstellungen_pruefen(druck, *h, j(R"({"a4":"Lager"})"));
  ASSERT_FALSE(fehlt.ok());
  EXPECT_EQ(druck::kein_drucker_antwort(fehlt.fehler()).dump(),
            R"({"feld":"a4","ok":false,"reason":"kein_drucker"})");
}

TEST_F(Cups, EchterDruckMitTitelAusZweiStrichen) {
  const auto pdf = druck.druckordner / "auftrag-0.pdf";
  {
    std::ofstream datei(pdf, std::ios::binary);
    datei << "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
             "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
             "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>endobj\n"
             "trailer<</Root 1 0 R>>\n%%EOF\n";
  }
  const json::Wert antwort =
      druckhelfer_ausfuehren(druck, druck::druckhelfer_argumente("PDF", pdf.string(), 2, "--kopien 9"));
  // The title that looks like an option is the job's title: the job prints.
  EXPECT_EQ(druck::druckhelfer_ergebnis(antwort).dump(), R"({"ok":true})") << antwort.dump();
  EXPECT_EQ(druck::druck_protokolltext("a4", druck::druckhelfer_ergebnis(antwort)), "a4 ok");

  const json::Wert fehlt = druckhelfer_ausfuehren(
      druck, druck::druckhelfer_argumente("Gibt-es-nicht", pdf.string(), 1, ""));
  EXPECT_EQ(druck::druckhelfer_ergebnis(fehlt).dump(), R"({"grund":"kein_drucker","ok":false})");
}

}  // namespace
}  // namespace quorva::druck
