// The real program under a window manager against a fake ERP page that asks before it is left
// and holds what the user typed: a page is left only when its user leaves it. Back on a tab's
// first page, by key, context menu or the page's own history.back(), does nothing; a history
// step forward into the shell's error page is refused; a page process killed at any moment of a
// pending close lets the close complete.

#include <signal.h>

#include "programmtest.hpp"

using probe::bildschirm;
using probe::lesen;
using probe::seitenprozesse;
using probe::warte_bis;
using probe::xdotool;

namespace {

// Asks before it is left; what is typed shows in the title. After the first input it holds
// 200 MB, so that its process is the program's largest. `WARTEN` ms of work in the leave
// handler hold the prompt back that long.
constexpr std::string_view EINGABESEITE = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>ERP Eingaben</title></head>
<body style="margin:0;height:100vh;background:#fff3e0;font:28px sans-serif">
<input id="t" style="display:block;margin:200px 40px 40px;width:600px;height:60px;font:28px sans-serif">
<button id="zurueck" onclick="history.back()" style="margin:0 40px;width:400px;height:80px;font:28px sans-serif">history.back()</button>
<script>
let speicher = null;
addEventListener('beforeunload', (e) => {
  const bis = Date.now() + /*WARTEN*/0;
  while (Date.now() < bis) {}
  e.preventDefault(); e.returnValue = 'x';
});
document.getElementById('t').addEventListener('input', (e) => {
  if (!speicher) { speicher = new Uint8Array(200 * 1024 * 1024); for (let i = 0; i < speicher.length; i += 4096) speicher[i] = 1; }
  document.title = 'ERP ' + e.target.value;
});
</script></body></html>
)html";

// A page that does not ask, with a link of its own server and a button that steps forward.
constexpr std::string_view VERLAUFSEITE = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>ERP Verlauf</title></head>
<body style="margin:0;height:100vh;background:#e3f2fd;font:28px sans-serif">
<a id="weiter" href="/weiter.html" style="display:block;margin:200px 40px 40px;font:40px sans-serif">weiter</a>
<button onclick="history.forward()" style="margin:0 40px;width:400px;height:80px;font:28px sans-serif">history.forward()</button>
</body></html>
)html";

constexpr const char* FENSTER = R"("fenster": {"x": 100, "y": 100, "width": 1000, "height": 700})";

class SeitenschutzTest : public probe::ProgrammTest {
 protected:
  void SetUp() override {
    ProgrammTest::SetUp();
    if (HasFatalFailure()) return;
    einstellungen(R"({"server": ")" + server->http() + R"(", )" + FENSTER + "}");
  }
  std::string log() { return lesen(ordner / "protokoll.log"); }
  std::size_t im_log(const std::string& text) {
    const auto l = log();
    std::size_t n = 0;
    for (auto i = l.find(text); i != std::string::npos; i = l.find(text, i + 1)) ++n;
    return n;
  }
  std::size_t seitenabrufe() {
    const auto text = server->anfragen();
    std::size_t n = 0;
    for (auto i = text.find(R"("pfad": "/", )"); i != std::string::npos; i = text.find(R"("pfad": "/", )", i + 1)) ++n;
    return n;
  }
  void seite(std::string_view html, int warten_ms = 0) {
    std::string text(html);
    if (const auto i = text.find("/*WARTEN*/0"); i != std::string::npos)
      text.replace(i, 11, std::to_string(warten_ms));
    server->datei_schreiben("index.html", text);
  }
  // Starts the program and waits for its window with the page of that title.
  std::string starten_bis(const std::string& titel) {
    starten();
    std::string id;
    EXPECT_TRUE(warte_bis([&] { return !(id = fenster_namens(titel)).empty(); }, 60)) << log();
    if (!id.empty()) g = geometrie(id);
    return id;
  }
  // A click into the page's field and the text typed: a real user's input.
  void tippen(const std::string& id, const std::string& text) {
    xdotool({{"windowactivate", "--sync", id},
             {"mousemove", std::to_string(g.x + 300), std::to_string(g.y + 250)},
             {"click", "1"},
             {"type", text}});
    EXPECT_TRUE(warte_bis([&] { return !fenster_namens("ERP " + text).empty(); }, 20)) << log();
  }
  void klicken(int x, int y) {
    xdotool({{"mousemove", std::to_string(g.x + x), std::to_string(g.y + y)}, {"click", "1"}});
  }
  int ende_abwarten(double sekunden) {
    int status = 0;
    if (!warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, sekunden)) return -1;
    kind = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  probe::Geometrie g;
};

