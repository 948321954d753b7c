// The setup procedure against the platform double, on a data folder of its own.
#include "main/einrichtung.hpp"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "fenster/fenster.hpp"
#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "testhilfe.hpp"

namespace quorva::main {
namespace {

using plattform::PlattformDouble;

// Each test, and each case in a loop, builds its own Start, so no folder, double or arguments
// carry over. basis must stay declared before ordner, because ordner is initialised from it. The
// constructor leaves ordner uncreated, so a test can begin without a folder, loosen its mode or
// put a file in its place. The lambda in angaben captures this, so a copied or moved Start would
// still read the old object.
struct Start {
  huelle::Testordner basis;
  std::filesystem::path ordner = basis.pfad() / "de.quorva.buero";
  PlattformDouble p;
  Startangaben angaben;

  Start() {
    angaben.umgebung = [this](const char* name) -> const char* {
      // Every other name reads as unset, which keeps the machine's own environment out of the
      // setup.
      if (std::string_view(name) == "XDG_DATA_HOME") return basis.pfad().c_str();
      return nullptr;
    };
    // Kept short because a test waits for this deadline to pass.
    angaben.startprotokoll_frist = std::chrono::milliseconds(20);
  }
  // Call before einrichten. The folder is created first because ofstream makes no directories, and
  // the temporary stream closes at the end of its statement, so the text is written by then.
  void einstellungen(const std::string& json) {
    std::filesystem::create_directories(ordner);
    std::ofstream(ordner / "einstellungen.json") << json;
  }
  std::string datei(const char* name) { return huelle::lesen(ordner / name); }
  // The first page is posted to the main thread: pumps until tab-1 names an address.
  std::string erste_adresse() {
    // At least 10 seconds in all (2000 rounds of 5 ms); each round runs the posted work before it
    // looks.
    for (int i = 0; i < 2000; ++i) {
      p.abarbeiten();
      if (const auto w = p.webview("tab-1"); w && w->adresse != "about:blank" && !w->adresse.empty()) return w->adresse;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // On timeout the last address is returned, so the caller's comparison fails and prints it.
    return p.webview("tab-1") ? p.webview("tab-1")->adresse : "";
  }
};

mode_t modus(const std::filesystem::path& pfad) {
  // Zeroed, so a failed stat yields mode 0 besides the recorded failure.
  struct stat st {};
  EXPECT_EQ(::stat(pfad.c_str(), &st), 0);
  // Drops the file type but keeps setuid, setgid and sticky, so a comparison with 0700 fails on
  // those bits too.
  return st.st_mode & 07777;
}

TEST(Einrichtung, DatenordnerWirdAngelegtOderAuf0700Verschaerft) {
  Start s;
  EXPECT_TRUE(datenordner_anlegen(s.ordner));
  EXPECT_EQ(modus(s.ordner), 0700u);
  ASSERT_EQ(::chmod(s.ordner.c_str(), 0755), 0);
  EXPECT_TRUE(datenordner_anlegen(s.ordner));
  EXPECT_EQ(modus(s.ordner), 0700u);
  // A file in the folder's place is an error, not a data folder.
  std::filesystem::remove(s.ordner);
  std::ofstream(s.ordner) << "x";
  EXPECT_FALSE(datenordner_anlegen(s.ordner));

  // XDG_DATA_HOME gets the relative value "relativ" here, which is passed over in favour of HOME
  // plus .local/share.
  EXPECT_EQ(datenordner_bestimmen([](const char* n) -> const char* {
              return std::string_view(n) == "HOME" ? "/home/anna" : "relativ";
            }).wert(),
            "/home/anna/.local/share/de.quorva.buero");
  EXPECT_FALSE(datenordner_bestimmen([](const char*) -> const char* { return nullptr; }));
}

TEST(Einrichtung, StartzeileUndEngine) {
  EXPECT_EQ(engine_text("2.50.6"), "WebKitGTK 2.50.6");
  EXPECT_EQ(engine_text(""), "WebKitGTK ?");
  EXPECT_EQ(startzeile("1.0.0", "WebKitGTK 2.50.6", "https://erp.example", std::nullopt),
            "Buero 1.0.0 WebKitGTK 2.50.6 https://erp.example");
  EXPECT_EQ(startzeile("1.0.0", "WebKitGTK 2.50.6", "https://erp.example", "https://test.example"),
            "Buero 1.0.0 WebKitGTK 2.50.6 https://erp.example test=https://test.example");
}

TEST(Einrichtung, MainOhneGespeichertenPlatzMaximiertMitStartzeileUndStartprotokoll) {
  Start s;
  s.einstellungen(R"({"server": "http://127.0.0.1:9"})");
  // The folder exists with a wider mode, so the later 0700 check shows that the setup tightens it
  // as well.
  ASSERT_EQ(::chmod(s.ordner.c_str(), 0755), 0);
  auto app = einrichten(s.p, s.angaben);
  ASSERT_TRUE(app) << app.fehler();
  EXPECT_EQ(modus(s.ordner), 0700u);
  const auto main = s.p.fenster("main");
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->sichtbar);
  EXPECT_TRUE(main->maximiert);
  EXPECT_EQ(s.erste_adresse(), "http://127.0.0.1:9/");
  EXPECT_EQ(app->huelle->engine, "WebKitGTK 2.50.6");
  ASSERT_TRUE(app->huelle->user_agent);
  // rfind with position 0 is a prefix test; the version after the slash stays open.
  EXPECT_EQ(app->huelle->user_agent->rfind(s.p.standard_user_agent() + " QuorvaSuiteDesktop/", 0), 0u);
  EXPECT_EQ(huelle::aktives_fenster(*app->huelle), "main");
  // The newline right after the address proves that no test= part follows when the settings name
  // only a server.
  EXPECT_NE(s.datei("protokoll.log").find(" start Buero " + app->huelle->version + " WebKitGTK 2.50.6 http://127.0.0.1:9\n"),
            std::string::npos)
      << s.datei("protokoll.log");
  // The page never comes in the double: the deadline writes the record.
  for (int i = 0; i < 500 && s.datei("startup.log").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(s.datei("startup.log").find("\"server\":\"http://127.0.0.1:9\""), std::string::npos) << s.datei("startup.log");
  EXPECT_TRUE(std::filesystem::exists(s.ordner / "installation.json"));
}

TEST(Einrichtung, GespeicherterUndAusserhalbLiegenderPlatz) {
  struct Fall {
    const char* fenster;
    plattform::Rechteck erwartet;
    bool maximiert;
  };
  const std::map<std::string, Fall> faelle{
      {"stored", {R"({"x": 100, "y": 80, "width": 1000, "height": 700})", {100, 80, 1000, 700}, false}},
      {"stored maximised", {R"({"x": 100, "y": 80, "width": 1000, "height": 700, "maximiert": true})",
                            {100, 80, 1000, 700}, true}},
      // Off every monitor: centred on the double's 1920 × 1080 work area.
      {"off-screen", {R"({"x": 5000, "y": 4000, "width": 1000, "height": 700})", {460, 190, 1000, 700}, false}},
  };
  for (const auto& [name, fall] : faelle) {
    Start s;
    // The case's JSON becomes the value of "fenster" beside the server.
    s.einstellungen(std::string(R"({"server": "http://127.0.0.1:9", "fenster": )") + fall.fenster + "}");
    auto app = einrichten(s.p, s.angaben);
    ASSERT_TRUE(app) << name;
    // normal is the restored rectangle, so the maximised case expects 100, 80 too. Off-screen, the
    // size is kept and centred: (1920 - 1000) / 2 = 460 and (1080 - 700) / 2 = 190.
    EXPECT_EQ(s.p.fenster_platzierung("main")->normal, fall.erwartet) << name;
    EXPECT_EQ(s.p.fenster("main")->maximiert, fall.maximiert) << name;
    EXPECT_TRUE(s.p.fenster("main")->sichtbar) << name;
  }
}

TEST(Einrichtung, OhneEinstellungenDieEingebauteAdresse) {
  Start s;
  auto app = einrichten(s.p, s.angaben);
  ASSERT_TRUE(app) << app.fehler();
  EXPECT_EQ(s.erste_adresse(), std::string(QUORVA_SERVER_STANDARD) + "/");
  EXPECT_NE(s.datei("protokoll.log").find(std::string(" ") + QUORVA_SERVER_STANDARD + " test=" + QUORVA_TESTSERVER_STANDARD + "\n"),
            std::string::npos)
      << s.datei("protokoll.log");
}

TEST(Einrichtung, SitzungsendeSetztDieMarkeUndBeendet) {
  Start s;
  auto app = einrichten(s.p, s.angaben);
  ASSERT_TRUE(app);
  // The flag is global to the process, so nothing run earlier in it may have set it.
  EXPECT_FALSE(fenster::sitzungsende.load());
  s.p.sitzungsende_ausloesen();
  EXPECT_TRUE(fenster::sitzungsende.load());
  const auto aufrufe = s.p.protokoll();
  EXPECT_NE(std::find(aufrufe.begin(), aufrufe.end(), "beenden"), aufrufe.end());
}

TEST(Einrichtung, FehlschlaegeBeendenDenStartMitIhremText) {
  {
    Start s;
    std::ofstream(s.ordner) << "kein Ordner";
    auto app = einrichten(s.p, s.angaben);
    ASSERT_FALSE(app);
    EXPECT_NE(app.fehler().find("kein Ordner"), std::string::npos) << app.fehler();
  }
  {
    Start s;
    // Must be armed before einrichten, which makes the call.
    s.p.fehlschlagen("fenster_zeigen");
    auto app = einrichten(s.p, s.angaben);
    EXPECT_FALSE(app);
  }
  {
    Start s;
    s.p.fehlschlagen("fenster_erstellen");
    auto app = einrichten(s.p, s.angaben);
    EXPECT_FALSE(app);
  }
}

}  // namespace
}  // namespace quorva::main
