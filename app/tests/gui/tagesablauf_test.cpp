// One working day of the real program under Xvfb and openbox, from a data folder that does not
// exist yet. The first start goes to the built-in production address, which cannot be reached
// from here: the systems are set in the settings window from the notification item's menu (a
// StatusNotifierWatcher of the test's own), the production and test addresses of two fake ERP
// servers with the test system offered, and the program is quit from the tray. The next start
// offers the choice: production, its login form, a second tab and a second window, the printers
// assigned in the settings window opened by the ERP page's printer action (with a test print),
// an invoice and a label printed from the ERP page with the real print helper on the private
// CUPS scheduler, and the quit from the tray. Afterwards the printed sheets are read back with
// Ghostscript, the session was logged out with the cookie of the sign-in, and every file of the
// data folder is the user's alone and reads back as written. Windows are found with xdotool, the
// steps are typed.

#include <cstdio>
#include <optional>
#include <regex>

#include <nlohmann/json.hpp>

#include "blatt.hpp"
#include "programmtest.hpp"
#include "sni_waechter.hpp"
#include "sprache/tabelle.hpp"

using probe::ausfuehren;
using probe::bildschirm;
using probe::lesen;
using probe::warte_bis;
using probe::xdotool;

namespace {

// The program runs in English (LANGUAGE=en).
std::string text(std::string_view schluessel) { return quorva::sprache::text_holen("en", schluessel); }

// The ERP's login page: its script posts the form to the fake server's login route, which sets
// the session cookie, and then loads "/", now the overview.
constexpr std::string_view ANMELDUNG = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>ERP Anmeldung</title>
<style>input,button{display:block;box-sizing:border-box;width:600px;height:60px;margin:0 0 20px;font:24px sans-serif}</style></head>
<body style="margin:0;background:#e3f2fd;font:24px sans-serif"><div class="login-page">
<form class="login-card" method="post" action="/anmelden" style="position:absolute;left:100px;top:100px">
<input type="email" name="email" autocomplete="username">
<input type="password" name="password" autocomplete="current-password">
<button type="submit">Anmelden</button></form></div>
<script>
document.querySelector('form').addEventListener('submit', async (e) => {
  e.preventDefault();
  await fetch('/anmelden', {method: 'POST', body: new URLSearchParams(new FormData(e.target))});
  location.href = '/';
});
</script></body></html>
)";

// The overview once signed in: "e" opens the printer settings as the window-frame script's
// printer button does, "d" prints an invoice and a label and posts what the bridge answered.
constexpr std::string_view UEBERSICHT = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>ERP Übersicht</title></head>
<body style="margin:0;height:100vh;background:#e8f5e9;font:32px sans-serif"><h1 style="margin:120px 40px">ERP</h1>
<script>
let druckt = false;
addEventListener('keydown', async (e) => {
  if (e.key === 'e') window.open('quorva-fenster:drucker');
  if (e.key !== 'd' || druckt) return;
  druckt = true;
  const holen = async (p) => new Uint8Array(await (await fetch(p)).arrayBuffer());
  let text;
  try {
    const rechnung = await window.quorvaDruck.drucken({format: 'a4', dokument: 'rechnung', titel: 'Rechnung 7', pdf: await holen('/rechnung.pdf')});
    const etikett = await window.quorvaDruck.drucken({format: 'etikett', pdf: await holen('/etikett.pdf')});
    const status = await window.quorvaDruck.status();
    text = 'rechnung=' + rechnung.ok + ' etikett=' + etikett.ok + ' status-a4=' + status.formate.a4.drucker +
      ' status-etikett=' + status.formate.etikett.drucker;
  } catch (e) {
    text = 'fehler=' + (e && e.message || e);
  }
  await fetch('/ergebnis', {method: 'POST', body: text});
});
</script></body></html>
)";

