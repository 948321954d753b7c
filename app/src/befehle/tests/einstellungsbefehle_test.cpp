// The settings commands through the command layer, against the platform double, a real shell
// state and a stand-in print helper: the checks of a save, what a save stores, writes, logs,
// grants and hands to the windows, and a settings file that cannot be written.

#include "befehle/einstellungsbefehle.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "aufruf_hilfe.hpp"
#include <nlohmann/json.hpp>

#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "testhilfe.hpp"

using namespace quorva;
using namespace quorva::befehle;
using namespace std::chrono_literals;

namespace {

constexpr const char* ERP = "https://erp.firma.example";
constexpr const char* TEST = "https://test.firma.example";
constexpr const char* FENSTERSEITE = "quorva://lokal/einstellungen.html?lang=de";
constexpr const char* ERSTSEITE = "quorva://lokal/einstellungen.html?lang=de&modus=erst";

TEST(Systemepruefung, FelderUndGruende) {
  const struct {
    const char* produktiv;
    const char* test;
    bool anbieten;
    const char* abgelehnt;  // the refusal's JSON, or empty
    systeme::Systeme systeme;
  } faelle[] = {
      {"", "", true, R"({"feld":"produktiv","ok":false,"reason":"empty"})", {}},
      {"ftp://erp.example", "", false, R"({"feld":"produktiv","ok":false,"reason":"scheme"})", {}},
      {"http://", "", false, R"({"feld":"produktiv","ok":false,"reason":"invalid"})", {}},
      {"erp.example", "https://max:geheim@test.example", true,
       R"({"feld":"test","ok":false,"reason":"credentials"})", {}},
      {"https://erp.example/", "https://ERP.example/login", true, R"({"feld":"test","ok":false,"reason":"gleich"})", {}},
      // An empty test address is no error and takes the offer away.
      {" https://erp.example ", "  ", true, "", {"https://erp.example", std::nullopt, false}},
      {"https://erp.example", "http://test.example:8080/x", true, "",
       {"https://erp.example", "http://test.example:8080", true}},
      {"https://erp.example", "https://test.example", false, "", {"https://erp.example", "https://test.example", false}},
  };
  for (const auto& f : faelle) {
    const auto r = systeme_pruefen({f.produktiv, f.test, f.anbieten, std::nullopt, std::nullopt});
    if (*f.abgelehnt) {
      ASSERT_FALSE(r) << f.produktiv << " | " << f.test;
      EXPECT_EQ(r.fehler().dump(), f.abgelehnt);
    } else {
      ASSERT_TRUE(r) << f.produktiv << " | " << f.test << " " << r.fehler().dump();
      EXPECT_EQ(r.wert(), f.systeme);
    }
  }
  EXPECT_EQ(testserver_text({ERP, std::nullopt, true}), "-");
  EXPECT_EQ(testserver_text({ERP, TEST, false}), TEST);
  EXPECT_EQ(testserver_text({ERP, TEST, true}), std::string(TEST) + " angeboten");
}

struct Antwort {
  bool ok = false;
  std::string json;
};

// Records the window steps a save hands to the main thread.
struct Aufgaben : Fensteraufgaben {
  std::mutex m;
  std::vector<std::string> schritte;
  void notieren(std::string s) {
    std::lock_guard l(m);
    schritte.push_back(std::move(s));
  }
  void startseite_zeigen(const std::string& tab) override { notieren("startseite " + tab); }
  void system_vorladen(const std::string&, const std::string&, bool) override {}
  void tab_laden(const std::string&, const url::Url&) override {}
  void einstellungen_oeffnen(const std::string&, const std::optional<std::string>&) override {}
  void nach_einstellungen(const systeme::Systeme& vorher, const systeme::Systeme& nachher,
                          const std::optional<std::string>& auslassen) override {
    notieren("nach " + vorher.server.value_or("-") + " " + vorher.testserver.value_or("-") + " -> " +
             nachher.server.value_or("-") + " " + nachher.testserver.value_or("-") + (nachher.testAnbieten ? "+" : "") +
             " ohne " + auslassen.value_or("-"));
  }
  std::vector<std::string> lesen() {
    std::lock_guard l(m);
    return schritte;
  }
};

class EinstellungsbefehleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    helfer = druck::skript(ordner.pfad(), "quorva-druck", R"SH(case "$1" in
drucker) echo '{"ok":true,"drucker":[{"name":"A4","standard":true},{"name":"Etikett","standard":false}]}' ;;
esac)SH");
    einstellungen::Einstellungen e;
    e.server = ERP;
    e.testserver = TEST;
    e.testAnbieten = true;
    e.drucker.a4 = "A4";
    huelle = huelle::test_huelle(ordner.pfad(), e);
    {
      auto z = huelle->zustand_sperren();
      z->labels["tab-1"] = huelle::TabZuordnung{"main", 1};
      z->labels["einstellungen"] = huelle::EinstellungenZuordnung{};
      z->tabs[1] = {};
      z->ladefehler.insert_or_assign("tab-1", *url::parsen(std::string(ERP) + "/x"));
      z->anmeldung.emails[TEST] = {"a@firma.example"};
      z->anmeldung.emails[ERP] = {"b@firma.example"};
    }
    for (const char* f : {"main", "einstellungen"}) {
      plattform::Fensteroptionen o;
      o.label = f;
      ASSERT_TRUE(p.fenster_erstellen(o));
    }
    for (auto [w, f] : {std::pair{"tab-1", "main"}, {"einstellungen", "einstellungen"}}) {
      plattform::Webviewoptionen o;
      o.label = w;
      o.fenster = f;
      ASSERT_TRUE(p.webview_erstellen(o));
    }
    druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", helfer);
    schicht = std::make_unique<Befehlsschicht>(Kontext{p, huelle, aufgaben, {}, druck});
  }
  void fenster_oeffnen() {
    plattform::Fensteroptionen fo;
    fo.label = "einstellungen";
    ASSERT_TRUE(p.fenster_erstellen(fo));
    plattform::Webviewoptionen wo;
    wo.label = wo.fenster = "einstellungen";
    ASSERT_TRUE(p.webview_erstellen(wo));
  }
  void TearDown() override {
    std::atomic<bool> fertig{false};
    std::thread t([&] {
      schicht.reset();
      fertig = true;
    });
    while (!fertig) {
      p.abarbeiten();
      std::this_thread::sleep_for(1ms);
    }
    t.join();
  }

  Antwort ruf(const std::string& befehl, const std::string& argumente, const std::string& adresse = FENSTERSEITE,
              const std::string& webview = "einstellungen") {
    auto versprechen = std::make_shared<std::promise<Antwort>>();
    auto zukunft = versprechen->get_future();
    auto einmal = std::make_shared<std::once_flag>();
    plattform::Aufruf a{befehl, argumente, webview, webview == "einstellungen" ? "einstellungen" : "main", adresse,
                        [versprechen, einmal](bool ok, std::string json) {
                          std::call_once(*einmal, [&] { versprechen->set_value({ok, std::move(json)}); });
                        }};
    EXPECT_TRUE(schicht->befehl_verteilen(std::move(a))) << befehl;
    const auto bis = std::chrono::steady_clock::now() + 20s;
    while (zukunft.wait_for(0ms) != std::future_status::ready && std::chrono::steady_clock::now() < bis) {
      p.abarbeiten();
      std::this_thread::sleep_for(1ms);
    }
    if (zukunft.wait_for(0ms) != std::future_status::ready) return {false, "keine Antwort"};
    // What the command posted runs now.
    p.abarbeiten();
    return zukunft.get();
  }
  Antwort speichern(const std::string& einstellungen, const std::string& adresse = FENSTERSEITE,
                    const std::string& webview = "einstellungen") {
    return ruf("quorva_einstellungen_speichern", R"({"einstellungen":)" + einstellungen + "}", adresse, webview);
  }
  std::string log() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }
  std::string datei() { return huelle::lesen(ordner.pfad() / "einstellungen.json"); }
  std::size_t zaehlen(const std::string& eintrag) {
    const auto l = p.protokoll();
    return static_cast<std::size_t>(std::count(l.begin(), l.end(), eintrag));
  }
  systeme::Systeme systeme() {
    auto z = huelle->zustand_sperren();
    return {z->server, z->testserver, z->test_anbieten};
  }

  huelle::Testordner ordner;
  std::filesystem::path helfer;
  std::shared_ptr<huelle::Huelle> huelle;
  std::shared_ptr<huelle::Druck> druck;
  std::shared_ptr<Aufgaben> aufgaben = std::make_shared<Aufgaben>();
  plattform::PlattformDouble p;
  std::unique_ptr<Befehlsschicht> schicht;
};

