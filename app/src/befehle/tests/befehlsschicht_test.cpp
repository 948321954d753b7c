// The command layer against the platform double and a real shell state: the frame of every
// command (arguments before the gate, the gate's log line, one answer), the commands of the
// choice and error pages, the background picture, and commands that wait at the same time.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "attrappe.hpp"
#include "hintergrund/bild.hpp"
#include "befehle/befehlsschicht.hpp"
#include "hintergrund/suche.hpp"
#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "testhilfe.hpp"

using namespace quorva;
using namespace quorva::befehle;
using namespace std::chrono_literals;
namespace ht = quorva::hintergrund::test;

namespace {

// Records what the commands hand to the main thread.
class Fenster : public Fensteraufgaben {
 public:
  void startseite_zeigen(const std::string& tab) override { notieren("startseite " + tab); }
  void system_vorladen(const std::string& tab, const std::string& server, bool test) override {
    notieren("vorladen " + tab + " " + server + (test ? " test" : " produktiv"));
  }
  void tab_laden(const std::string& label, const url::Url& adresse) override {
    notieren("laden " + label + " " + adresse.href());
  }
  void einstellungen_oeffnen(const std::string& fenster, const std::optional<std::string>& bereich) override {
    notieren("einstellungen " + fenster + " " + bereich.value_or("-"));
  }
  std::vector<std::string> aufrufe() {
    std::lock_guard l(m_);
    return aufrufe_;
  }

 private:
  // Every override ends here with one line of text, so a test can compare a whole sequence of
  // hand-overs at once. The lock pairs with the one in aufrufe(), which gives out a copy.
  void notieren(std::string s) {
    std::lock_guard l(m_);
    aufrufe_.push_back(std::move(s));
  }
  std::mutex m_;
  std::vector<std::string> aufrufe_;
};

// An answer as the page receives it: a text arrives as JSON, with its quotes. Inside this
// namespace the name hides befehle::Antwort, which the using directive would otherwise bring in.
struct Antwort {
  bool ok = false;
  std::string json;
};

class BefehleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    huelle = huelle::test_huelle(ordner.pfad());
    {
      // These records and the windows and webviews made below must agree: the gate compares the
      // window named here with the one that holds the webview in the double. Both webviews belong
      // to "main", and tab-1 has the id 1 that is entered in tabs.
      auto z = huelle->zustand_sperren();
      z->server = "https://erp.example";
      z->testserver = "https://test.example";
      z->test_anbieten = true;
      z->labels["tab-1"] = huelle::TabZuordnung{"main", 1};
      z->labels["leiste-main"] = huelle::LeisteZuordnung{"main"};
      z->tabs[1] = {};
    }
    plattform::Fensteroptionen f;
    f.label = "main";
    ASSERT_TRUE(p.fenster_erstellen(f));
    for (const char* label : {"tab-1", "leiste-main"}) {
      plattform::Webviewoptionen w;
      w.label = label;
      w.fenster = "main";
      ASSERT_TRUE(p.webview_erstellen(w));
    }
    schicht = std::make_unique<Befehlsschicht>(Kontext{p, huelle, fenster, netz.get()});
  }
  void TearDown() override {
    // Questions still posted are answered while the layer waits for its tasks.
    std::atomic<bool> fertig{false};
    // The reset runs on a thread of its own because it blocks until the tasks are done, and a task
    // may be waiting for an answer that this thread has to give in abarbeiten().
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

  // Calls the command as the bridge would and pumps the main thread until it is answered.
  std::future<Antwort> rufen(const std::string& befehl, const std::string& argumente, const std::string& adresse,
                             const std::string& webview = "tab-1", bool* bekannt = nullptr) {
    auto versprechen = std::make_shared<std::promise<Antwort>>();
    auto zukunft = versprechen->get_future();
    auto einmal = std::make_shared<std::once_flag>();
    // Setting a promise twice throws, so call_once lets the first answer through and drops a later
    // one. Promise and flag are shared pointers because the function outlives this call and has to
    // be copyable.
    plattform::Aufruf a{befehl, argumente, webview, "main", adresse, [versprechen, einmal](bool ok, std::string json) {
                          std::call_once(*einmal, [&] { versprechen->set_value({ok, std::move(json)}); });
                        }};
    const bool b = schicht->befehl_verteilen(std::move(a));
    if (bekannt) *bekannt = b;
    return zukunft;
  }
  // Waits by polling, because the command's questions to the main thread are answered on this
  // thread in abarbeiten(). A plain get() would block the very thread the command is waiting for.
  Antwort warten(std::future<Antwort>& f) {
    const auto ende = std::chrono::steady_clock::now() + 20s;
    while (f.wait_for(0ms) != std::future_status::ready && std::chrono::steady_clock::now() < ende) {
      p.abarbeiten();
      std::this_thread::sleep_for(1ms);
    }
    // After the 20 s a get() could hang the whole test run, so an open future becomes a failed
    // answer with a text that no command gives.
    if (f.wait_for(0ms) != std::future_status::ready) return {false, "keine Antwort"};
    return f.get();
  }
  Antwort ruf(const std::string& befehl, const std::string& argumente, const std::string& adresse,
              const std::string& webview = "tab-1") {
    auto f = rufen(befehl, argumente, adresse, webview);
    auto a = warten(f);
    p.abarbeiten();  // the hand-overs
    return a;
  }
  // A log file that does not exist is expected to read as an empty text, which is how the tests
  // show that nothing was logged.
  std::string log() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }

  // Members are destroyed in reverse order, so the layer goes before the net, the recorder and the
  // platform it was given, and the folder with the files goes last.
  huelle::Testordner ordner;
  std::shared_ptr<huelle::Huelle> huelle;
  plattform::PlattformDouble p;
  std::shared_ptr<Fenster> fenster = std::make_shared<Fenster>();
  ht::Netz netz;
  std::unique_ptr<Befehlsschicht> schicht;
};

