// The tab-bar state of a window, read from the shell state.
#include "leiste/zustand.hpp"

#include <gtest/gtest.h>

#include "testhilfe.hpp"

namespace quorva::leiste {
namespace {

TEST(Leistenzustand, TabsDesFenstersInLeistenreihenfolgeMitTextenDerSprache) {
  huelle::Testordner ordner;
  auto h = huelle::test_huelle(ordner.pfad());
  auto z = h->zustand_sperren();
  z->fenster["main"].tabliste = {{3, 1}, 1};
  z->fenster["erp-2"].tabliste = {{2}, 2};
  z->tabs[1].titel = "Kunden · ERP";
  z->tabs[2].titel = "anderes Fenster";
  z->tabs[3].test = true;
  z->tabs[3].laedt = true;

  const auto zustand = leistenzustand(*z, "main", true, "en", std::string("1.2.3"));
  ASSERT_TRUE(zustand);
  EXPECT_EQ(zustand->dump(),
            R"({"knoepfe":{"maximieren":"Maximize","minimieren":"Minimize","schliessen":"Close",)"
            R"("wiederherstellen":"Restore Down"},"maximiert":true,"tabs":[)"
            R"({"aktiv":false,"id":3,"laedt":true,"test":true,"titel":""},)"
            R"({"aktiv":true,"id":1,"laedt":false,"titel":"Kunden · ERP"}],"update":"1.2.3"})");
  EXPECT_FALSE(leistenzustand(*z, "erp-9", false, "en", std::nullopt));
}

}  // namespace
}  // namespace quorva::leiste
