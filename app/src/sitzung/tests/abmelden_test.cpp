// Which session cookies are taken and how their logout is built and sent, against the fake ERP
// server.
#include "sitzung/abmelden.hpp"

#include <gtest/gtest.h>

#include "erp_server.hpp"
#include "testhilfe.hpp"

namespace quorva::sitzung {
namespace {

TEST(Sitzungscookies, NurDieSitzungscookiesDieDieEinstellungNichtBehaelt) {
  struct Fall {
    std::string name;
    bool sitzung;
    bool bleiben;
    bool genommen;
  };
  const Fall faelle[] = {
      {"erp_session", true, true, true},     {"erp_session", false, true, false},
      {"erp_session", false, false, true},   {"__Host-erp_session", false, false, true},
      {"__Host-erp_session", true, true, true}, {"ERP_SESSION", true, false, false},
      {"__host-erp_session", true, false, false}, {"erp_session2", true, false, false},
      {"andere", true, false, false},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(cookie_nehmen(f.name, f.sitzung, f.bleiben), f.genommen) << f.name << " " << f.sitzung << f.bleiben;
}

TEST(Sitzungscookies, WerteAusCookieOktettenVonEinsBis4096Bytes) {
  for (const std::string& wert : std::vector<std::string>{"abc", "A1-_.~!#$%&'()*+/:<=>?@[]^`{|}", std::string(4096, 'x')})
    EXPECT_TRUE(wert_gueltig(wert)) << wert;
  for (const std::string& wert : std::vector<std::string>{"", "a b", "a,b", "a;b", "a\\b", "a\"b", "a\tb", "a\x7f", "\xc3\xa4",
                                 std::string(4097, 'x')})
    EXPECT_FALSE(wert_gueltig(wert)) << wert;
}

TEST(Abmeldungen, EineAnfrageJeServerMitGanzenPaaren) {
  const std::vector<Sitzungscookie> cookies{
      {"https://a.example", "erp_session", "x1"},
      {"https://b.example", "erp_session", "y"},
      {"https://a.example", "__Host-erp_session", "x"},
      {"https://a.example", "erp_session", "x"},   // "erp_session=x" lies inside "erp_session=x1"
      {"https://a.example", "erp_session", "x1"},  // the same pair twice goes once
      {"https://a.example", "erp_session", "a b"},
      {"https://c.example", "ERP_SESSION", "z"},
  };
  const std::vector<Abmeldung> erwartet{
      {"https://a.example", "https://a.example/api/auth/logout",
       "Cookie: erp_session=x1; __Host-erp_session=x; erp_session=x"},
      {"https://b.example", "https://b.example/api/auth/logout", "Cookie: erp_session=y"},
  };
  EXPECT_EQ(abmeldungen_bauen(cookies), erwartet);
  EXPECT_TRUE(abmeldungen_bauen({}).empty());
}

struct AbmeldenTest : ::testing::Test {
  void SetUp() override {
    server = testhilfe::ErpServer::starten();
    ASSERT_TRUE(server);
    h = huelle::test_huelle(ordner.pfad());
  }
  std::string log() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }

  huelle::Testordner ordner;
  std::unique_ptr<testhilfe::ErpServer> server;
  std::unique_ptr<huelle::Huelle> h;
};

TEST_F(AbmeldenTest, PostMitDenCookiesUndJedesErgebnisImProtokoll) {
  const std::string server_a = server->http();
  abmelden_senden(*h, {{server_a, "erp_session", "s1"}, {server_a, "__Host-erp_session", "s2"}},
                  std::chrono::seconds(2));
  const auto anfragen = server->anfragen();
  EXPECT_NE(anfragen.find(R"("methode": "POST", "pfad": "/api/auth/logout")"), std::string::npos) << anfragen;
  EXPECT_NE(anfragen.find(R"(["Cookie", "erp_session=s1; __Host-erp_session=s2"])"), std::string::npos) << anfragen;
  EXPECT_NE(log().find(" abmelden " + server_a + " ok\n"), std::string::npos) << log();
}

TEST_F(AbmeldenTest, NurEinStatusVon200Bis299IstEinErfolg) {
  struct Fall {
    Ergebnis<std::uint16_t, netz::HttpFehler> antwort;
    std::string erwartet;
  };
  const Fall faelle[] = {{std::uint16_t{200}, "ok"}, {std::uint16_t{299}, "ok"}, {std::uint16_t{302}, "fehler"},
                         {std::uint16_t{401}, "fehler"}, {fehlschlag(netz::HttpFehler::zeitlimit), "fehler"}};
  int n = 0;
  for (const auto& f : faelle) {
    const std::string server_n = "https://s" + std::to_string(++n) + ".example";
    abmelden_senden(*h, {{server_n, "erp_session", "v"}}, std::chrono::seconds(2),
                    [&](const netz::HttpAnfrage& a) {
                      EXPECT_EQ(a.methode, "POST");
                      EXPECT_EQ(a.url, server_n + "/api/auth/logout");
                      EXPECT_EQ(a.zeitlimit, std::chrono::seconds(2));
                      EXPECT_EQ(a.frist, std::chrono::seconds(2));
                      return f.antwort;
                    });
    EXPECT_NE(log().find(" abmelden " + server_n + " " + f.erwartet + "\n"), std::string::npos) << server_n;
  }
}

TEST_F(AbmeldenTest, EinHaengenderServerIstDurchDasZeitlimitBegrenzt) {
  const std::string schweigt = "http://127.0.0.1:" + std::to_string(server->schweigen_port());
  abmelden_senden(*h, {{schweigt, "erp_session", "v"}}, std::chrono::seconds(1));
  EXPECT_NE(log().find(" abmelden " + schweigt + " fehler\n"), std::string::npos) << log();
}

TEST_F(AbmeldenTest, OhneGueltigeCookiesWirdNichtsGesendet) {
  abmelden_senden(*h, {{server->http(), "erp_session", ""}, {server->http(), "sitzung", "x"}}, std::chrono::seconds(2));
  EXPECT_EQ(server->anfragen(), "");
  EXPECT_EQ(log(), "");
}

}  // namespace
}  // namespace quorva::sitzung