constexpr const char* AUSWAHL = "quorva://lokal/auswahl.html?lang=de";
constexpr const char* FEHLER = "quorva://lokal/fehler.html?lang=de&kind=network&code=CANNOT_CONNECT";

TEST_F(BefehleTest, InfoNenntVersionVarianteUndEngine) {
  for (const char* adresse : {AUSWAHL, FEHLER}) {
    const auto a = ruf("quorva_info", "null", adresse);
    EXPECT_TRUE(a.ok);
    // Compared as text, so the order of the keys is fixed here too.
    EXPECT_EQ(a.json, R"({"version":"1.2.3","variant":"Buero","engine":"WebKitGTK 2.44.0"})");
  }
  EXPECT_EQ(log(), "");
}

TEST_F(BefehleTest, UnbekannteUndNichtGebauteBefehleLaufenNicht) {
  // The bridge answers these itself: no task runs and nothing is logged. (Every command of the
  // table is built now; only names that are none are left.)
  for (const char* name : {"quorva_infox", "Quorva_info", "quorva_tab_neux", " quorva_update_stand"}) {
    // Starts as true, so the false expected below can come only from befehl_verteilen. The names
    // differ from real ones by one added letter, by case or by a leading space, which shows that
    // the match is exact. Their futures are not waited for.
    bool bekannt = true;
    auto f = rufen(name, "null", AUSWAHL, "tab-1", &bekannt);
    EXPECT_FALSE(bekannt) << name;
  }
  EXPECT_EQ(log(), "");
  EXPECT_EQ(schicht->pool().threads(), 0u);
}

