// The tab-bar commands against the platform double and a real shell state: what each hands to
// the main thread for the caller's own window, which window it marks as most recently active,
// the refusals of other callers, pages and arguments, and the state answer.

#include "befehle/leistenbefehle.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "testhilfe.hpp"

using namespace quorva;
using namespace quorva::befehle;
using namespace std::chrono_literals;

namespace {

constexpr const char* TABS = "quorva://lokal/tabs.html?lang=de";

// Records what the commands hand to the main thread, and on which thread it runs.
class Schritte : public Fensteraufgaben, public Leistenaufgaben {
 public:
  explicit Schritte(plattform::Plattform& p) : p_(p) {}
  void startseite_zeigen(const std::string&) override {}
  void system_vorladen(const std::string&, const std::string&, bool) override {}
  void tab_laden(const std::string&, const url::Url&) override {}
  void einstellungen_oeffnen(const std::string& fenster, const std::optional<std::string>& bereich) override {
    notieren("einstellungen " + fenster + " " + bereich.value_or("-"));
  }
  void tab_aktivieren(const std::string& f, std::uint32_t id) override { notieren("aktivieren " + f + " " + std::to_string(id)); }
  void tab_schliessen(const std::string& f, std::uint32_t id) override { notieren("schliessen " + f + " " + std::to_string(id)); }
  void tab_neu(const std::string& f) override { notieren("neu " + f); }
  void tab_verschieben(const std::string& f, std::uint32_t id, std::uint64_t index) override {
    notieren("verschieben " + f + " " + std::to_string(id) + " " + std::to_string(index));
  }
  void tab_loesen(const std::string& f, std::uint32_t id) override { notieren("loesen " + f + " " + std::to_string(id)); }
  void fensteraktion(const std::string& f, Leistenaktion a) override {
    notieren("fenster " + f + " " + std::to_string(static_cast<int>(a)));
  }
  std::vector<std::string> aufrufe() {
    std::lock_guard l(m_);
    return aufrufe_;
  }
  bool abseits_des_hauptthreads = false;

 private:
  void notieren(std::string s) {
    std::lock_guard l(m_);
    if (!p_.ist_hauptthread()) abseits_des_hauptthreads = true;
    aufrufe_.push_back(std::move(s));
  }
  plattform::Plattform& p_;
  std::mutex m_;
  std::vector<std::string> aufrufe_;
};

struct Antwort {
  bool ok = false;
  std::string json;
};

class LeistenbefehleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    huelle = huelle::test_huelle(ordner.pfad());
    {
      auto z = huelle->zustand_sperren();
      z->fenster["main"].tabliste = {{1, 2}, 1};
      z->fenster["main"].leiste_label = "leiste-main";
      z->fenster["erp-2"].tabliste = {{3}, 3};
      z->tabs[1].titel = "Eins";
      z->tabs[2].titel = "Zwei";
      z->tabs[3].titel = "Drei";
      z->labels["tab-1"] = huelle::TabZuordnung{"main", 1};
      z->labels["leiste-main"] = huelle::LeisteZuordnung{"main"};
      // A bar whose window has no record (any more).
      z->labels["leiste-erp-9"] = huelle::LeisteZuordnung{"erp-9"};
      z->letztes_fenster = "erp-2";
    }
    for (const char* f : {"main", "erp-2", "erp-9"}) {
      plattform::Fensteroptionen o;
      o.label = f;
      ASSERT_TRUE(p.fenster_erstellen(o));
    }
    for (const auto& [w, f] : {std::pair{"tab-1", "main"}, {"leiste-main", "main"}, {"leiste-erp-9", "erp-9"}}) {
      plattform::Webviewoptionen o;
      o.label = w;
      o.fenster = f;
      ASSERT_TRUE(p.webview_erstellen(o));
    }
    schicht = Befehlsschicht::einrichten(p, huelle, schritte, {}, {}, schritte);
  }
  void TearDown() override {
    std::atomic<bool> fertig{false};
    std::thread ende([&] {
      schicht.reset();
      fertig = true;
    });
    while (!fertig) {
      p.abarbeiten();
      std::this_thread::sleep_for(1ms);
    }
    ende.join();
  }

  // Calls the command as the bridge would, pumps the main thread until it is answered and runs
  // what it handed over.
  Antwort ruf(const std::string& befehl, const std::string& argumente, const std::string& webview = "leiste-main",
              const std::string& adresse = TABS) {
    auto versprechen = std::make_shared<std::promise<Antwort>>();
    auto zukunft = versprechen->get_future();
    auto einmal = std::make_shared<std::once_flag>();
    plattform::Aufruf a{befehl, argumente, webview, p.fenster_der_webview(webview).value_or(""), adresse,
                        [versprechen, einmal](bool ok, std::string json) {
                          std::call_once(*einmal, [&] { versprechen->set_value({ok, std::move(json)}); });
                        }};
    EXPECT_TRUE(schicht->befehl_verteilen(std::move(a))) << befehl;
    const auto ende = std::chrono::steady_clock::now() + 20s;
    while (zukunft.wait_for(0ms) != std::future_status::ready && std::chrono::steady_clock::now() < ende) {
      p.abarbeiten();
      std::this_thread::sleep_for(1ms);
    }
    if (zukunft.wait_for(0ms) != std::future_status::ready) return {false, "keine Antwort"};
    p.abarbeiten();
    return zukunft.get();
  }
  std::optional<std::string> letztes() {
    auto z = huelle->zustand_sperren();
    return z->letztes_fenster;
  }
  void letztes_setzen(const std::string& f) {
    auto z = huelle->zustand_sperren();
    z->letztes_fenster = f;
  }
  std::string log() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }

  huelle::Testordner ordner;
  std::shared_ptr<huelle::Huelle> huelle;
  konfiguration::Zugriffstabelle zugriff;
  plattform::PlattformDouble p{&zugriff};
  std::shared_ptr<Schritte> schritte = std::make_shared<Schritte>(p);
  std::shared_ptr<Befehlsschicht> schicht;
};

