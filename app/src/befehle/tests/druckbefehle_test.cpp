// The print commands through the command layer, against the platform double, a real shell state
// and print state, and a stand-in print helper: the caller checks with their log lines, the rate
// limit per window, and the printer list and test print of the settings page.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "aufruf_hilfe.hpp"
#include "befehle/befehlsschicht.hpp"
#include "druck/ende.hpp"
#include "plattform/double.hpp"
#include "huelle/operationen.hpp"
#include "testhilfe.hpp"
#include "update/schluessel.hpp"

using namespace quorva;
using namespace quorva::befehle;
using namespace std::chrono_literals;

namespace {

constexpr const char* ERP = "https://erp.firma.example";
constexpr const char* EINSTELLUNGEN = "quorva://lokal/einstellungen.html?lang=de";

struct Antwort {
  bool ok = false;
  std::string json;
};

class DruckbefehleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string d = ordner.pfad().string();
    helfer = druck::skript(ordner.pfad(), "quorva-druck",
                           "d='" + d + "'\n"
                           R"SH(case "$1" in
drucker) echo '{"ok":true,"drucker":[{"name":"A4","standard":true},{"name":"Etikett","standard":false}]}' ;;
drucken) echo x >> "$d/gedruckt"; while [ -f "$d/halt" ]; do sleep 0.02; done; echo '{"ok":true}' ;;
probedruck) printf '%s\n' "$@" > "$d/probe"; echo '{"ok":true}' ;;
esac)SH");
    einstellungen::Einstellungen e;
    e.server = ERP;
    e.testserver = "https://test.firma.example";
    e.drucker.a4 = "A4";
    e.drucker.etikett = "Etikett";
    huelle = huelle::test_huelle(ordner.pfad(), e);
    {
      auto z = huelle->zustand_sperren();
      z->labels["tab-1"] = huelle::TabZuordnung{"main", 1};
      z->labels["tab-2"] = huelle::TabZuordnung{"main", 2};
      z->labels["tab-3"] = huelle::TabZuordnung{"erp-2", 3};
      z->labels["einstellungen"] = huelle::EinstellungenZuordnung{};
      for (std::uint32_t id : {1u, 2u, 3u}) z->tabs[id] = {};
    }
    for (const char* f : {"main", "erp-2", "einstellungen"}) {
      plattform::Fensteroptionen o;
      o.label = f;
      ASSERT_TRUE(p.fenster_erstellen(o));
    }
    for (auto [w, f] : {std::pair{"tab-1", "main"}, {"tab-2", "main"}, {"tab-3", "erp-2"}, {"einstellungen", "einstellungen"}}) {
      plattform::Webviewoptionen o;
      o.label = w;
      o.fenster = f;
      ASSERT_TRUE(p.webview_erstellen(o));
    }
    schicht_bauen(true);
  }
  void schicht_bauen(bool mit_helfer) {
    ende();
    druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck",
                                            mit_helfer ? std::optional(helfer) : std::nullopt);
    schicht = std::make_unique<Befehlsschicht>(Kontext{p, huelle, std::make_shared<Grundaufgaben>(p, huelle), {}, druck});
  }
  void TearDown() override { ende(); }
  void ende() {
    if (!schicht) return;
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

  // Starts the call; its answer comes through the future while the main thread is served.
  std::future<Antwort> rufen(const std::string& befehl, const std::string& argumente, const std::string& adresse,
                             const std::string& webview = "tab-1") {
    auto versprechen = std::make_shared<std::promise<Antwort>>();
    auto zukunft = versprechen->get_future();
    auto einmal = std::make_shared<std::once_flag>();
    plattform::Aufruf a{befehl, argumente, webview, "main", adresse, [versprechen, einmal](bool ok, std::string json) {
                          std::call_once(*einmal, [&] { versprechen->set_value({ok, std::move(json)}); });
                        }};
    EXPECT_TRUE(schicht->befehl_verteilen(std::move(a))) << befehl;
    return zukunft;
  }
  // Serves the main thread until the condition holds, at most 20 s.
  bool bedienen_bis(const std::function<bool()>& bedingung) {
    const auto bis = std::chrono::steady_clock::now() + 20s;
    while (!bedingung() && std::chrono::steady_clock::now() < bis) {
      p.abarbeiten();
      std::this_thread::sleep_for(1ms);
    }
    return bedingung();
  }
  // Waits for the answer, serving the main thread meanwhile; a call dropped without an answer
  // breaks its future.
  bool da(std::future<Antwort>& zukunft) {
    return bedienen_bis([&] { return zukunft.wait_for(0ms) == std::future_status::ready; });
  }
  Antwort ruf(const std::string& befehl, const std::string& argumente, const std::string& adresse,
              const std::string& webview = "tab-1") {
    auto zukunft = rufen(befehl, argumente, adresse, webview);
    if (!da(zukunft)) return {false, "keine Antwort"};
    return zukunft.get();
  }
  std::string log() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }
  std::size_t zeilen(const std::string& text) {
    const std::string l = log();
    std::size_t n = 0;
    for (auto pos = l.find(text); pos != std::string::npos; pos = l.find(text, pos + 1)) ++n;
    return n;
  }

  huelle::Testordner ordner;
  std::filesystem::path helfer;
  std::shared_ptr<huelle::Huelle> huelle;
  std::shared_ptr<huelle::Druck> druck;
  plattform::PlattformDouble p;
  std::unique_ptr<Befehlsschicht> schicht;
};