class Tagesablauf : public probe::ProgrammTest {
 protected:
  void SetUp() override {
    ::setenv("LANGUAGE", "en", 1);
    ProgrammTest::SetUp();
    if (HasFatalFailure()) return;
    test = quorva::testhilfe::ErpServer::starten();
    ASSERT_TRUE(test);
    server->datei_schreiben("index.html", ANMELDUNG);
    server->datei_schreiben("index.html.angemeldet", UEBERSICHT);
    server->datei_schreiben("rechnung.pdf", probe::einseitiges_pdf(595, 842));
    server->datei_schreiben("etikett.pdf", probe::einseitiges_pdf(175.7, 82.2));
    test->datei_schreiben("index.html", R"(<!doctype html><meta charset="utf-8"><title>ERP Test</title><h1>Test</h1>)");
    const char* cups = std::getenv("CUPS_SERVER");
    ASSERT_NE(cups, nullptr) << "CUPS_SERVER must name the private scheduler's socket";
    ausgabe = std::filesystem::path(cups).parent_path() / "ausgabe";
  }

  std::string log() { return lesen(ordner / "protokoll.log"); }
  // The settings file as written; discarded (is_discarded()) while it is not there or not JSON.
  nlohmann::json einstellungen_json() { return nlohmann::json::parse(lesen(ordner / "einstellungen.json"), nullptr, false); }
  bool drucker_gespeichert() {
    const auto e = einstellungen_json();
    return !e.is_discarded() && e.value("/drucker/a4"_json_pointer, "") == "A4" &&
           e.value("/drucker/etikett"_json_pointer, "") == "Etikett";
  }
  std::string name_von(const std::string& id) {
    auto t = ausfuehren({"xdotool", "getwindowname", id});
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }
  // The program's visible windows of that exact name.
  std::vector<std::string> fenster(const std::string& name) {
    std::vector<std::string> ids;
    std::istringstream z(ausfuehren({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(kind), "."}));
    for (std::string id; std::getline(z, id);)
      if (!id.empty() && name_von(id) == name) ids.push_back(id);
    return ids;
  }
  bool main_heisst(const std::string& name, double sekunden = 40) {
    return warte_bis([&] { return name_von(main_id) == name; }, sekunden);
  }
  // Clicks into main's page at the offset from its top left corner.
  void klicken(int dx, int dy) {
    const auto g = geometrie(main_id);
    xdotool({{"windowactivate", "--sync", main_id}, {"mousemove", std::to_string(g.x + dx), std::to_string(g.y + dy)},
             {"click", "1"}});
  }
  // Requests of the production server for "/" that carried the session cookie.
  std::size_t angemeldete_aufrufe() {
    std::size_t n = 0;
    std::istringstream z(server->anfragen());
    for (std::string zeile; std::getline(z, zeile);)
      if (zeile.find(R"("pfad": "/",)") != std::string::npos && zeile.find("erp_session=") != std::string::npos) ++n;
    return n;
  }
  // The queue has spooled everything and its output file is there.
  bool gespoolt(const std::string& schlange) {
    return std::filesystem::exists(ausgabe / schlange) &&
           ausfuehren({"lpstat", "-o", schlange}).empty();
  }

  // The tray's quit entry; the exit status, -1 when the process did not end in time.
  int quit_vom_tray(probe::SniWaechter& waechter) {
    if (!waechter.klicken(text("tray.beenden"))) return -1;
    int status = 0;
    if (!warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, 40)) return -1;
    kind = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::unique_ptr<quorva::testhilfe::ErpServer> test;
  std::filesystem::path ausgabe;
  std::string main_id;
};

