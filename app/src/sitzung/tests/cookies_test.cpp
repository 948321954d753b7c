// The session-cookie sweep through the platform double's cookie store.
#include "sitzung/cookies.hpp"

#include <gtest/gtest.h>

#include "plattform/double.hpp"
#include "testhilfe.hpp"

namespace quorva::sitzung {
namespace {

using plattform::Cookie;

struct Sweep : ::testing::Test {
  plattform::PlattformDouble p;
  std::optional<std::vector<Sitzungscookie>> ergebnis;

  void fegen(std::vector<std::string> server, bool bleiben) {
    sitzungscookies_lesen(p, std::move(server), bleiben, [this](std::vector<Sitzungscookie> c) {
      ASSERT_FALSE(ergebnis) << "the continuation ran twice";
      ergebnis = std::move(c);
    });
    while (p.abarbeiten() > 0) {
    }
  }
  std::vector<std::string> namen() const {
    std::vector<std::string> n;
    for (const auto& c : p.cookies()) n.push_back(c.domain + " " + c.name);
    return n;
  }
};

TEST_F(Sweep, NimmtUndLoeschtNurDieNichtBehaltenenSitzungscookies) {
  p.cookie_ablegen({"erp_session", "s", "a.example", "/", true});
  p.cookie_ablegen({"__Host-erp_session", "d", "a.example", "/", false});
  p.cookie_ablegen({"ERP_SESSION", "x", "a.example", "/", true});
  p.cookie_ablegen({"thema", "hell", "a.example", "/", true});
  p.cookie_ablegen({"erp_session", "t", "b.example", "/", false});

  // Stay signed in: only the cookie without an expiry goes.
  fegen({"https://a.example", "https://b.example"}, true);
  ASSERT_TRUE(ergebnis);
  EXPECT_EQ(*ergebnis, (std::vector<Sitzungscookie>{{"https://a.example", "erp_session", "s"}}));
  EXPECT_EQ(namen(), (std::vector<std::string>{"a.example __Host-erp_session", "a.example ERP_SESSION",
                                               "a.example thema", "b.example erp_session"}));

  // Not signed in: every session cookie of each server, in server order.
  ergebnis.reset();
  fegen({"https://b.example", "https://a.example"}, false);
  EXPECT_EQ(*ergebnis, (std::vector<Sitzungscookie>{{"https://b.example", "erp_session", "t"},
                                                    {"https://a.example", "__Host-erp_session", "d"}}));
  EXPECT_EQ(namen(), (std::vector<std::string>{"a.example ERP_SESSION", "a.example thema"}));
}

TEST_F(Sweep, FehlerLassenDenServerAusAberEndenDenSweepEinmal) {
  p.cookie_ablegen({"erp_session", "s", "a.example", "/", true});
  p.fehlschlagen("cookie_loeschen");
  fegen({"https://a.example"}, true);
  // A cookie that cannot be deleted is still logged out.
  EXPECT_EQ(*ergebnis, (std::vector<Sitzungscookie>{{"https://a.example", "erp_session", "s"}}));

  ergebnis.reset();
  p.fehlschlagen("cookies_lesen");
  fegen({"https://a.example", "https://b.example"}, false);
  ASSERT_TRUE(ergebnis);
  EXPECT_TRUE(ergebnis->empty());

  ergebnis.reset();
  fegen({}, false);
  ASSERT_TRUE(ergebnis);
  EXPECT_TRUE(ergebnis->empty());
}

TEST(Serverliste, ProduktionZuerstOhneDoppelteUndMitTestserver) {
  huelle::Testordner ordner;
  einstellungen::Einstellungen e;
  e.server = "https://erp.example";
  e.testserver = "https://erp.example";
  EXPECT_EQ(server_liste(*huelle::test_huelle(ordner.pfad(), e)), (std::vector<std::string>{"https://erp.example"}));
  e.testserver = "https://test.example";
  e.testAnbieten = false;
  EXPECT_EQ(server_liste(*huelle::test_huelle(ordner.pfad(), e)),
            (std::vector<std::string>{"https://erp.example", "https://test.example"}));
}

}  // namespace
}  // namespace quorva::sitzung