const std::string OHNE_PDF = R"({"auftrag":{"format":"a4"}})";

TEST_F(DruckbefehleTest, DruckenUndStatusAusDerErpSeite) {
  const std::string pdf = update::base64_kodieren("%PDF-1.4 eine Seite");
  const auto a = ruf("quorva_druck_drucken", R"({"auftrag":{"format":"a4","pdf":")" + pdf + R"(","titel":"R 1"}})",
                     std::string(ERP) + "/rechnungen/7");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.json, R"({"ok":true})");
  EXPECT_EQ(zeilen(" druck a4 ok\n"), 1u) << log();

  const auto s = ruf("quorva_druck_status", "null", std::string(ERP) + "/");
  EXPECT_TRUE(s.ok);
  EXPECT_NE(s.json.find(R"("formate":{"a4":{"drucker":"A4"},"etikett":{"drucker":"Etikett"},"versand":{"drucker":"Etikett"}})"),
            std::string::npos)
      << s.json;
  // The job argument missing: counted, logged as unknown, refused.
  EXPECT_EQ(ruf("quorva_druck_drucken", "{}", std::string(ERP) + "/").json, R"({"grund":"abgelehnt","ok":false})");
  EXPECT_EQ(zeilen(" druck unbekannt fehler abgelehnt\n"), 1u) << log();
}

TEST_F(DruckbefehleTest, AufruferpruefungMitProtokoll) {
  struct Fall {
    const char* webview;
    std::string adresse;
    const char* zeile;
  };
  const Fall faelle[] = {
      {"tab-1", "https://andere.example/x?y", "gesperrt druck https://andere.example/x"},
      {"tab-1", "http://erp.firma.example/", "gesperrt druck http://erp.firma.example/"},
      {"tab-1", "::", "gesperrt druck (ungültige Adresse)"},
      {"einstellungen", std::string(ERP) + "/", "gesperrt druck https://erp.firma.example/"},
      {"tab-9", std::string(ERP) + "/", "gesperrt druck https://erp.firma.example/"},
  };
  for (const char* befehl : {"quorva_druck_drucken", "quorva_druck_status"}) {
    for (const auto& f : faelle) {
      std::filesystem::remove(ordner.pfad() / "protokoll.log");
      const auto a = ruf(befehl, OHNE_PDF, f.adresse, f.webview);
      EXPECT_FALSE(a.ok) << befehl << " " << f.adresse;
      EXPECT_EQ(a.json, "\"nicht erlaubt\"");
      EXPECT_EQ(zeilen(std::string(" ") + f.zeile + "\n"), 1u) << log();
      EXPECT_EQ(zeilen(" druck a4 "), 0u) << log();
      EXPECT_TRUE(druck->druck_sperren()->anfragen.empty());  // no stamp was counted
    }
  }
  // A tab of the test system is judged by the test address.
  huelle::tab_system_setzen(*huelle, "tab-1", true, std::nullopt);
  EXPECT_EQ(ruf("quorva_druck_status", "null", std::string(ERP) + "/").json, "\"nicht erlaubt\"");
  EXPECT_TRUE(ruf("quorva_druck_status", "null", "https://test.firma.example/a").ok);
  // A tab moved to another window than its record names.
  { huelle->zustand_sperren()->labels["tab-2"] = huelle::TabZuordnung{"erp-2", 2}; }
  EXPECT_EQ(ruf("quorva_druck_status", "null", std::string(ERP) + "/", "tab-2").json, "\"nicht erlaubt\"");
  // Without the helper nothing passes.
  schicht_bauen(false);
  EXPECT_EQ(ruf("quorva_druck_status", "null", "https://test.firma.example/a").json, "\"nicht erlaubt\"");
}

