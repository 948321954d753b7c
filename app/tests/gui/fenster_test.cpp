// Undecorated windows under the pointer, the second start and the fault report, driven from
// outside with xdotool.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "hilfen.hpp"
#include "konfiguration/kennung.hpp"
#include "sprache/tabelle.hpp"

extern char** environ;

using namespace quorva;
using namespace quorva::plattform;
using probe::ausfuehren;
using probe::warte_bis;

namespace {

std::string fokusname() {
  auto ausgabe = ausfuehren({"xdotool", "getwindowfocus", "getwindowname"});
  while (!ausgabe.empty() && ausgabe.back() == '\n') ausgabe.pop_back();
  return ausgabe;
}

// `umgebung`: NAME=value replaces the inherited variable, a bare NAME removes it.
pid_t starten(const std::vector<std::string>& argv, const std::vector<std::string>& umgebung) {
  const auto name = [](std::string_view v) { return v.substr(0, v.find('=')); };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::none_of(umgebung.begin(), umgebung.end(), [&](const std::string& u) { return name(u) == name(*e); }))
      env.emplace_back(*e);
  for (const auto& u : umgebung)
    if (u.find('=') != std::string::npos) env.push_back(u);
  std::vector<char*> a, u;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) u.push_back(const_cast<char*>(s.c_str()));
  u.push_back(nullptr);
  pid_t kind = 0;
  if (::posix_spawn(&kind, a[0], nullptr, nullptr, a.data(), u.data()) != 0) return -1;
  return kind;
}

std::optional<int> warte_auf(pid_t kind, double sekunden) {
  int status = 0;
  if (!warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, sekunden)) return std::nullopt;
  return status;
}

std::string lesen(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class FensterTest : public probe::Plattformtest {};

TEST_F(FensterTest, ZiehflaecheVerschiebtDasFenster) {
  fenster_mit_seite("main", "leiste-main", "quorva://lokal/probe/ziehen.html", {100, 100, 400, 300});
  probe::pumpen(0.3);
  ASSERT_EQ(p->fenster_platz("main"), (Rechteck{100, 100, 400, 300}));
  probe::xdotool({{"mousemove", "300", "120"}, {"mousedown", "1"}, {"mousemove", "350", "170"},
                  {"mousemove", "400", "220"}, {"mouseup", "1"}});
  const auto platz = p->fenster_platz("main");
  ASSERT_TRUE(platz);
  EXPECT_EQ(platz->x, 200);
  EXPECT_EQ(platz->y, 200);
  EXPECT_EQ(platz->breite, 400);
  // Outside the drag area the page gets the press and the window stays.
  probe::xdotool({{"mousemove", "350", "400"}, {"mousedown", "1"}, {"mousemove", "420", "450"}, {"mouseup", "1"}});
  EXPECT_EQ(p->fenster_platz("main")->x, 200);
}

TEST_F(FensterTest, RahmenAendertDieGroesse) {
  fenster_mit_seite("main", "leiste-main", "quorva://lokal/probe/ziehen.html", {100, 100, 400, 300});
  probe::pumpen(0.3);
  probe::xdotool({{"mousemove", "498", "398"}, {"mousedown", "1"}, {"mousemove", "530", "420"},
                  {"mousemove", "558", "438"}, {"mouseup", "1"}});
  auto platz = p->fenster_platz("main");
  ASSERT_TRUE(platz);
  EXPECT_EQ(platz->x, 100);
  EXPECT_EQ(platz->breite, 460);
  EXPECT_EQ(platz->hoehe, 340);
  // The left edge moves the window and keeps the right edge.
  probe::xdotool({{"mousemove", "101", "250"}, {"mousedown", "1"}, {"mousemove", "80", "250"},
                  {"mousemove", "61", "250"}, {"mouseup", "1"}});
  platz = p->fenster_platz("main");
  EXPECT_EQ(platz->x, 60);
  EXPECT_EQ(platz->breite, 500);
}

TEST_F(FensterTest, MonitoreUndZeiger) {
  fenster_mit_seite("main", "leiste-main", "quorva://lokal/probe/ziehen.html", {100, 100, 400, 300});
  const auto monitore = p->monitore();
  ASSERT_EQ(monitore.size(), 1u);
  EXPECT_EQ(monitore[0].flaeche, (Rechteck{0, 0, 1920, 1080}));
  ausfuehren({"xdotool", "mousemove", "150", "150"});
  ASSERT_TRUE(warte_bis([&] { return p->zeiger() == Punkt{150, 150}; }, 30));
  EXPECT_EQ(p->fenster_unter_zeiger(), "main");
  ausfuehren({"xdotool", "mousemove", "1000", "900"});
  ASSERT_TRUE(warte_bis([&] { return p->zeiger() == Punkt{1000, 900}; }, 30));
  EXPECT_EQ(p->fenster_unter_zeiger(), std::nullopt);
}

// Also without a runtime folder, or with one that does not exist: the guard then works in a
// private folder of its own.
TEST_F(FensterTest, ZweiterStartHoltDasFensterNachVorn) {
  const auto ordner = probe::neuer_ordner("zweitstart");
  const struct {
    const char* name;
    std::string laufzeit;  // the XDG_RUNTIME_DIR entry: NAME=value, or the bare name to unset it
  } faelle[] = {
      {"runtime folder", "XDG_RUNTIME_DIR=" + ordner.string()},
      {"missing runtime folder", "XDG_RUNTIME_DIR=" + (ordner / "fehlt").string()},
      {"no runtime folder", "XDG_RUNTIME_DIR"},
  };
  // The shell's window is known by its process (its title follows the page).
  const auto fokus_pid = [] {
    auto aus = ausfuehren({"xdotool", "getwindowfocus", "getwindowpid"});
    while (!aus.empty() && aus.back() == '\n') aus.pop_back();
    return aus;
  };
  int runde = 0;
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::vector<std::string> umgebung{f.laufzeit, "XDG_DATA_HOME=" + (ordner / "daten").string()};
    const pid_t erster = starten({HUELLE}, umgebung);
    ASSERT_GT(erster, 0);
    const bool sichtbar = warte_bis([&] {
      return !ausfuehren({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(erster)}).empty();
    }, 30);
    if (!sichtbar) ::kill(erster, SIGKILL);
    ASSERT_TRUE(sichtbar);

    // Another window takes the focus.
    const std::string andere = "andere-" + std::to_string(++runde);
    fenster_mit_seite(andere, "tab-" + std::to_string(runde), "quorva://lokal/probe/ziehen.html", {50, 50, 300, 200});
    p->fenster_nach_vorn(andere, "");
    ASSERT_TRUE(warte_bis([&] { return fokusname() == "Probe " + andere; }, 10)) << fokusname();

    const pid_t zweiter = starten({HUELLE, "--devtools", "eine datei.pdf"}, umgebung);
    const auto status = warte_auf(zweiter, 15);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(warte_bis([&] { return fokus_pid() == std::to_string(erster); }, 10)) << fokusname();

    ::kill(erster, SIGTERM);
    const bool beendet = warte_auf(erster, 10).has_value();
    if (!beendet) ::kill(erster, SIGKILL);
    EXPECT_TRUE(beendet);
    p->fenster_schliessen(andere);
  }
  std::filesystem::remove_all(ordner);
}