TEST_F(LeistenbefehleTest, AktionenGehenAnDasEigeneFensterImHauptthread) {
  struct Fall {
    const char* befehl;
    const char* argumente;
    const char* schritt;
    bool markiert;
  };
  const Fall faelle[] = {
      {"quorva_tab_aktivieren", R"({"id":2})", "aktivieren main 2", true},
      // An id of another window's tab goes to the step all the same: the step decides.
      {"quorva_tab_aktivieren", R"({"id":3})", "aktivieren main 3", true},
      {"quorva_tab_schliessen", R"({"id":4294967295})", "schliessen main 4294967295", true},
      {"quorva_tab_neu", "null", "neu main", true},
      {"quorva_tab_neu", R"({"fenster":"erp-2"})", "neu main", true},
      {"quorva_tab_verschieben", R"({"id":1,"index":18446744073709551615})", "verschieben main 1 18446744073709551615",
       true},
      {"quorva_tab_loesen", R"({"id":1})", "loesen main 1", false},
      {"quorva_fenster", R"({"aktion":"minimieren"})", "fenster main 0", true},
      {"quorva_fenster", R"({"aktion":"maximieren"})", "fenster main 1", true},
      {"quorva_fenster", R"({"aktion":"schliessen"})", "fenster main 2", true},
      {"quorva_fenster", R"({"aktion":"update"})", "einstellungen main updates", true},
  };
  for (const auto& f : faelle) {
    letztes_setzen("erp-2");
    const auto vorher = schritte->aufrufe().size();
    const auto a = ruf(f.befehl, f.argumente);
    EXPECT_TRUE(a.ok) << f.befehl << " " << a.json;
    EXPECT_EQ(a.json, "null");
    const auto aufrufe = schritte->aufrufe();
    ASSERT_EQ(aufrufe.size(), vorher + 1) << f.befehl;
    EXPECT_EQ(aufrufe.back(), f.schritt);
    EXPECT_EQ(letztes(), f.markiert ? "main" : "erp-2") << f.befehl;
  }
  EXPECT_FALSE(schritte->abseits_des_hauptthreads);
  EXPECT_EQ(log(), "");
}