TEST_F(DruckbefehleTest, SechzigJeFensterUndMinute) {
  const std::string seite = std::string(ERP) + "/auftraege";
  // Two tabs of one window share the limit; refusals after the rate check count.
  for (int i = 0; i < 60; ++i)
    EXPECT_EQ(ruf("quorva_druck_drucken", OHNE_PDF, seite, i % 2 ? "tab-2" : "tab-1").json,
              R"({"grund":"kein_pdf","ok":false})")
        << i;
  EXPECT_EQ(ruf("quorva_druck_drucken", OHNE_PDF, seite, "tab-2").json, R"({"grund":"zu_viele","ok":false})");
  EXPECT_EQ(ruf("quorva_druck_drucken", "{}", seite, "tab-1").json, R"({"grund":"zu_viele","ok":false})");
  // A refused request is named by its format whatever its PDF's text.
  const std::string mit_pdf = R"({"auftrag":{"pdf":")" + std::string(40'000, 'A') + R"(","format":"etikett"}})";
  EXPECT_EQ(ruf("quorva_druck_drucken", mit_pdf, seite, "tab-1").json, R"({"grund":"zu_viele","ok":false})");
  EXPECT_EQ(zeilen(" druck etikett fehler zu_viele\n"), 1u);
  EXPECT_EQ(zeilen(" druck a4 fehler zu_viele\n"), 1u);
  EXPECT_EQ(zeilen(" druck unbekannt fehler zu_viele\n"), 1u);
  // Another window has its own count; the status has none.
  EXPECT_EQ(ruf("quorva_druck_drucken", OHNE_PDF, seite, "tab-3").json, R"({"grund":"kein_pdf","ok":false})");
  EXPECT_TRUE(ruf("quorva_druck_status", "null", seite, "tab-1").ok);
  EXPECT_EQ(druck->druck_sperren()->anfragen["main"].size(), 60u);
}