TEST_F(Tagesablauf, VomLeerenDatenordnerBisZumBeendenAusDemTray) {
  if (!probe::fenstermanager_laeuft()) GTEST_SKIP() << "kein Fenstermanager";
  ASSERT_FALSE(std::filesystem::exists(ordner));
  std::optional<probe::SniWaechter> waechter(std::in_place);
  ASSERT_TRUE(waechter->bereit());
  const std::size_t a4_vorher = probe::auftraege("A4"), etikett_vorher = probe::auftraege("Etikett");
  starten();

  // The first start: the built-in production address, which cannot be reached from here, gives
  // main the error page.
  ASSERT_TRUE(warte_bis([&] {
    const auto ids = fenster(text("fehler.seitentitel"));
    if (!ids.empty()) main_id = ids.front();
    return !main_id.empty();
  }, 60)) << log();
  ASSERT_TRUE(warte_bis([&] { return !waechter->eintraege().empty(); }, 30));
  probe::pumpen(1);
  bildschirm("tag-1-erster-start.png");

  // The systems through the tray's settings entry: the production field has the focus; both
  // addresses, the test system offered, saved from the test field. The page fills its fields
  // once it has read the settings, so the keys are repeated on a window that kept the old ones.
  const std::string einstellungen_titel = text("einstellungen.seitentitel");
  for (int versuch = 0; versuch < 3 && lesen(ordner / "einstellungen.json").find(test->http()) == std::string::npos;
       ++versuch) {
    std::string id;
    ASSERT_TRUE(waechter->klicken(text("tray.einstellungen")));
    ASSERT_TRUE(warte_bis([&] {
      const auto ids = fenster(einstellungen_titel);
      if (!ids.empty()) id = ids.front();
      return !id.empty();
    }, 30)) << log();
    probe::pumpen(2.0 + 3.0 * versuch);
    if (versuch == 0) bildschirm("tag-2-einstellungen-systeme.png");
    xdotool({{"windowactivate", "--sync", id}, {"key", "--clearmodifiers", "ctrl+a"},
             {"type", "--delay", "20", server->http()}, {"key", "Tab"}, {"key", "ctrl+a"},
             {"type", "--delay", "20", test->http()}, {"key", "Tab"}, {"key", "space"}, {"key", "shift+Tab"},
             {"key", "Return"}});
    if (warte_bis([&] { return lesen(ordner / "einstellungen.json").find(test->http()) != std::string::npos; }, 20))
      break;
    std::fprintf(stderr, "the systems were not saved on attempt %d: the settings window is opened again\n",
                 versuch + 1);
    if (!fenster(einstellungen_titel).empty())
      xdotool({{"windowactivate", "--sync", id}, {"key", "--clearmodifiers", "alt+F4"}});
    warte_bis([&] { return fenster(einstellungen_titel).empty(); }, 20);
  }
  ASSERT_NE(lesen(ordner / "einstellungen.json").find(test->http()), std::string::npos) << log();
  EXPECT_EQ(einstellungen_json().value("testAnbieten", false), true) << lesen(ordner / "einstellungen.json");
  EXPECT_NE(log().find(" server " + server->http() + "\n"), std::string::npos) << log();
  // The window closes; main's tab moves to the new production address.
  EXPECT_TRUE(warte_bis([&] { return fenster(einstellungen_titel).empty(); }, 20));
  EXPECT_TRUE(main_heisst("ERP Anmeldung")) << name_von(main_id);
  probe::pumpen(1);
  bildschirm("tag-3-anmeldeseite.png");
  ASSERT_EQ(quit_vom_tray(*waechter), 0);

  // The next start offers both systems: production has the focus.
  waechter.reset();
  waechter.emplace();
  ASSERT_TRUE(waechter->bereit());
  starten();
  main_id.clear();
  ASSERT_TRUE(warte_bis([&] {
    const auto ids = fenster(text("auswahl.seitentitel"));
    if (!ids.empty()) main_id = ids.front();
    return !main_id.empty();
  }, 60)) << log();
  ASSERT_TRUE(warte_bis([&] { return !waechter->eintraege().empty(); }, 30));
  probe::pumpen(1);
  bildschirm("tag-4-auswahl.png");
  ASSERT_TRUE(probe::druecken_bis(main_id, "Return", [&] { return name_von(main_id) == "ERP Anmeldung"; })) << log();
  EXPECT_TRUE(warte_bis([&] { return lesen(ordner / "startup.log").find(server->http()) != std::string::npos; }, 20))
      << lesen(ordner / "startup.log");

  // Sign in: the e-mail field, the password, Return.
  probe::pumpen(1);
  klicken(400, 130);
  xdotool({{"type", "--delay", "20", "anna@example.org"}, {"key", "Tab"}, {"type", "--delay", "20", "geheim"}});
  bildschirm("tag-5-anmeldung.png");
  xdotool({{"key", "Return"}});
  const bool angemeldet = main_heisst("ERP Übersicht");
  bildschirm("tag-5b-angemeldet.png");
  ASSERT_TRUE(angemeldet) << name_von(main_id) << "\n" << log();
  std::smatch treffer;
  const std::string anfragen = server->anfragen();
  ASSERT_TRUE(std::regex_search(anfragen, treffer, std::regex(R"re(\["Cookie", "erp_session=([0-9a-f]+)"\])re")));
  const std::string sitzung = treffer[1];
  const std::size_t nach_anmeldung = angemeldete_aufrufe();
  EXPECT_GE(nach_anmeldung, 1u);

  // A second tab (Ctrl+T) and a second window (Ctrl+N), both signed in.
  klicken(600, 500);
  xdotool({{"key", "--clearmodifiers", "ctrl+t"}});
  ASSERT_TRUE(warte_bis([&] { return angemeldete_aufrufe() > nach_anmeldung; }, 30)) << server->anfragen();
  ASSERT_TRUE(main_heisst("ERP Übersicht"));
  const std::size_t mit_zweitem_tab = angemeldete_aufrufe();
  probe::pumpen(1);
  xdotool({{"key", "--clearmodifiers", "ctrl+n"}});
  ASSERT_TRUE(warte_bis([&] { return angemeldete_aufrufe() > mit_zweitem_tab && fenster("ERP Übersicht").size() == 2; }, 30))
      << server->anfragen();
  probe::pumpen(1.5);
  bildschirm("tag-6-zweites-fenster.png");

  // The printer settings from main's page: the A4 select has the focus once the printers are
  // read (nothing outside the page shows when). The first queue (A4) and its test print; when
  // the keys came too early the window is closed and opened again.
  std::string einstellungen_id;
  for (int versuch = 0; versuch < 3 && log().find(" probedruck a4 ") == std::string::npos; ++versuch) {
    klicken(600, 500);
    xdotool({{"key", "e"}});
    einstellungen_id.clear();
    ASSERT_TRUE(warte_bis([&] {
      for (const auto& id : fenster(einstellungen_titel))
        if (id != main_id) einstellungen_id = id;
      return !einstellungen_id.empty();
    }, 30)) << log();
    probe::pumpen(2.0 + 3.0 * versuch);
    if (versuch == 0) bildschirm("tag-7-einstellungen-drucker.png");
    xdotool({{"windowactivate", "--sync", einstellungen_id}, {"key", "--clearmodifiers", "Down"}, {"key", "Tab"},
             {"key", "Return"}});
    if (warte_bis([&] { return log().find(" probedruck a4 ") != std::string::npos; }, 20)) break;
    std::fprintf(stderr, "no test print on attempt %d: the settings window is opened again\n", versuch + 1);
    if (!fenster(einstellungen_titel).empty())
      xdotool({{"windowactivate", "--sync", einstellungen_id}, {"key", "--clearmodifiers", "alt+F4"}});
    warte_bis([&] { return fenster(einstellungen_titel).empty(); }, 20);
  }
  ASSERT_NE(log().find(" probedruck a4 "), std::string::npos) << log();
  EXPECT_NE(log().find(" probedruck a4 ok\n"), std::string::npos) << log();
  EXPECT_TRUE(warte_bis([&] { return probe::auftraege("A4") == a4_vorher + 1 && gespoolt("A4"); }, 60));
  // The page takes the answer and gives the focus back to the test print button; the label
  // select two stops further, its queue found by typing; saved from the production field of
  // the systems section.
  probe::pumpen(1);
  xdotool({{"windowactivate", "--sync", einstellungen_id}, {"key", "--clearmodifiers", "Tab"}, {"key", "Tab"},
           {"key", "e"}});
  probe::pumpen(0.5);
  bildschirm("tag-8-drucker-gewaehlt.png");
  xdotool({{"windowactivate", "--sync", einstellungen_id}, {"key", "--clearmodifiers", "shift+Tab"},
           {"key", "shift+Tab"}, {"key", "shift+Tab"}, {"key", "shift+Tab"}, {"key", "Left"}, {"key", "Tab"}});
  ASSERT_TRUE(probe::druecken_bis(einstellungen_id, "Return", [&] {
    return drucker_gespeichert();
  })) << lesen(ordner / "einstellungen.json") << "\n" << log();
  EXPECT_TRUE(warte_bis([&] { return fenster(einstellungen_titel).empty(); }, 20)) << "a good save closes the window";

  // Print an invoice and a label from the second tab of main: each on its queue.
  std::error_code fehler;
  std::filesystem::remove(ausgabe / "A4", fehler);
  std::filesystem::remove(ausgabe / "Etikett", fehler);
  klicken(600, 500);
  xdotool({{"key", "d"}});
  ASSERT_TRUE(warte_bis([&] { return server->anfragen().find("\"/ergebnis\"") != std::string::npos; }, 90)) << log();
  EXPECT_NE(server->anfragen().find("rechnung=true etikett=true status-a4=A4 status-etikett=Etikett"), std::string::npos)
      << server->anfragen();
  EXPECT_TRUE(warte_bis([&] { return gespoolt("A4") && gespoolt("Etikett"); }, 60));
  EXPECT_EQ(probe::auftraege("A4"), a4_vorher + 2);
  EXPECT_EQ(probe::auftraege("Etikett"), etikett_vorher + 1);
  bildschirm("tag-9-gedruckt.png");
  // Read back: the invoice on an A4 sheet, the label on a 62 x 29 mm label, each with the
  // document's square at its lower left and nothing at its upper right.
  const auto rechnung = probe::blatt_lesen(ausgabe / "A4", basis / "rechnung.pgm");
  ASSERT_TRUE(rechnung);
  EXPECT_NEAR(rechnung->breite, 595, 2);
  EXPECT_NEAR(rechnung->hoehe, 842, 2);
  EXPECT_TRUE(rechnung->dunkel_in(15, 15, 45, 45));
  EXPECT_FALSE(rechnung->dunkel_in(300, 500, 590, 837));
  const auto etikett = probe::blatt_lesen(ausgabe / "Etikett", basis / "etikett.pgm");
  ASSERT_TRUE(etikett);
  EXPECT_NEAR(etikett->breite_mm(), 62.0, 0.5);
  EXPECT_NEAR(etikett->hoehe_mm(), 29.0, 0.5);
  EXPECT_TRUE(etikett->dunkel_in(15, 15, 45, 45));
  EXPECT_FALSE(etikett->dunkel_in(100, 55, 170, 80));
  const std::string protokoll = log();
  EXPECT_NE(protokoll.find(" druck a4 ok\n"), std::string::npos) << protokoll;
  EXPECT_NE(protokoll.find(" druck etikett ok\n"), std::string::npos) << protokoll;

  // Quit from the tray: the session is logged out with the sign-in's cookie, the process ends 0.
  EXPECT_EQ(quit_vom_tray(*waechter), 0);
  const std::string alle = server->anfragen();
  EXPECT_NE(alle.find(R"("methode": "POST", "pfad": "/api/auth/logout")"), std::string::npos) << alle;
  EXPECT_NE(alle.find(R"(["Cookie", "erp_session=)" + sitzung + R"("])"), std::string::npos) << alle;
  EXPECT_LE(probe::cookies_im_speicher(ordner, "erp_session"), 0);

  // After the day: every file in the data folder is 0600, every folder 0700, the shell's JSON
  // files parse, and they hold what the day wrote.
  std::size_t dateien = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ordner)) {
    if (e.is_directory()) {
      EXPECT_EQ(probe::modus(e.path()) & 0077, 0u) << e.path();
      continue;
    }
    if (!e.is_regular_file()) continue;
    ++dateien;
    EXPECT_EQ(probe::modus(e.path()), 0600u) << e.path();
    if (e.path().extension() == ".json") {
      int code = 0;
      ausfuehren({"/usr/bin/python3", "-c", "import json,sys; json.load(open(sys.argv[1], encoding='utf-8'))",
                  e.path().string()},
                 &code);
      EXPECT_EQ(code, 0) << e.path() << ": " << lesen(e.path());
    }
  }
  EXPECT_GT(dateien, 5u);
  const auto einstellungen = einstellungen_json();
  ASSERT_FALSE(einstellungen.is_discarded());
  EXPECT_EQ(einstellungen.value("server", ""), server->http()) << einstellungen;
  EXPECT_EQ(einstellungen.value("testserver", ""), test->http()) << einstellungen;
  EXPECT_EQ(einstellungen.value("testAnbieten", false), true) << einstellungen;
  EXPECT_TRUE(drucker_gespeichert()) << einstellungen;
  EXPECT_NE(lesen(ordner / "anmeldung.json").find("anna@example.org"), std::string::npos) << lesen(ordner / "anmeldung.json");
  EXPECT_NE(lesen(ordner / "installation.json").find("\"kennung\""), std::string::npos);
  EXPECT_NE(lesen(ordner / "startup.log").find(server->http()), std::string::npos);
  const std::string ende = log();
  EXPECT_NE(ende.find(" start Buero "), std::string::npos) << ende;
  EXPECT_NE(ende.find(" abmelden " + server->http() + " ok\n"), std::string::npos) << ende;
}

}  // namespace