TEST_F(LeistenbefehleTest, UnbekannteFensteraktionAendertNichts) {
  for (const char* aktion : {"Minimieren", "MAXIMIEREN", "schliessen ", "", "updates", "wiederherstellen"}) {
    const auto a = ruf("quorva_fenster", std::string(R"({"aktion":")") + aktion + "\"}");
    EXPECT_FALSE(a.ok) << aktion;
    EXPECT_EQ(a.json, "\"unbekannte Aktion\"") << aktion;
  }
  EXPECT_TRUE(schritte->aufrufe().empty());
  EXPECT_EQ(letztes(), "erp-2");
  EXPECT_EQ(log(), "");
}

TEST_F(LeistenbefehleTest, ArgumentfehlerWeisenDenAufrufAbOhneProtokoll) {
  const std::pair<const char*, const char*> faelle[] = {
      {"quorva_tab_aktivieren", "null"},
      {"quorva_tab_aktivieren", R"({"id":-1})"},
      {"quorva_tab_schliessen", R"({"id":4294967296})"},
      {"quorva_tab_loesen", R"({"id":"1"})"},
      {"quorva_tab_verschieben", R"({"id":1})"},
      {"quorva_tab_verschieben", R"({"id":1,"index":-1})"},
      {"quorva_tab_verschieben", R"({"id":1,"index":1.5})"},
      {"quorva_fenster", R"({"aktion":1})"},
      {"quorva_fenster", "{}"},
  };
  for (const auto& [befehl, argumente] : faelle) {
    const auto a = ruf(befehl, argumente);
    EXPECT_FALSE(a.ok) << befehl << " " << argumente;
    EXPECT_NE(a.json, "\"nicht erlaubt\"") << befehl << " " << argumente;
  }
  EXPECT_TRUE(schritte->aufrufe().empty());
  EXPECT_EQ(letztes(), "erp-2");
  EXPECT_EQ(log(), "");
}

TEST_F(LeistenbefehleTest, NurTabsHtmlInDerEigenenLeisteDarf) {
  // tabs.html in a tab webview, another page in the bar, a foreign origin.
  const std::pair<const char*, const char*> faelle[] = {
      {"tab-1", TABS},
      {"leiste-main", "quorva://lokal/fehler.html?lang=de"},
      {"leiste-main", "https://erp.example/tabs.html"},
  };
  for (const auto& [webview, adresse] : faelle) {
    for (const char* befehl : {"quorva_tab_neu", "quorva_tabs_zustand"}) {
      const auto a = ruf(befehl, "null", webview, adresse);
      EXPECT_FALSE(a.ok);
      EXPECT_EQ(a.json, "\"nicht erlaubt\"") << webview << " " << adresse;
    }
  }
  EXPECT_TRUE(schritte->aufrufe().empty());
  EXPECT_EQ(letztes(), "erp-2");
  EXPECT_NE(log().find("gesperrt bruecke quorva://lokal/fehler.html"), std::string::npos);
  // The bridge's own table knows the bar commands only for bar webviews.
  const auto bruecke = p.seite_ruft("tab-1", "quorva_tabs_zustand", "null", TABS);
  ASSERT_TRUE(*bruecke);
  EXPECT_FALSE((*bruecke)->ok);
}

TEST_F(LeistenbefehleTest, ZustandDesEigenenFenstersOderKeinFenster) {
  ASSERT_TRUE(p.fenster_maximieren("main", true));
  const auto a = ruf("quorva_tabs_zustand", "null");
  ASSERT_TRUE(a.ok) << a.json;
  const auto zustand = json::Wert::parse(a.json);
  EXPECT_EQ(zustand["maximiert"], true);
  ASSERT_EQ(zustand["tabs"].size(), 2u);
  EXPECT_EQ(zustand["tabs"][0]["titel"], "Eins");
  EXPECT_EQ(zustand["tabs"][0]["aktiv"], true);
  EXPECT_EQ(zustand["tabs"][1]["id"], 2);
  EXPECT_FALSE(zustand.contains("update"));

  const auto weg = ruf("quorva_tabs_zustand", "null", "leiste-erp-9");
  EXPECT_FALSE(weg.ok);
  EXPECT_EQ(weg.json, "\"kein Fenster\"");
  EXPECT_EQ(letztes(), "erp-2");
}

}  // namespace