TEST_F(DruckbefehleTest, WartenderAuftragZaehltSeinPdfUndSeineNachricht) {
  // The printer hangs: the first job holds it, the second waits for it. Each job is booked with
  // what it holds: its PDF until it is on disk, and the call's text, which the platform keeps
  // until the answer (the bound of a window's waiting jobs is on these bytes).
  std::ofstream(ordner.pfad() / "halt") << "";
  const std::string pdf = "%PDF-1.4 " + std::string(30'000, 'x');
  const std::string text =
      R"({"auftrag":{"format":"a4","pdf":")" + update::base64_kodieren(pdf) + R"(","titel":"Rechnung 7"}})";
  const std::string seite = std::string(ERP) + "/rechnungen/7";
  auto erster = rufen("quorva_druck_drucken", text, seite);
  ASSERT_TRUE(bedienen_bis([&] { return std::filesystem::exists(ordner.pfad() / "gedruckt"); }));
  auto zweiter = rufen("quorva_druck_drucken", text, seite, "tab-2");
  // Both are booked from the message's size as the request is accepted, before it is read: the
  // message and the most its PDF can decode to, three bytes for every four of the text. The
  // printing one's PDF is on disk: it counts the rest.
  const std::uint64_t gebucht = text.size() + text.size() / 4 * 3;
  const auto wartend = [&] {
    auto d = druck->druck_sperren();
    return d->wartend.contains("main") ? d->wartend.at("main") : 0;
  };
  ASSERT_TRUE(bedienen_bis([&] { return wartend() == 2 * gebucht - pdf.size(); })) << wartend();
  EXPECT_GE(text.size() / 4 * 3, pdf.size());
  std::filesystem::remove(ordner.pfad() / "halt");
  for (auto* z : {&erster, &zweiter}) {
    ASSERT_TRUE(bedienen_bis([&] { return z->wait_for(0ms) == std::future_status::ready; }));
    EXPECT_EQ(z->get().json, R"({"ok":true})");
  }
  EXPECT_TRUE(druck->druck_sperren()->wartend.empty());
}

TEST_F(DruckbefehleTest, DruckerlisteUndProbedruckDerEinstellungsseite) {
  const auto liste = ruf("quorva_drucker_lesen", "null", EINSTELLUNGEN, "einstellungen");
  EXPECT_TRUE(liste.ok);
  EXPECT_NE(liste.json.find(R"("drucker":[{"beschreibung":"","name":"A4","standard":true},{"beschreibung":"","name":"Etikett","standard":false}])"),
            std::string::npos)
      << liste.json;
  EXPECT_EQ(ruf("quorva_probedruck", R"({"format":"etikett","name":"Etikett"})", EINSTELLUNGEN, "einstellungen").json,
            R"({"ok":true})");
  EXPECT_EQ(huelle::lesen(ordner.pfad() / "probe"), "probedruck\n--drucker\nEtikett\n--format\netikett\n");
  EXPECT_EQ(zeilen(" probedruck etikett ok\n"), 1u);

  // Arguments first: a missing or non-text argument, even from a page the gate would refuse.
  for (const char* argumente : {R"({"format":"a4"})", R"({"format":"a4","name":5})", "null"}) {
    const auto a = ruf("quorva_probedruck", argumente, std::string(ERP) + "/");
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.json.find("quorva_probedruck"), std::string::npos) << a.json;
  }
  EXPECT_EQ(zeilen(" gesperrt "), 0u) << log();
  // From a tab: the page gate.
  EXPECT_EQ(ruf("quorva_drucker_lesen", "null", EINSTELLUNGEN, "tab-1").json, "\"nicht erlaubt\"");
  EXPECT_EQ(zeilen(" gesperrt bruecke quorva://lokal/einstellungen.html\n"), 1u) << log();
  // Without the helper: refused after the gate, not logged.
  schicht_bauen(false);
  std::filesystem::remove(ordner.pfad() / "protokoll.log");
  EXPECT_EQ(ruf("quorva_drucker_lesen", "null", EINSTELLUNGEN, "einstellungen").json, "\"nicht erlaubt\"");
  EXPECT_EQ(ruf("quorva_probedruck", R"({"format":"a4","name":"A4"})", EINSTELLUNGEN, "einstellungen").json,
            "\"nicht erlaubt\"");
  EXPECT_EQ(log(), "");
}