TEST_F(SeitenschutzTest, ZurueckAufDerErstenSeiteTutNichts) {
  seite(EINGABESEITE);
  umgebung.push_back("LANGUAGE=de");
  const auto id = starten_bis("ERP Eingaben");
  ASSERT_FALSE(id.empty());
  tippen(id, "Entwurf");
  const auto abrufe = seitenabrufe();
  ASSERT_EQ(abrufe, 1u) << server->anfragen();
  const std::vector<std::pair<std::string, std::function<void()>>> wege{
      {"alt+Left", [&] { xdotool({{"windowactivate", "--sync", id}, {"key", "--clearmodifiers", "alt+Left"}}); }},
      {"Kontextmenü", [&] {
         xdotool({{"mousemove", std::to_string(g.x + 700), std::to_string(g.y + 500)}, {"click", "3"}});
         probe::pumpen(1);
         bildschirm("seitenschutz-kontextmenue.png");
         xdotool({{"key", "Down"}, {"key", "Return"}});
       }},
      {"history.back()", [&] { klicken(240, 340); }},
  };
  for (const auto& [name, weg] : wege) {
    SCOPED_TRACE(name);
    const auto gesperrt = im_log(" gesperrt about:\n");
    weg();
    EXPECT_TRUE(warte_bis([&] { return im_log(" gesperrt about:\n") == gesperrt + 1; }, 20)) << log();
    probe::pumpen(1.5);
    EXPECT_FALSE(fenster_namens("ERP Entwurf").empty()) << "the page with its input stays";
    EXPECT_EQ(seitenabrufe(), abrufe) << server->anfragen();
  }
  bildschirm("seitenschutz-zurueck.png");
  EXPECT_EQ(beenden(), 0);
}

TEST_F(SeitenschutzTest, VorwaertsZurFehlerseiteWirdAbgelehnt) {
  seite(VERLAUFSEITE);
  const auto id = starten_bis("ERP Verlauf");
  ASSERT_FALSE(id.empty());
  // The server is down: the link's page fails and the tab shows the shell's error page.
  server->datei_schreiben("aus", "");
  klicken(100, 225);
  ASSERT_TRUE(warte_bis([&] { return im_log(" ladefehler ") > 0 && fenster_namens("ERP Verlauf").empty(); }, 30))
      << log();
  server->datei_loeschen("aus");
  // Back to the ERP page, whose own history.forward() would bring the error page back.
  ASSERT_TRUE(probe::druecken_bis(id, "alt+Left", [&] { return !fenster_namens("ERP Verlauf").empty(); })) << log();
  const auto gesperrt = im_log(" gesperrt quorva:\n");
  klicken(240, 330);
  EXPECT_TRUE(warte_bis([&] { return im_log(" gesperrt quorva:\n") == gesperrt + 1; }, 20)) << log();
  probe::pumpen(1.5);
  EXPECT_FALSE(fenster_namens("ERP Verlauf").empty()) << "the ERP page stays";
  bildschirm("seitenschutz-vorwaerts.png");
  EXPECT_EQ(beenden(), 0);
}

// The page process killed at each moment of a pending close: before its prompt shows (the
// leave handler still works), while it shows, and as the close starts. The window's close (the
// last window: the quit) ends the program; a tab's close (Ctrl+W) closes the tab.
TEST_F(SeitenschutzTest, EinGetoeteterSeitenprozessHaeltDasSchliessenNichtAuf) {
  struct Fall {
    std::string name;
    int warten_ms;      // work in the leave handler before its prompt
    double toeten_nach; // seconds after the close request
    bool tab;           // Ctrl+W on the second of two tabs; else the window manager's close
  };
  const std::vector<Fall> faelle{
      {"vor der Abfrage", 4000, 1.0, false},
      {"während der Abfrage", 0, 2.0, false},
      {"mit dem Schliessen", 0, 0.0, false},
      {"Tab während der Abfrage", 0, 2.0, true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    std::filesystem::remove(ordner / "protokoll.log");
    seite(EINGABESEITE, f.warten_ms);
    const auto id = starten_bis("ERP Eingaben");
    ASSERT_FALSE(id.empty());
    if (f.tab) {
      ASSERT_TRUE(probe::druecken_bis(id, "ctrl+t", [&] { return seitenabrufe() >= 2; })) << log();
      probe::pumpen(2);
    }
    tippen(id, "Entwurf");
    const auto prozesse = seitenprozesse(kind);
    ASSERT_FALSE(prozesse.empty());
    if (f.tab) {
      xdotool({{"windowactivate", "--sync", id}, {"key", "--clearmodifiers", "ctrl+w"}});
    } else {
      probe::schliessen_anfragen(id);
    }
    if (f.toeten_nach > 0) probe::pumpen(f.toeten_nach);
    if (f.name == "während der Abfrage") bildschirm("seitenschutz-abfrage-vor-dem-tod.png");
    ::kill(prozesse.front(), SIGKILL);
    ASSERT_TRUE(warte_bis([&] { return im_log(" fehler Seitenprozess beendet ") == 1; }, 20)) << log();
    if (f.tab) {
      EXPECT_TRUE(warte_bis([&] { return !fenster_namens("ERP Eingaben").empty(); }, 20)) << log();
      EXPECT_TRUE(fenster_namens("ERP Entwurf").empty());
      EXPECT_EQ(::kill(kind, 0), 0);
      bildschirm("seitenschutz-tab-geschlossen.png");
      EXPECT_EQ(beenden(), 0);
    } else {
      EXPECT_EQ(ende_abwarten(30), 0) << log();
    }
    if (kind > 0) {
      ::kill(kind, SIGKILL);
      ::waitpid(kind, nullptr, 0);
      kind = -1;
    }
  }
}

}  // namespace