TEST_F(BefehleTest, DasSeitentorVerweigertUndProtokolliert) {
  struct Fall {
    const char* befehl;
    const char* adresse;
    const char* webview;
    const char* zeile;
  };
  // The first two rows call from a local page that is not allowed that command. The third has the
  // right file name on a foreign origin, and its log line loses the query ?x=1. The tab bar's page
  // may not ask for the info, tab-9 has no record, and the last address does not parse.
  const Fall faelle[] = {
      {"quorva_retry", AUSWAHL, "tab-1", "gesperrt bruecke quorva://lokal/auswahl.html"},
      {"quorva_hintergrund", FEHLER, "tab-1", "gesperrt bruecke quorva://lokal/fehler.html"},
      {"quorva_info", "https://erp.example/fehler.html?x=1", "tab-1", "gesperrt bruecke https://erp.example/fehler.html"},
      {"quorva_info", "quorva://lokal/tabs.html", "leiste-main", "gesperrt bruecke quorva://lokal/tabs.html"},
      {"quorva_info", AUSWAHL, "tab-9", "gesperrt bruecke quorva://lokal/auswahl.html"},  // no owner
      {"quorva_info", "::", "tab-1", "gesperrt bruecke (ungültige Adresse)"},
  };
  for (const auto& f : faelle) {
    // Each case starts without a log, so the single line break counted below belongs to this
    // refusal alone.
    std::filesystem::remove(ordner.pfad() / "protokoll.log");
    const auto a = ruf(f.befehl, "{}", f.adresse, f.webview);
    EXPECT_FALSE(a.ok) << f.befehl << " " << f.adresse;
    EXPECT_EQ(a.json, "\"nicht erlaubt\"");
    const auto zeilen = log();
    EXPECT_NE(zeilen.find(std::string(" ") + f.zeile + "\n"), std::string::npos) << zeilen;
    EXPECT_EQ(std::count(zeilen.begin(), zeilen.end(), '\n'), 1);
  }
  // A tab moved into another window than its owner record names.
  { huelle->zustand_sperren()->labels["tab-1"] = huelle::TabZuordnung{"erp-2", 1}; }
  // The double still holds tab-1 in "main" while the record now says "erp-2", so the page and its
  // address are right and the window alone causes the refusal.
  EXPECT_EQ(ruf("quorva_info", "null", AUSWAHL).json, "\"nicht erlaubt\"");
  EXPECT_TRUE(fenster->aufrufe().empty());
}

TEST_F(BefehleTest, ArgumentfehlerKommenVorDemTorUndWerdenNichtProtokolliert) {
  // From a page that the gate would refuse: the argument error answers first.
  for (const char* argumente : {"null", R"({"system":1})", R"({"system":"test","system":"produktiv"})", "{",
                                R"({"system":null})"}) {
    // The five texts fail in different ways: no object, a number for the text, a key given twice,
    // broken JSON, and null for the text. The command's name in the answer tells an argument error
    // from the gate's refusal.
    const auto a = ruf("quorva_waehlen", argumente, FEHLER);
    EXPECT_FALSE(a.ok) << argumente;
    EXPECT_NE(a.json, "\"nicht erlaubt\"") << argumente;
    EXPECT_NE(a.json.find("quorva_waehlen"), std::string::npos) << a.json;
  }
  EXPECT_EQ(log(), "");
}