// Without random bytes for the invoke key the start reports its error and ends instead of
// spinning.
TEST_F(FensterTest, StartOhneZufallMeldetDenStartfehler) {
  const auto ordner = probe::neuer_ordner("ohne-zufall");
  const pid_t huelle = starten({HUELLE}, {"XDG_RUNTIME_DIR=" + ordner.string(),
                                          "XDG_DATA_HOME=" + (ordner / "daten").string(),
                                          std::string("LD_PRELOAD=") + ZUFALL_FEHLT});
  ASSERT_GT(huelle, 0);
  const std::string titel = sprache::text_holen("de", "app.name");
  std::string fenster;
  ASSERT_TRUE(warte_bis([&] {
    fenster = ausfuehren({"xdotool", "search", "--name", "^" + titel + "$"});
    return !fenster.empty();
  }, 20));
  fenster = fenster.substr(0, fenster.find('\n'));
  // The start-error box; the process waits for it.
  probe::pumpen(0.3);
  int status = 0;
  EXPECT_EQ(::waitpid(huelle, &status, WNOHANG), 0);
  ausfuehren({"xdotool", "windowfocus", "--sync", fenster});
  ausfuehren({"xdotool", "key", "Return"});
  const auto ende = warte_auf(huelle, 20);
  ASSERT_TRUE(ende);
  EXPECT_TRUE(WIFEXITED(*ende) && WEXITSTATUS(*ende) == 1) << *ende;
  std::filesystem::remove_all(ordner);
}

TEST_F(FensterTest, FehlerImArbeitsthreadZeigtDenBerichtUndEndet) {
  const auto ordner = probe::neuer_ordner("fehlerprobe");
  const pid_t probe_pid = starten({FEHLERPROBE, ordner.string(), "ausnahme"}, {});
  ASSERT_GT(probe_pid, 0);
  const std::string titel = sprache::text_holen("de", "app.name");
  std::string fenster;
  ASSERT_TRUE(warte_bis([&] {
    fenster = ausfuehren({"xdotool", "search", "--name", "^" + titel + "$"});
    return !fenster.empty();
  }, 20));
  fenster = fenster.substr(0, fenster.find('\n'));
  const std::string log = lesen(ordner / "protokoll.log");
  EXPECT_NE(log.find(" fehler abbruch.fehler terminate called after throwing an instance of 'std::runtime_error'   "
                     "what():  Fehler im Arbeitsthread zweite Zeile"),
            std::string::npos)
      << log;
  // The process waits for the box.
  probe::pumpen(0.3);
  int status = 0;
  EXPECT_EQ(::waitpid(probe_pid, &status, WNOHANG), 0);
  ausfuehren({"xdotool", "windowfocus", "--sync", fenster});
  ausfuehren({"xdotool", "key", "Return"});
  const auto ende = warte_auf(probe_pid, 20);
  ASSERT_TRUE(ende);
  // The previous handler ends the process as a failed program.
  EXPECT_TRUE(WIFSIGNALED(*ende) && WTERMSIG(*ende) == SIGABRT) << *ende;
  std::filesystem::remove_all(ordner);
}