TEST_F(EinstellungsbefehleTest, LesenNurMitTestadresseAngeboten) {
  EXPECT_EQ(ruf("quorva_einstellungen_lesen", "null").json,
            R"({"angemeldetBleiben":true,"produktiv":"https://erp.firma.example","test":"https://test.firma.example","testAnbieten":true})");
  {
    auto z = huelle->zustand_sperren();
    z->testserver.reset();
    z->angemeldet_bleiben = false;
  }
  EXPECT_EQ(ruf("quorva_einstellungen_lesen", "null", ERSTSEITE, "tab-1").json,
            R"({"angemeldetBleiben":false,"produktiv":"https://erp.firma.example","test":null,"testAnbieten":false})");
  // Another page of the tab is refused and logged.
  const auto fremd = ruf("quorva_einstellungen_lesen", "null", "quorva://lokal/fehler.html", "tab-1");
  EXPECT_FALSE(fremd.ok);
  EXPECT_NE(log().find("gesperrt bruecke quorva://lokal/fehler.html"), std::string::npos) << log();
}

TEST_F(EinstellungsbefehleTest, NeueProduktivadresseAusDemFenster) {
  const auto a = speichern(R"({"produktiv":"http://127.0.0.1:8443/login","test":"","testAnbieten":true,
                               "angemeldetBleiben":false,"drucker":{"a4":"A4","etikett":"Etikett","versand":"wie_etikett"}})");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, R"({"ok":true})");
  EXPECT_EQ(systeme(), (systeme::Systeme{"http://127.0.0.1:8443", std::nullopt, false}));
  const auto json = std::make_optional(nlohmann::json::parse(datei(), nullptr, false));
  ASSERT_FALSE(json->is_discarded()) << datei();
  EXPECT_EQ(json->at("server"), "http://127.0.0.1:8443");
  EXPECT_EQ(json->at("testserver"), nullptr);
  EXPECT_EQ(json->at("angemeldetBleiben"), false);
  EXPECT_EQ(json->at("drucker").at("etikett"), "Etikett");
  const auto l = log();
  for (const char* zeile : {" server http://127.0.0.1:8443\n", " testserver -\n", " angemeldet_bleiben aus\n"})
    EXPECT_NE(l.find(zeile), std::string::npos) << zeile << l;
  // The new server's pages may print; the removed test system is forgotten in the login memory.
  EXPECT_EQ(zaehlen("faehigkeit_hinzufuegen druck-1"), 1u);
  {
    auto z = huelle->zustand_sperren();
    EXPECT_TRUE(z->ladefehler.empty());
    EXPECT_FALSE(z->anmeldung.emails.contains(TEST));
    EXPECT_FALSE(z->anmeldung.emails.contains(ERP));
  }
  EXPECT_NE(huelle::lesen(ordner.pfad() / "anmeldung.json").find("{"), std::string::npos);
  // The window closes and the tabs follow, after the answer.
  EXPECT_EQ(zaehlen("fenster_schliessen_anfragen einstellungen"), 1u);
  EXPECT_EQ(aufgaben->lesen(), std::vector<std::string>{"nach https://erp.firma.example https://test.firma.example -> "
                                                        "http://127.0.0.1:8443 - ohne -"});

  // The same systems again (from a window opened anew): no log line, no second grant, the
  // login memory untouched.
  fenster_oeffnen();
  std::filesystem::remove(ordner.pfad() / "protokoll.log");
  std::filesystem::remove(ordner.pfad() / "anmeldung.json");
  EXPECT_TRUE(speichern(R"({"produktiv":"http://127.0.0.1:8443","test":""})").ok);
  EXPECT_EQ(log(), "");
  EXPECT_FALSE(std::filesystem::exists(ordner.pfad() / "anmeldung.json"));
  EXPECT_EQ(zaehlen("faehigkeit_hinzufuegen druck-2"), 0u);
}

TEST_F(EinstellungsbefehleTest, AbgelehntesAendertNichts) {
  const struct {
    const char* eingabe;
    const char* antwort;
  } faelle[] = {
      {R"({"produktiv":"","test":""})", R"({"feld":"produktiv","ok":false,"reason":"empty"})"},
      {R"({"produktiv":"https://neu.example","test":"https://x:y@t.example"})",
       R"({"feld":"test","ok":false,"reason":"credentials"})"},
      {R"({"produktiv":"https://neu.example","test":"https://neu.example/"})",
       R"({"feld":"test","ok":false,"reason":"gleich"})"},
      // A printer that is not installed: the addresses of the same save are not stored either.
      {R"({"produktiv":"https://neu.example","test":"","drucker":{"a4":"Fehlt","etikett":null}})",
       R"({"feld":"a4","ok":false,"reason":"kein_drucker"})"},
      {R"({"produktiv":"https://neu.example","test":"","drucker":{"a4":"A4","dokumente":{"rechnung":"Weg"}}})",
       R"({"feld":"rechnung","ok":false,"reason":"kein_drucker"})"},
  };
  const auto vorher = systeme();
  for (const auto& f : faelle) {
    const auto a = speichern(f.eingabe);
    EXPECT_TRUE(a.ok) << f.eingabe;
    EXPECT_EQ(a.json, f.antwort);
    EXPECT_EQ(systeme(), vorher);
  }
  // Arguments of the wrong shape fail the call in the command layer.
  EXPECT_FALSE(speichern(R"({"produktiv":7})").ok);
  EXPECT_FALSE(ruf("quorva_einstellungen_speichern", R"({"einstellungen":{"produktiv":"a","produktiv":"b"}})").ok);
  EXPECT_FALSE(std::filesystem::exists(ordner.pfad() / "einstellungen.json"));
  EXPECT_EQ(log(), "");
  EXPECT_TRUE(aufgaben->lesen().empty());
  EXPECT_EQ(zaehlen("fenster_schliessen_anfragen einstellungen"), 0u);
}

TEST_F(EinstellungsbefehleTest, DruckerpruefungFragtDenHelferNeu) {
  // The settings page has just read the list (both printers, now cached); then "Etikett" goes.
  ASSERT_NE(ruf("quorva_drucker_lesen", "null").json.find("Etikett"), std::string::npos);
  druck::skript(ordner.pfad(), "quorva-druck", R"SH(case "$1" in
drucker) echo '{"ok":true,"drucker":[{"name":"A4","standard":true}]}' ;;
esac)SH");
  const auto vorher = systeme();
  const auto a = speichern(R"({"produktiv":"https://neu.example","test":"","drucker":{"a4":"A4","etikett":"Etikett"}})");
  EXPECT_EQ(a.json, R"({"feld":"etikett","ok":false,"reason":"kein_drucker"})");
  EXPECT_EQ(systeme(), vorher);
  EXPECT_FALSE(huelle::drucker_einstellungen(*huelle).etikett);
}

TEST_F(EinstellungsbefehleTest, NichtSchreibbarIstEinFehlschlag) {
  // A folder in the file's place makes the atomic replace fail, as a read-only data folder would
  // (the tests run as root, whom permissions do not stop).
  std::filesystem::create_directory(ordner.pfad() / "einstellungen.json");
  const auto a = speichern(R"({"produktiv":"https://neu.example","test":"","angemeldetBleiben":false})");
  EXPECT_FALSE(a.ok);
  EXPECT_NE(a.json.find("einstellungen "), std::string::npos) << a.json;
  EXPECT_EQ(systeme(), (systeme::Systeme{ERP, TEST, true}));
  {
    auto z = huelle->zustand_sperren();
    EXPECT_TRUE(z->angemeldet_bleiben);
    EXPECT_FALSE(z->ladefehler.empty());
    EXPECT_TRUE(z->anmeldung.emails.contains(TEST));
  }
  EXPECT_NE(log().find(" fehler einstellungen "), std::string::npos) << log();
  EXPECT_EQ(log().find(" server "), std::string::npos) << log();
  EXPECT_EQ(zaehlen("faehigkeit_hinzufuegen druck-1"), 0u);
  EXPECT_TRUE(aufgaben->lesen().empty());
  EXPECT_EQ(zaehlen("fenster_schliessen_anfragen einstellungen"), 0u);
}

TEST_F(EinstellungsbefehleTest, ErststartImTabOhneDrucker) {
  // Printers sent from the first-start page are ignored; the tab shows its start page first.
  const auto a = speichern(R"({"produktiv":"https://neu.example","test":"https://neu-test.example","testAnbieten":true,
                               "drucker":{"a4":"Fehlt"}})",
                           ERSTSEITE, "tab-1");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, R"({"ok":true})");
  EXPECT_EQ(huelle::drucker_einstellungen(*huelle).a4, "A4");
  EXPECT_NE(log().find(" testserver https://neu-test.example angeboten\n"), std::string::npos) << log();
  EXPECT_EQ(aufgaben->lesen(),
            (std::vector<std::string>{"startseite tab-1", "nach https://erp.firma.example https://test.firma.example -> "
                                                          "https://neu.example https://neu-test.example+ ohne tab-1"}));
  // The first-start form may not close the window or read printers.
  EXPECT_FALSE(ruf("quorva_abbrechen", "null", ERSTSEITE, "tab-1").ok);
  EXPECT_FALSE(ruf("quorva_drucker_lesen", "null", ERSTSEITE, "tab-1").ok);
}

TEST_F(EinstellungsbefehleTest, AbbrechenSchliesstDasFenster) {
  const auto a = ruf("quorva_abbrechen", "null");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.json, "null");
  EXPECT_EQ(zaehlen("fenster_schliessen_anfragen einstellungen"), 1u);
  EXPECT_FALSE(p.fenster("einstellungen"));
  // The window is gone: its page can no longer call, and nothing else is closed.
  EXPECT_FALSE(ruf("quorva_abbrechen", "null").ok);
  EXPECT_EQ(zaehlen("fenster_schliessen_anfragen einstellungen"), 1u);
  EXPECT_TRUE(p.fenster("main"));
}

TEST_F(EinstellungsbefehleTest, UpdatestandNurFuerDasFenster) {
  for (const char* befehl : {"quorva_update_stand", "quorva_update_pruefen", "quorva_update_installieren"}) {
    const auto a = ruf(befehl, "null");
    ASSERT_TRUE(a.ok) << befehl << " " << a.json;
    const auto stand = nlohmann::json::parse(a.json);
    EXPECT_EQ(stand.size(), 11u) << a.json;
    EXPECT_EQ(stand.at("version"), huelle->version);
    EXPECT_EQ(stand.at("linux"), false);
    // The first-start form has no updates section.
    EXPECT_EQ(ruf(befehl, "null", ERSTSEITE, "tab-1").json, "\"nicht erlaubt\"") << befehl;
  }
}

}  // namespace
