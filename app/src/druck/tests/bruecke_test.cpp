/*
 * Checks which pages may reach the print bridge, first through the grants and then through the
 * decision on a single call. A server address becomes a URL pattern, the pattern a numbered grant
 * on the platform double, and the access table behind that double then answers whether a command
 * from a given webview and address passes. Grants, table and log persist within a test, so the
 * order of its calls matters. The last test feeds the decision function directly, without the
 * fixture.
 */
#include <gtest/gtest.h>

#include "druck/bruecke.hpp"
#include "konfiguration/zugriff.hpp"
#include "plattform/double.hpp"
#include "testhilfe.hpp"

namespace quorva::druck {
namespace {

using huelle::lesen;
using huelle::Testordner;

TEST(Freigabe, MusterDerServeradresse) {
  struct Fall {
    const char* adresse;
    std::optional<std::string> muster;
  };
  const Fall faelle[] = {
      {"https://erp.firma.example", "https://erp.firma.example/*"},
      {"https://erp.firma.example:8443", "https://erp.firma.example:8443/*"},
      {"http://10.0.0.7:8080", "http://10.0.0.7:8080/*"},
      {"http://erp.firma.example", "http://erp.firma.example/*"},
      {"https://erp.firma.example:443", std::nullopt},  // not its own origin text
      {"https://erp.firma.example/", std::nullopt},
      {"https://erp.firma.example/pfad", std::nullopt},
      {"https://nutzer@erp.firma.example", std::nullopt},
      {"https://ERP.firma.example", std::nullopt},
      {"https://[::1]:8443", std::nullopt},
      {"https://erp_test.firma.example", std::nullopt},
      {"ftp://erp.firma.example", std::nullopt},
      {"quorva://lokal", std::nullopt},
      {"kein url", std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(freigabe_muster(f.adresse), f.muster) << f.adresse;
}

class Rechte : public ::testing::Test {
 protected:
  Rechte() { std::filesystem::create_directories(ordner.pfad()); }
  // Without a helper the second argument is nullopt, which is how the tests stand for an
  // installation that cannot print.
  std::unique_ptr<huelle::Druck> druck_mit(bool helfer) {
    return std::make_unique<huelle::Druck>(ordner.pfad() / "druck",
                                           helfer ? std::optional(ordner.pfad() / "quorva-druck") : std::nullopt);
  }
  // Filters the double's call log for grants and returns their names in call order. The prefix
  // with its trailing space is 23 characters, so "faehigkeit_hinzufuegen druck-1" yields
  // "druck-1". The log accumulates over the whole test, so later calls still see earlier grants.
  std::vector<std::string> gewaehrt() {
    std::vector<std::string> k;
    for (const auto& a : p.protokoll())
      if (a.starts_with("faehigkeit_hinzufuegen ")) k.push_back(a.substr(23));
    return k;
  }
  // The window is fixed to "main"; the cases vary just the webview label and the address.
  bool darf(const std::string& befehl, const std::string& webview, const std::string& adresse) {
    return zugriff.zulassen(befehl, webview, "main", adresse);
  }
  std::string log() { return lesen(ordner.pfad() / "protokoll.log"); }

  Testordner ordner;
  // Must stay declared before the double, which keeps its address: members are built in
  // declaration order and destroyed in reverse.
  konfiguration::Zugriffstabelle zugriff;
  plattform::PlattformDouble p{&zugriff};
  std::unique_ptr<huelle::Huelle> h = huelle::test_huelle(ordner.pfad());
};

TEST_F(Rechte, EineFreigabeJeMusterUndLauf) {
  auto druck = druck_mit(true);
  // Refused before any grant exists, so the later successes are due to the grants and not to a
  // permissive table.
  EXPECT_FALSE(darf("quorva_druck_drucken", "tab-1", "https://erp.firma.example/rechnungen"));
  // Server and test address are equal here, and the pair still yields a single grant.
  rechte_fuer_server(p, *druck, *h, std::string("https://erp.firma.example"), std::string("https://erp.firma.example"));
  EXPECT_EQ(gewaehrt(), (std::vector<std::string>{"druck-1"}));
  // The same address after a save adds nothing and logs nothing; a new test address is the second.
  rechte_fuer_server(p, *druck, *h, std::string("https://erp.firma.example"), std::string("https://test.firma.example:8443"));
  EXPECT_EQ(gewaehrt(), (std::vector<std::string>{"druck-1", "druck-2"}));
  EXPECT_EQ(log(), "");

  for (const char* befehl : {"quorva_druck_drucken", "quorva_druck_status"}) {
    EXPECT_TRUE(darf(befehl, "tab-1", "https://erp.firma.example/rechnungen")) << befehl;
    EXPECT_TRUE(darf(befehl, "tab-17", "https://test.firma.example:8443/")) << befehl;
    EXPECT_FALSE(darf(befehl, "leiste-main", "https://erp.firma.example/")) << befehl;
    EXPECT_FALSE(darf(befehl, "fenster-1", "https://erp.firma.example/")) << befehl;
    // The grant names port 8443, so the same host on the default port is a different origin.
    EXPECT_FALSE(darf(befehl, "tab-1", "https://test.firma.example/")) << befehl;
    // The granted host is a mere prefix of this one; a match without the "/" after the host would
    // let it through.
    EXPECT_FALSE(darf(befehl, "tab-1", "https://erp.firma.example.andere.example/")) << befehl;
    EXPECT_FALSE(darf(befehl, "tab-1", "quorva://lokal/einstellungen.html")) << befehl;
  }
  // Nothing else is granted to ERP pages.
  EXPECT_FALSE(darf("quorva_probedruck", "tab-1", "https://erp.firma.example/"));
  EXPECT_FALSE(darf("quorva_drucker_lesen", "tab-1", "https://erp.firma.example/"));
}

TEST_F(Rechte, AdresseOhneMusterWirdProtokolliert) {
  auto druck = druck_mit(true);
  rechte_fuer_server(p, *druck, *h, std::string("https://[::1]:8443"), std::string("https://erp_test.example"));
  EXPECT_TRUE(gewaehrt().empty());
  EXPECT_NE(log().find(" druck keine-freigabe https://[::1]:8443\n"), std::string::npos) << log();
  EXPECT_NE(log().find(" druck keine-freigabe https://erp_test.example\n"), std::string::npos) << log();
  // The two refused addresses used up no number: the first pattern that succeeds is still druck-1.
  // A missing server address adds no log line to check here.
  rechte_fuer_server(p, *druck, *h, std::nullopt, std::string("https://test.example"));
  EXPECT_EQ(gewaehrt(), (std::vector<std::string>{"druck-1"}));
}

TEST_F(Rechte, OhneHelferNichtsUndKeinSkript) {
  auto ohne = druck_mit(false);
  // The second address has no pattern, yet the log stays empty: without a helper, not even that is
  // reported.
  rechte_fuer_server(p, *ohne, *h, std::string("https://erp.firma.example"), std::string("https://[::1]"));
  EXPECT_TRUE(gewaehrt().empty());
  EXPECT_EQ(log(), "");
  EXPECT_EQ(druckbruecke_skript(*ohne), std::nullopt);
  const auto skript = druckbruecke_skript(*druck_mit(true));
  ASSERT_TRUE(skript);
  EXPECT_NE(skript->find("quorvaDruck"), std::string::npos);
  // The shell's own host names are filled in, not a host "lokal" that an ERP server may carry.
  EXPECT_NE(skript->find(R"(const INTERNE_HOSTS = ["lokal.quorva.invalid","ipc.quorva.invalid","asset.quorva.invalid"];)"),
            std::string::npos);
  // No placeholder may survive the filling in, whatever its full name.
  EXPECT_EQ(skript->find("__QUORVA_"), std::string::npos);
}

TEST(Brueckenpruefung, Entscheidung) {
  const huelle::WebviewZuordnung tab = huelle::TabZuordnung{"main", 1};
  const huelle::WebviewZuordnung leiste = huelle::LeisteZuordnung{"main"};
  const std::string erp = "https://erp.firma.example";
  struct Fall {
    bool helfer;
    // Who owns the calling webview; nullopt stands for one that is not known. Just a tab passes,
    // not the bar.
    std::optional<huelle::WebviewZuordnung> besitzer;
    std::optional<std::string> fenster;
    const char* adresse;
    // The origin the page must match in scheme, host and port. Path and query do not count, as the
    // first case shows with "/a/b?c".
    std::optional<std::string> system;
    bool erlaubt;
  };
  const Fall faelle[] = {
      {true, tab, "main", "https://erp.firma.example/a/b?c", erp, true},
      {false, tab, "main", "https://erp.firma.example/", erp, false},
      {true, std::nullopt, "main", "https://erp.firma.example/", erp, false},
      {true, leiste, "main", "https://erp.firma.example/", erp, false},
      {true, tab, "erp-2", "https://erp.firma.example/", erp, false},  // moved on
      {true, tab, std::nullopt, "https://erp.firma.example/", erp, false},
      {true, tab, "main", "https://erp.firma.example:444/", erp, false},
      {true, tab, "main", "http://erp.firma.example/", erp, false},
      {true, tab, "main", "blob:https://erp.firma.example/1", erp, false},
      {true, tab, "main", "https://erp.firma.example/", std::nullopt, false},  // no test address
      {true, tab, "main", "::", erp, false},
  };
  for (const auto& f : faelle) {
    // The result is the label of the window, not a plain yes: it is given when the tab's recorded
    // window and its current one agree, so "main" against "erp-2" gives none.
    const auto label = druckbruecke_fenster(f.helfer, f.besitzer, f.fenster, url::parsen(f.adresse), f.system);
    EXPECT_EQ(label.has_value(), f.erlaubt) << f.adresse << " " << f.fenster.value_or("-");
    if (label) {
      EXPECT_EQ(*label, "main");
    }
  }
}

}  // namespace
}  // namespace quorva::druck