// Without a display the report goes to standard error, wholly in the report's language whatever
// the locale: the signal by its name, never by the C library's localised description
// (strsignal(11) is "Speicherzugriffsfehler" under de_DE, "Erreur de segmentation" under fr_FR).
TEST_F(FensterTest, OhneAnzeigeGehtDerBerichtAufStandardfehler) {
  struct Fall {
    std::string sprache, locale;
  };
  for (const Fall& fall : {Fall{"de", "de_DE.utf8"}, Fall{"en", "de_DE.utf8"}, Fall{"zh", "fr_FR.utf8"}}) {
    SCOPED_TRACE(fall.sprache + " " + fall.locale);
    const auto ordner = probe::neuer_ordner("fehlerprobe");
    const std::string befehl = "env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=" + fall.locale + " " + FEHLERPROBE + " " +
                               ordner.string() + " speicher " + fall.sprache + " 2>&1; echo \"ende $?\"";
    const std::string ausgabe = ausfuehren({"sh", "-c", befehl});
    const std::string titel = sprache::text_holen(fall.sprache, "app.name");
    const std::string signal = sprache::text_holen(fall.sprache, "abbruch.signal_adresse",
                                                   {{"nummer", "11"}, {"name", "SIGSEGV"}, {"adresse", "0x0"}});
    const std::string kopf = sprache::text_holen(fall.sprache, "abbruch.fehler", {{"fehler", signal}});
    EXPECT_NE(ausgabe.find(titel + ": " + kopf + "\n"), std::string::npos) << ausgabe;
    EXPECT_NE(ausgabe.find(sprache::text_holen(fall.sprache, "abbruch.thread", {{"name", "fehler-probe"}})),
              std::string::npos)
        << ausgabe;
    // (The shell that ran it adds its own "Segmentation fault" after the report.)
    for (const char* fremd : {"Speicherzugriffsfehler", "Erreur de segmentation", "(nil)"})
      EXPECT_EQ(ausgabe.find(fremd), std::string::npos) << ausgabe;
    if (fall.sprache != "de") {
      EXPECT_EQ(ausgabe.find("Adresse"), std::string::npos) << ausgabe;
    }
    EXPECT_NE(ausgabe.find("ende 139"), std::string::npos) << ausgabe;  // 128 + SIGSEGV
    // The log keeps its own words.
    EXPECT_NE(lesen(ordner / "protokoll.log").find(" fehler abbruch.fehler Signal 11 (SIGSEGV) an Adresse 0x0 (Thread "),
              std::string::npos)
        << lesen(ordner / "protokoll.log");
    std::filesystem::remove_all(ordner);
  }
}

// The real shell started without a display says that the display is missing, in the user's
// language, instead of the start failure's advice to check the engine's installation.
TEST_F(FensterTest, StartOhneAnzeigeSagtDasInDerSpracheDesNutzers) {
  for (const std::string sprache : {"en", "zh", "de"}) {
    SCOPED_TRACE(sprache);
    const auto ordner = probe::neuer_ordner("ohne-anzeige");
    const std::string befehl = "env -u DISPLAY -u WAYLAND_DISPLAY LANGUAGE=" + sprache + " LC_ALL=de_DE.utf8" +
                               " XDG_RUNTIME_DIR=" + ordner.string() + " XDG_DATA_HOME=" + (ordner / "daten").string() +
                               " " + HUELLE + " 2>&1; echo \"ende $?\"";
    const std::string ausgabe = ausfuehren({"sh", "-c", befehl});
    EXPECT_NE(ausgabe.find(sprache::text_holen(sprache, "app.name") + ": " +
                           sprache::text_holen(sprache, "start.keine_anzeige") + "\n"),
              std::string::npos)
        << ausgabe;
    EXPECT_EQ(ausgabe.find("X11-Anzeige"), std::string::npos) << ausgabe;
    EXPECT_EQ(ausgabe.find("WebKitGTK"), std::string::npos) << ausgabe;
    EXPECT_NE(ausgabe.find("ende 1"), std::string::npos) << ausgabe;
    std::filesystem::remove_all(ordner);
  }
}

}  // namespace