// A stand-in helper whose jobs for A4 wait until the file "los" exists (or until SIGTERM, which
// it answers as the real helper does); each job notes its title, and a job that finds another
// of its printer in the helper answers "ueberlappt".
class WartendeAuftraege : public DruckbefehleTest {
 protected:
  void SetUp() override {
    DruckbefehleTest::SetUp();
    const std::string d = ordner.pfad().string();
    helfer = druck::skript(ordner.pfad(), "quorva-druck-langsam",
                           "d='" + d + "'\n"
                           R"SH(case "$1" in
drucker) echo '{"ok":true,"drucker":[{"name":"A4","standard":true},{"name":"Etikett","standard":false}]}' ;;
drucken|probedruck)
  mkdir "$d/in-$3" 2>/dev/null || { echo '{"ok":false,"grund":"ueberlappt"}'; exit 8; }
  echo "$3 ${7:-probe}" >> "$d/begonnen"
  trap 'rmdir "$d/in-$3"; echo "$3" >> "$d/abgebrochen"; echo "{\"ok\":false,\"grund\":\"druck\"}"; exit 8' TERM
  if [ "$3" = A4 ]; then while [ ! -e "$d/los" ]; do sleep 0.02; done; fi
  rmdir "$d/in-$3"
  echo '{"ok":true}' ;;
esac)SH");
    schicht_bauen(true);
    p.blockierend_begrenzen(2);  // fewer threads than jobs wait, as on a busy day
  }
  std::future<Antwort> drucken(const std::string& format, const std::string& titel) {
    const std::string pdf = update::base64_kodieren("%PDF-1.4 Liste");
    return rufen("quorva_druck_drucken",
                  R"({"auftrag":{"format":")" + format + R"(","pdf":")" + pdf + R"(","titel":")" + titel + R"("}})",
                  std::string(ERP) + "/listen");
  }
  std::string datei(const std::string& name) { return huelle::lesen(ordner.pfad() / name); }
  template <class B>
  bool bis(B bedingung) {
    const auto ende = std::chrono::steady_clock::now() + 20s;
    while (!bedingung()) {
      if (std::chrono::steady_clock::now() > ende) return false;
      p.abarbeiten();
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  static bool offen(std::future<Antwort>& a) { return a.wait_for(0ms) != std::future_status::ready; }
  // Dropped without an answer: the call's answering function went unused.
  bool unbeantwortet(std::future<Antwort>& a) {
    if (!da(a)) return false;
    try {
      (void)a.get();
      return false;
    } catch (const std::future_error&) {
      return true;
    }
  }
  // Lists for A4, each sent once the one before is in its queue: the first in the helper, the
  // others waiting for it.
  std::vector<std::future<Antwort>> listen(std::size_t anzahl) {
    std::vector<std::future<Antwort>> l;
    for (std::size_t i = 1; i <= anzahl; ++i) {
      l.push_back(drucken("a4", "Liste " + std::to_string(i)));
      EXPECT_TRUE(bis([&] { return datei("begonnen") == "A4 Liste 1\n" && druck->schlangen.wartend("A4") == i - 1; }))
          << datei("begonnen");
    }
    return l;
  }
};

TEST_F(WartendeAuftraege, EinBelegterDruckerHaeltNurSeineEigenenAuftraegeAuf) {
  auto a4 = listen(6);
  // A test print of the busy printer waits behind its lists like a job.
  auto probe = rufen("quorva_probedruck", R"({"format":"a4","name":"A4"})", EINSTELLUNGEN, "einstellungen");
  ASSERT_TRUE(bis([&] { return druck->schlangen.wartend("A4") == 6u; }));
  // Everything else is answered while the lists wait, though the blocking pool has two threads
  // (the settings save last: it closes the settings window).
  std::vector<std::pair<const char*, std::future<Antwort>>> andere;
  andere.emplace_back("etikett", drucken("etikett", "Etikett 1"));
  andere.emplace_back("status", rufen("quorva_druck_status", "null", std::string(ERP) + "/"));
  andere.emplace_back("liste", rufen("quorva_drucker_lesen", "null", EINSTELLUNGEN, "einstellungen"));
  andere.emplace_back("probedruck", rufen("quorva_probedruck", R"({"format":"etikett","name":"Etikett"})",
                                           EINSTELLUNGEN, "einstellungen"));
  for (auto& [was, antwort] : andere) ASSERT_TRUE(da(antwort)) << was << " waited behind the lists";
  andere.emplace_back("speichern", rufen("quorva_einstellungen_speichern",
                                          R"({"einstellungen":{"produktiv":"https://erp.firma.example",)"
                                          R"("drucker":{"a4":"A4","etikett":"Etikett"}}})",
                                          EINSTELLUNGEN, "einstellungen"));
  for (auto& [was, antwort] : andere) {
    ASSERT_TRUE(da(antwort)) << was << " waited behind the lists";
    const auto a = antwort.get();
    EXPECT_TRUE(a.ok) << was << " " << a.json;
    EXPECT_EQ(a.json.find("\"ok\":false"), std::string::npos) << was << " " << a.json;
  }
  for (auto& l : a4) EXPECT_TRUE(offen(l)) << "the first list is still in the helper";
  EXPECT_TRUE(offen(probe));

  std::ofstream(ordner.pfad() / "los");
  for (auto& l : a4) {
    ASSERT_TRUE(da(l));
    EXPECT_EQ(l.get().json, R"({"ok":true})");
  }
  ASSERT_TRUE(da(probe));
  EXPECT_EQ(probe.get().json, R"({"ok":true})");
  // One after another, in the order they came; never two at once ("ueberlappt" would say so).
  std::string reihe;
  for (int i = 1; i <= 6; ++i) reihe += "A4 Liste " + std::to_string(i) + "\n";
  const std::string begonnen = datei("begonnen");
  std::string nur_a4;
  std::istringstream strom(begonnen);
  for (std::string z; std::getline(strom, z);)
    if (z.starts_with("A4 ")) nur_a4 += z + "\n";
  EXPECT_EQ(nur_a4, reihe + "A4 probe\n");
  EXPECT_EQ(zeilen(" druck a4 ok\n"), 6u) << log();
  EXPECT_EQ(zeilen(" druck etikett ok\n"), 1u) << log();
}

TEST_F(WartendeAuftraege, BeimEndeStartetNichtsMehrUndDerLaufendeEndetOderBrichtAb) {
  struct Fall {
    const char* name;
    std::chrono::milliseconds frist;  // for the job in the helper, from the end's begin
    bool freigeben;                   // its printer finishes it meanwhile
    const char* antwort;              // of the job that was in the helper
    const char* abgebrochen;          // what the helper was asked to cancel
  };
  const Fall faelle[] = {
      {"fertig in der Frist", 20'000ms, true, R"({"ok":true})", ""},
      {"Frist verstrichen", 0ms, false, R"({"grund":"druck","ok":false})", "A4\n"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    for (const char* n : {"begonnen", "abgebrochen", "los", "protokoll.log"}) std::filesystem::remove(ordner.pfad() / n);
    schicht_bauen(true);
    auto a4 = listen(3);
    bool leer = false;
    std::thread ende([&] { leer = druck::drucken_beenden(*druck, std::chrono::steady_clock::now() + f.frist); });
    EXPECT_TRUE(bis([&] { return druck->schlangen.wartend("A4") == 0; }));  // the end has begun
    if (f.freigeben) std::ofstream(ordner.pfad() / "los");
    ende.join();
    EXPECT_TRUE(leer);
    ASSERT_TRUE(da(a4[0]));
    EXPECT_EQ(a4[0].get().json, f.antwort);
    EXPECT_EQ(datei("abgebrochen"), f.abgebrochen);
    // The waiting lists never started and their pages get no answer.
    EXPECT_TRUE(unbeantwortet(a4[1]));
    EXPECT_TRUE(unbeantwortet(a4[2]));
    // Nor does a request that comes after the end, and no test print starts.
    auto spaet = drucken("etikett", "Etikett 9");
    EXPECT_TRUE(unbeantwortet(spaet));
    const auto probe = ruf("quorva_probedruck", R"({"format":"etikett","name":"Etikett"})", EINSTELLUNGEN, "einstellungen");
    EXPECT_FALSE(probe.ok) << probe.json;
    EXPECT_EQ(datei("begonnen"), "A4 Liste 1\n");
    EXPECT_EQ(zeilen(" druck a4 "), 1u) << log();
    EXPECT_TRUE(std::filesystem::is_empty(druck->druckordner));
  }
}

}  // namespace