TEST_F(BefehleTest, SystemeLesen) {
  EXPECT_EQ(ruf("quorva_systeme_lesen", "null", AUSWAHL).json,
            R"({"produktiv":"https://erp.example","test":"https://test.example"})");
  {
    // The block ends before the next call because the command reads the same state from its own
    // task; with the lock still held here, it could not go on. The null expected afterwards comes
    // from the removed address, as systeme_lesen ignores whether the test system is offered.
    auto z = huelle->zustand_sperren();
    z->testserver.reset();
    z->test_anbieten = false;
  }
  EXPECT_EQ(ruf("quorva_systeme_lesen", "null", AUSWAHL).json, R"({"produktiv":"https://erp.example","test":null})");
}

TEST_F(BefehleTest, WaehlenNurZugelasseneSysteme) {
  struct Fall {
    const char* system;
    bool anbieten;
    bool mit_server;
    const char* uebergabe;  // nullptr: refused
  };
  // The test address from SetUp stays set in all rows. So "test" fails in the fourth row for want
  // of the offer and in the fifth for want of the production address. "Produktiv" and the empty
  // text show that the names are compared exactly.
  const Fall faelle[] = {
      {"produktiv", true, true, "vorladen tab-1 https://erp.example produktiv"},
      {"test", true, true, "vorladen tab-1 https://test.example test"},
      {"produktiv", false, true, "vorladen tab-1 https://erp.example produktiv"},
      {"test", false, true, nullptr},
      {"test", true, false, nullptr},
      {"Produktiv", true, true, nullptr},
      {"", true, true, nullptr},
  };
  for (const auto& f : faelle) {
    {
      auto z = huelle->zustand_sperren();
      z->test_anbieten = f.anbieten;
      z->server = f.mit_server ? std::optional<std::string>("https://erp.example") : std::nullopt;
    }
    std::filesystem::remove(ordner.pfad() / "protokoll.log");
    // The recorder is not emptied between the rows, so the count is taken relative to this one:
    // the fourth row starts with 3 entries and must still find 3 after its refusal.
    const auto vorher = fenster->aufrufe().size();
    const auto a = ruf("quorva_waehlen", std::string(R"({"system":")") + f.system + "\"}", AUSWAHL);
    const auto aufrufe = fenster->aufrufe();
    if (f.uebergabe) {
      EXPECT_TRUE(a.ok) << f.system;
      EXPECT_EQ(a.json, "null");
      ASSERT_EQ(aufrufe.size(), vorher + 1) << f.system;
      EXPECT_EQ(aufrufe.back(), f.uebergabe);
      EXPECT_EQ(log(), "");
    } else {
      EXPECT_EQ(a.json, "\"nicht erlaubt\"") << f.system;
      EXPECT_EQ(aufrufe.size(), vorher) << f.system;
      // The word after "gesperrt" shows who refused: "waehlen" is the command itself, after the
      // gate has let the page through; the gate would have written "bruecke".
      EXPECT_NE(log().find(" gesperrt waehlen\n"), std::string::npos) << f.system;
    }
  }
}

TEST_F(BefehleTest, RetryLaedtDieFehlgeschlageneAdresseOderDenServer) {
  EXPECT_EQ(ruf("quorva_retry", "null", FEHLER).json, "null");
  // Same origin as the tab's system, so the address is loaded with its path, query and fragment.
  // The call before it had no stored address and fell back to the system's root.
  huelle::ladefehler_merken(*huelle, "tab-1", *url::parsen("https://erp.example/a/b?c=d#e"));
  EXPECT_EQ(ruf("quorva_retry", "null", FEHLER).json, "null");
  // Replaces the stored address with one on another host, which retry must not load: the root of
  // the tab's own system is expected again.
  huelle::ladefehler_merken(*huelle, "tab-1", *url::parsen("https://anders.example/a"));
  EXPECT_EQ(ruf("quorva_retry", "null", FEHLER).json, "null");
  // A tab of the test system whose address was removed meanwhile.
  huelle::tab_system_setzen(*huelle, "tab-1", true, std::nullopt);
  { huelle->zustand_sperren()->testserver.reset(); }
  // The tab counts as a test tab but that system has no address any more, so retry ends at the
  // start page before it looks at the stored failure.
  EXPECT_EQ(ruf("quorva_retry", "null", FEHLER).json, "null");
  EXPECT_EQ(fenster->aufrufe(), (std::vector<std::string>{"laden tab-1 https://erp.example/",
                                                          "laden tab-1 https://erp.example/a/b?c=d#e",
                                                          "laden tab-1 https://erp.example/", "startseite tab-1"}));
  // Not cleared by the retry.
  EXPECT_TRUE(huelle->zustand_sperren()->ladefehler.contains("tab-1"));
}

TEST_F(BefehleTest, AdresseAendernOeffnetDieEinstellungenDesFensters) {
  EXPECT_EQ(ruf("quorva_change_server", "null", FEHLER).json, "null");
  // The window comes from the owner record of tab-1, and the "-" stands for a call without a
  // section.
  EXPECT_EQ(fenster->aufrufe(), std::vector<std::string>{"einstellungen main -"});
}

TEST_F(BefehleTest, HintergrundAusDerSucheDannAusDerDatei) {
  ht::erp_server(netz, "https://erp.example", ht::PNG_A);
  const auto datei = ordner.pfad() / hintergrund::DATEINAME;
  // The answer is a JSON text, so the quotes are added by hand; the data URL is expected to stand
  // between them unescaped.
  const std::string erwartet_a = "\"" + *hintergrund::bild_data_url(ht::PNG_A) + "\"";

  EXPECT_EQ(ruf("quorva_hintergrund", "null", AUSWAHL).json, erwartet_a);
  // The first call had no file to read, so the search both answered and stored the picture. The
  // next call depends on that file.
  EXPECT_EQ(huelle::lesen(datei), ht::PNG_A);

  // From the file at once, whatever the servers now say; the refresh then stores the new one.
  ht::erp_server(netz, "https://erp.example", ht::PNG_B);
  EXPECT_EQ(ruf("quorva_hintergrund", "null", AUSWAHL).json, erwartet_a);
  // The answer does not wait for the refresh, so the file is polled for up to 10 s. The loop does
  // not serve the main thread and counts on the refresh finishing without it.
  const auto ende = std::chrono::steady_clock::now() + 10s;
  while (huelle::lesen(datei) != ht::PNG_B && std::chrono::steady_clock::now() < ende) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(huelle::lesen(datei), ht::PNG_B);
}

TEST_F(BefehleTest, HintergrundOhneBrauchbaresBild) {
  const auto datei = ordner.pfad() / hintergrund::DATEINAME;
  // No server answers: null, and the file is not made.
  EXPECT_EQ(ruf("quorva_hintergrund", "null", AUSWAHL).json, "null");
  EXPECT_FALSE(std::filesystem::exists(datei));
  // A stored GIF, an empty file: searched as if there were none.
  ht::erp_server(netz, "https://test.example", ht::JPEG);
  for (const std::string& inhalt : {std::string("GIF89a..."), std::string()}) {
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the command reads it. Truncating matters in the second round, when the picture stored by the
    // first is still there and has to become an empty file.
    std::ofstream(datei, std::ios::binary | std::ios::trunc) << inhalt;
    EXPECT_EQ(ruf("quorva_hintergrund", "null", AUSWAHL).json, "\"" + *hintergrund::bild_data_url(ht::JPEG) + "\"");
  }
  // No server configured but a picture stored: the picture.
  {
    // Without addresses there is nothing to search, so the expected JPEG can come only from the
    // file that the last round above stored. Once that is removed too, the answer is null.
    auto z = huelle->zustand_sperren();
    z->server.reset();
    z->testserver.reset();
  }
  EXPECT_EQ(ruf("quorva_hintergrund", "null", AUSWAHL).json, "\"" + *hintergrund::bild_data_url(ht::JPEG) + "\"");
  std::filesystem::remove(datei);
  EXPECT_EQ(ruf("quorva_hintergrund", "null", AUSWAHL).json, "null");
}

// A GET that waits until the test lets it go.
class Gesperrt {
 public:
  hintergrund::HttpGetBegrenzt get() {
    return [this](std::string_view, std::chrono::nanoseconds, std::size_t) -> std::optional<std::string> {
      {
        // Counted before the wait, so the test can see that a search has reached its GET. The lock
        // is released first, or wartend() would block for as long as the GET does.
        std::lock_guard l(m_);
        ++wartend_;
      }
      frei_.wait();
      return std::nullopt;
    };
  }
  int wartend() {
    std::lock_guard l(m_);
    return wartend_;
  }
  void freigeben() { freigabe_.set_value(); }

 private:
  std::promise<void> freigabe_;
  // Made from freigabe_, so it has to be declared after it. Being shared, it lets any number of
  // GETs wait for the one release, and a GET that comes later passes at once.
  std::shared_future<void> frei_ = freigabe_.get_future().share();
  std::mutex m_;
  int wartend_ = 0;
};

TEST_F(BefehleTest, ZweiWartendeBefehleUndEinDritterDerDenHauptthreadFragt) {
  Gesperrt gesperrt;
  // Swaps the layer for one with the blocking GET while no command has run yet, so the old one has
  // no command to wait for when it is destroyed on this thread.
  schicht = std::make_unique<Befehlsschicht>(Kontext{p, huelle, fenster, gesperrt.get()});
  auto erster = rufen("quorva_hintergrund", "null", AUSWAHL);
  auto zweiter = rufen("quorva_hintergrund", "null", AUSWAHL);
  const auto ende = std::chrono::steady_clock::now() + 10s;
  // Searches for one file run one at a time: the first waits in its GET, the second for the first.
  const auto blockierend = [&] {
    // Kept in a variable so that begin and end belong to the same list.
    const auto prot = p.protokoll();
    return std::count(prot.begin(), prot.end(), std::string("blockierend"));
  };
  // Pumping is needed here as well: both commands must have their gate question answered before
  // they reach the blocking work.
  while ((gesperrt.wartend() < 1 || blockierend() < 2) && std::chrono::steady_clock::now() < ende) {
    p.abarbeiten();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(gesperrt.wartend(), 1);
  ASSERT_EQ(blockierend(), 2);
  // Both wait on the blocking work; the third still gets its question answered.
  auto dritter = rufen("quorva_info", "null", FEHLER);
  EXPECT_TRUE(warten(dritter).ok);
  // Still open after the third has its answer, so that answer did not depend on the first search
  // coming to an end.
  EXPECT_EQ(erster.wait_for(0ms), std::future_status::timeout);
  // One release is enough for both: the first search ends without a picture, then the second runs
  // and its GETs no longer wait.
  gesperrt.freigeben();
  EXPECT_EQ(warten(erster).json, "null");
  EXPECT_EQ(warten(zweiter).json, "null");
}

}  // namespace

namespace {

TEST_F(BefehleTest, GrundaufgabenZeigenDieStartseiteNachDenSystemen) {
  // Called directly on the test thread, without the command layer, so the effect can be read from
  // the double right after each call.
  Grundaufgaben g(p, huelle);
  const auto adresse = [&] { return p.webview_adresse("tab-1").value_or(""); };
  struct Fall {
    std::optional<std::string> server;
    bool anbieten;
    std::optional<anmeldung::Thema> produktiv_thema, test_thema;
    const char* ziel;
  };
  using anmeldung::Thema;
  // With a test system on offer the choice page comes up, with the production theme first and the
  // test theme in its place when there is none. Without the offer the production system loads
  // directly. Without a production address the settings open, even though the last row offers the
  // test system.
  const Fall faelle[] = {
      {"https://erp.example", true, Thema::dark, std::nullopt, "quorva://lokal/auswahl.html?lang=de&thema=dark"},
      {"https://erp.example", true, std::nullopt, Thema::light, "quorva://lokal/auswahl.html?lang=de&thema=light"},
      // The production system's own "system" stands, even when the test system has a theme.
      {"https://erp.example", true, Thema::system, Thema::dark, "quorva://lokal/auswahl.html?lang=de"},
      {"https://erp.example", false, Thema::dark, std::nullopt, "https://erp.example/"},
      {std::nullopt, true, std::nullopt, std::nullopt, "quorva://lokal/einstellungen.html?lang=de&modus=erst"},
  };
  for (const auto& f : faelle) {
    {
      auto z = huelle->zustand_sperren();
      z->server = f.server;
      z->test_anbieten = f.anbieten;
      z->anmeldung.themen.clear();
      if (f.produktiv_thema) z->anmeldung.themen["https://erp.example"] = *f.produktiv_thema;
      if (f.test_thema) z->anmeldung.themen["https://test.example"] = *f.test_thema;
      // Cleared for each row, so an entry found afterwards was made by this row's call.
      z->lokale_seiten.clear();
    }
    g.startseite_zeigen("tab-1");
    EXPECT_EQ(adresse(), f.ziel);
    const auto z = huelle->zustand_sperren();
    const auto it = z->lokale_seiten.find("tab-1");
    const bool lokal = std::string_view(f.ziel).starts_with("quorva://");
    // Only a local page is entered in lokale_seiten: the fourth row goes to the system's own
    // address and must leave no entry.
    EXPECT_EQ(it != z->lokale_seiten.end(), lokal) << f.ziel;
    // The expectation above does not stop the test, so the iterator is checked again before it is
    // used.
    if (lokal && it != z->lokale_seiten.end()) {
      EXPECT_EQ(it->second.href(), f.ziel);
    }
  }
  // The chosen system is loaded in the calling tab, which then belongs to it.
  g.system_vorladen("tab-1", "https://test.example", true);
  // The last row left no production address, but system_vorladen gets its address as an argument
  // and loads it all the same. The check that production is configured lies in the waehlen
  // command.
  EXPECT_EQ(adresse(), "https://test.example/");
  EXPECT_TRUE(huelle::ist_testsystem(*huelle, "tab-1"));
}

}  // namespace
