// Updates end to end with the real program: a shell built with the test key, copied into a test
// install tree (with the file "uninstall", the print helper and the web-process extension), the
// fake ERP server publishing manifests under /desktop/buero-linux/ signed at test time with the
// test key's private half, and a stand-in for pkexec on the PATH that records its arguments, its
// parent and its session and then waits until the test lets it finish. Checks are started from
// the notification item's "Updates" entry, as a user does; install now is pressed on the settings
// page with the keyboard (under a window manager).
//
// Built a second time with PAKET_DEB naming the Debian package of this build: the shell unpacked
// from it into a temporary root starts, finds its print helper and counts as installed.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

namespace {
// The shell the fixture starts: the copy in the test's install tree.
std::string programm_pfad;
}  // namespace
#define HUELLE programm_pfad.c_str()

#include <nlohmann/json.hpp>

#include "main/pruefstand.hpp"
#include "programmtest.hpp"
#include "sni_waechter.hpp"
#include "sprache/tabelle.hpp"
#include "update/manifest.hpp"

using probe::lesen;
using probe::warte_bis;
using probe::xdotool;

namespace {

namespace fs = std::filesystem;
using namespace quorva;

constexpr std::string_view PFAD = "desktop/" QUORVA_VARIANTE "/";
constexpr std::string_view NEU = "1.0.1";
// How long the close protocol remembers a stay in the end-to-end shell (a minute in the
// program), and how long after a stay the tests take a later close to come past that memory. It
// is also the time the test has to answer the page's prompt: once it is over, the install is
// called off with the prompt still open (with five seconds, a loaded machine was too slow for it).
constexpr int GEBLIEBEN_MS = 30000;
constexpr double NACH_DEM_BLEIBEN_S = GEBLIEBEN_MS / 1000.0 + 5;

// The first page; with `BLEIBEN` in place of its marker it asks before it is left.
constexpr std::string_view SEITE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>ERP Anmeldung</title></head>
<body style="margin:0;background:#e3f2fd;font:32px sans-serif;height:100vh">
<h1 style="margin:40px">Fake ERP</h1>
<script>
/*BLEIBEN*/
setTimeout(() => { document.title = 'ERP Übersicht'; }, 800);
</script>
</body></html>
)";

// The stand-in for pkexec: writes what it was asked (arguments, own pid, parent, session) into
// aufruf-<pid>, then waits until the file "weiter" exists and ends with 0, as a finished install.
constexpr std::string_view PKEXEC = R"SH(#!/bin/sh
d="$(dirname "$0")"
{
  echo "argumente $*"
  echo "pid $$"
  echo "eltern $PPID"
  echo "sitzung $(ps -o sid= -p $$ | tr -d ' ')"
} > "$d/aufruf.neu.$$"
mv "$d/aufruf.neu.$$" "$d/aufruf-$$"
while [ ! -e "$d/weiter" ]; do sleep 0.05; done
exit 0
)SH";

// The language the program is started in (LANGUAGE), for the texts the test looks for.
std::string testsprache = "en";
std::string text(std::string_view schluessel) { return sprache::text_holen(testsprache, schluessel); }

#ifndef PAKET_DEB
std::string inhalt(std::string_view version) { return "Paket " + std::string(version) + std::string(8192, 'p'); }

// openssl's answer; fails the test when it does not run.
std::string openssl(const std::vector<std::string>& argumente) {
  std::vector<std::string> argv{"openssl"};
  argv.insert(argv.end(), argumente.begin(), argumente.end());
  int code = -1;
  const std::string aus = probe::ausfuehren(argv, &code);
  EXPECT_EQ(code, 0) << argumente.front();
  return aus;
}
#endif

bool lebt(pid_t pid) {
  if (pid <= 0) return false;
  const std::string stat = lesen("/proc/" + std::to_string(pid) + "/stat");
  const auto zu = stat.rfind(')');
  return zu != std::string::npos && zu + 2 < stat.size() && stat[zu + 2] != 'Z';
}

// What the stand-in wrote: its lines as name and value.
using Aufruf = std::map<std::string, std::string>;

class UpdateE2e : public probe::ProgrammTest {
 protected:
  void SetUp() override {
    ::setenv("LANGUAGE", "en", 1);
    ProgrammTest::SetUp();
    if (HasFatalFailure()) return;
    server->datei_schreiben("index.html", SEITE);
    einstellungen(R"({"server": ")" + server->http() + R"("})");
    bin = basis / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "pkexec") << PKEXEC;
    fs::permissions(bin / "pkexec", fs::perms::owner_all);
    umgebung.push_back("PATH=" + bin.string() + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    umgebung.push_back(std::string(main::PRUEFSTAND_ZULETZT_MS) + "=" + std::to_string(GEBLIEBEN_MS));
  }
  void TearDown() override {
    std::ofstream(bin / "weiter") << "";
    for (pid_t pid : fremde) {
      if (lebt(pid)) ::kill(pid, SIGTERM);
      warte_bis([&] { return !lebt(pid); }, 10);
    }
    ProgrammTest::TearDown();
  }

#ifndef PAKET_DEB
  // The test install tree: the end-to-end shell with the print helper and the extension of this
  // build beside it, and the file "uninstall" when it is to count as installed.
  void baum(bool installiert) {
    const fs::path p = basis / "programm";
    fs::create_directories(p / "druck");
    fs::create_directories(p / "erweiterung");
    fs::copy_file(E2E_HUELLE, p / "quorva-huelle");
    fs::copy_file(DRUCKHELFER, p / "druck" / "quorva-druck");
    fs::copy_file(PDFIUM_DATEI, p / "druck" / "libpdfium.so");
    fs::copy_file(ERWEITERUNG, p / "erweiterung" / fs::path(ERWEITERUNG).filename());
    if (installiert) std::ofstream(p / "uninstall") << "";
    programm_pfad = (p / "quorva-huelle").string();
  }

  // Publishes a manifest with its signature (by the test key unless `schluessel` names another
  // private key) and the installer; `geliefert` replaces the installer's bytes on the server.
  void veroeffentlichen(std::string_view version, std::string_view variante = QUORVA_VARIANTE,
                        const fs::path& schluessel = fs::path(TESTSCHLUESSEL_ORDNER) / "update-test-privat.pem",
                        std::optional<std::string> geliefert = std::nullopt) {
    const std::string name = update::installer_name(QUORVA_VARIANTE, version);
    const std::string bytes = inhalt(version);
    std::ofstream(basis / "installer", std::ios::binary) << bytes;
    const std::string digest = openssl({"dgst", "-sha256", "-r", (basis / "installer").string()}).substr(0, 64);
    const std::string manifest = nlohmann::json{{"format", 1},
                                                {"variante", variante},
                                                {"version", version},
                                                {"datei", name},
                                                {"groesse", bytes.size()},
                                                {"sha256", digest}}
                                     .dump();
    server->datei_schreiben(std::string(PFAD) + "aktuell.json", manifest);
    std::ofstream(basis / "manifest", std::ios::binary) << manifest;
    openssl({"pkeyutl", "-sign", "-rawin", "-inkey", schluessel.string(), "-in", (basis / "manifest").string(),
             "-out", (basis / "signatur").string()});
    server->datei_schreiben(std::string(PFAD) + "aktuell.json.sig",
                            openssl({"base64", "-A", "-in", (basis / "signatur").string()}) + "\n");
    server->datei_schreiben(std::string(PFAD) + name, geliefert ? *geliefert : bytes);
  }

  // The shell with an update to offer, started on a page that asks before it is left, clicked (only
  // after a real click may it ask). With `feld` the page holds a field whose text shows in its
  // title ("ERP " and the text), which holds as long as that document stands.
  void fragende_seite_starten(bool feld = false) {
    baum(true);
    veroeffentlichen(NEU);
    std::string seite(SEITE);
    std::string skript = "window.addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'x'; });";
    if (feld)
      skript += R"(
document.body.insertAdjacentHTML('beforeend', '<input id="t" style="position:absolute;left:40px;top:250px;width:600px;height:120px;font:32px sans-serif">');
document.getElementById('t').addEventListener('input', (e) => { document.title = 'ERP ' + e.target.value; });)";
    seite.replace(seite.find("/*BLEIBEN*/"), 11, skript);
    server->datei_schreiben("index.html", seite);
    starten_bis_zur_seite();
    if (HasFatalFailure()) return;
    const auto h = geometrie(haupt);
    xdotool({{"mousemove", std::to_string(h.x + 60), std::to_string(h.y + h.hoehe - 60)}, {"click", "1"}});
  }

#endif

  std::string log() { return lesen(ordner / "protokoll.log"); }
  bool im_log(const std::string& zeile) { return log().find(" update " + zeile + "\n") != std::string::npos; }
  static std::size_t vorkommen(const std::string& text, const std::string& teil) {
    std::size_t n = 0;
    for (auto i = text.find(teil); i != std::string::npos; i = text.find(teil, i + 1)) ++n;
    return n;
  }

  // Starts the shell and waits for its page and its notification item.
  void starten_bis_zur_seite() {
    starten();
    ASSERT_TRUE(warte_bis([&] { return !(haupt = fenster_namens("ERP Übersicht")).empty(); }, 40))
        << "log: " << log() << "\nboxes: " << probe::offene_meldungen() << "this test: " << basis;
    ASSERT_TRUE(warte_bis([&] { return !waechter.eintraege().empty(); }, 20));
  }
  // The notification item's "Updates": the settings window at its updates, and a check.
  void updates_klicken() { ASSERT_TRUE(waechter.klicken(text("tray.updates"))); }

  // The shell's visible windows (its process, whatever their titles).
  std::vector<std::string> sichtbar(pid_t pid) {
    std::vector<std::string> ids;
    std::istringstream zeilen(probe::ausfuehren({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}));
    for (std::string id; std::getline(zeilen, id);)
      if (!id.empty()) ids.push_back(id);
    return ids;
  }
  std::string einstellungsfenster() {
    for (const auto& id : sichtbar(kind))
      if (geometrie(id).breite == 560) return id;
    return "";
  }
  int ende_abwarten(double sekunden) {
    int status = 0;
    if (!warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, sekunden)) return -1;
    kind = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Install now on the settings page: to the updates tab (End in the tab list), its second button.
  // The keys are sent again while `begonnen` does not hold (a key that came while the page was
  // busy is lost; one that lands elsewhere only shows a section or saves the unchanged settings).
  bool jetzt_installieren(const std::function<bool()>& begonnen) {
    for (int i = 0; i < 6; ++i) {
      const auto fenster = einstellungsfenster();
      if (fenster.empty()) {
        updates_klicken();
        warte_bis([&] { return !einstellungsfenster().empty(); }, 10);
        probe::pumpen(1.5);
        continue;
      }
      xdotool({{"windowactivate", "--sync", fenster}, {"key", "--clearmodifiers", "shift+Tab"}, {"key", "End"},
               {"key", "Tab"}, {"key", "Tab"}, {"key", "Return"}});
      if (warte_bis(begonnen, 6)) return true;
    }
    return false;
  }
  bool einstellungen_zu() { return einstellungsfenster().empty(); }
  // The notification item's "Updates": the update is downloaded and the settings window shows it.
  void bereites_update_zeigen() {
    updates_klicken();
    ASSERT_TRUE(warte_bis([&] { return im_log("geladen " + std::string(NEU)); }, 40)) << log();
    ASSERT_TRUE(warte_bis([&] { return !einstellungsfenster().empty(); }, 20));
    probe::pumpen(1.5);
  }
  // Install now on a page that asks: its prompt takes the keyboard from the settings window (or
  // the window goes). The settings window's id.
  std::string installieren_bis_zur_abfrage() {
    const auto einstellung = einstellungsfenster();
    jetzt_installieren([&] {
      return einstellungen_zu() || probe::ausfuehren({"xdotool", "getactivewindow"}) != einstellung + "\n";
    });
    return einstellung;
  }
  // A picture once the settings window has the focus (the page then reads the status again).
  void bild_mit_einstellungen(const std::string& name) {
    const auto fenster = einstellungsfenster();
    if (!fenster.empty()) xdotool({{"windowactivate", "--sync", fenster}});
    probe::pumpen(3);
    probe::bildschirm(name);
  }

  // The stand-in's records so far.
  std::vector<Aufruf> aufrufe() {
    std::vector<Aufruf> alle;
    for (const auto& e : fs::directory_iterator(bin)) {
      if (!e.path().filename().string().starts_with("aufruf-")) continue;
      Aufruf a;
      std::istringstream zeilen(lesen(e.path()));
      for (std::string zeile; std::getline(zeilen, zeile);) {
        const auto leer = zeile.find(' ');
        a[zeile.substr(0, leer)] = leer == std::string::npos ? "" : zeile.substr(leer + 1);
      }
      alle.push_back(a);
    }
    return alle;
  }
  std::string erwartete_argumente(std::string_view version) {
    return "apt-get install --yes " + (ordner / "update" / update::installer_name(QUORVA_VARIANTE, version)).string();
  }

  probe::SniWaechter waechter;
  fs::path bin;
  std::string haupt;
  std::vector<pid_t> fremde;  // processes the test did not start itself: ended at its end
};

#ifndef PAKET_DEB
TEST_F(UpdateE2e, PruefenLaedtUndJetztInstallierenBeendetUndStartetNeu) {
  ASSERT_TRUE(waechter.bereit());
  baum(true);
  veroeffentlichen(NEU);
  starten_bis_zur_seite();
  if (HasFatalFailure()) return;

  // The check downloads and verifies; the download folder keeps the three files.
  updates_klicken();
  ASSERT_TRUE(warte_bis([&] { return im_log("geladen " + std::string(NEU)); }, 40)) << log();
  EXPECT_TRUE(im_log("neu " + std::string(NEU))) << log();
  const std::string installer = update::installer_name(QUORVA_VARIANTE, NEU);
  EXPECT_EQ(lesen(ordner / "update" / installer), inhalt(NEU));
  EXPECT_TRUE(fs::exists(ordner / "update" / "aktuell.json"));
  EXPECT_TRUE(fs::exists(ordner / "update" / "aktuell.json.sig"));
  EXPECT_FALSE(fs::exists(ordner / "update" / (installer + ".teil")));
  for (const auto& pfad : {"/" + std::string(PFAD) + "aktuell.json\"", "/" + std::string(PFAD) + "aktuell.json.sig\"",
                           "/" + std::string(PFAD) + installer + "\""})
    EXPECT_NE(server->anfragen().find(pfad), std::string::npos) << pfad;
  // The settings page shows it ready; the page's frame carries the update pill.
  ASSERT_TRUE(warte_bis([&] { return !einstellungsfenster().empty(); }, 20));
  bild_mit_einstellungen("update-bereit.png");
  // A second tab brings the tab bar, which carries the update button.
  xdotool({{"windowactivate", "--sync", haupt}, {"key", "--clearmodifiers", "ctrl+t"}});
  probe::pumpen(4);
  probe::bildschirm("update-leiste.png");

  // Install now: the windows close through the close coordination, the shell ends with 0 and
  // has started the stand-in, which lives on in a session of its own.
  ASSERT_TRUE(jetzt_installieren([&] { return einstellungen_zu(); }));
  const pid_t shell = kind;
  const pid_t shell_sitzung = ::getsid(shell);
  EXPECT_TRUE(warte_bis([&] { return sichtbar(shell).empty(); }, 30));
  EXPECT_EQ(ende_abwarten(30), 0) << log();
  EXPECT_TRUE(im_log("installiert " + std::string(NEU) + " neustart")) << log();
  ASSERT_TRUE(warte_bis([&] { return aufrufe().size() == 1; }, 10));
  const Aufruf a = aufrufe().front();
  EXPECT_EQ(a.at("argumente"), erwartete_argumente(NEU));
  const pid_t stand_in = std::stoi(a.at("pid"));
  const pid_t eltern = std::stoi(a.at("eltern"));
  fremde = {stand_in, eltern};
  EXPECT_NE(eltern, shell);
  EXPECT_NE(std::stoi(a.at("sitzung")), shell_sitzung);
  EXPECT_NE(std::stoi(a.at("sitzung")), ::getsid(0));
  EXPECT_TRUE(lebt(stand_in)) << "the install outlives the shell";

  // Once the install has finished, the waiting step (the stand-in's parent) becomes the shell.
  std::ofstream(bin / "weiter") << "";
  ASSERT_TRUE(warte_bis([&] { return !lebt(stand_in); }, 10));
  std::string neu;
  ASSERT_TRUE(warte_bis([&] { return !(neu = fenster_namens("ERP Übersicht")).empty(); }, 40)) << log();
  EXPECT_EQ(probe::ausfuehren({"xdotool", "getwindowpid", neu}), std::to_string(eltern) + "\n");
  EXPECT_EQ(lesen("/proc/" + std::to_string(eltern) + "/cmdline"), programm_pfad + std::string(1, '\0'));
}

TEST_F(UpdateE2e, EineBleibendeSeiteBrichtAbEinSpaeteresBeendenInstalliertOhneNeustart) {
  ASSERT_TRUE(waechter.bereit());
  fragende_seite_starten();
  if (HasFatalFailure()) return;
  const auto h = geometrie(haupt);
  bereites_update_zeigen();
  if (HasFatalFailure()) return;

  // Install now: the page asks, the user stays; the quit does not begin and, once the close
  // protocol no longer remembers the stay (GEBLIEBEN_MS here, a minute in the program), the
  // request is called off. The shell runs on with the update still ready.
  const auto einstellung = installieren_bis_zur_abfrage();
  probe::pumpen(2);
  probe::bildschirm("update-bleiben-abfrage.png");
  // The prompt is drawn in the ERP window, which now lies above the settings window; that stays
  // open, and shows the outcome once the prompt is answered.
  EXPECT_FALSE(einstellungen_zu());
  EXPECT_GE(stapelplatz(einstellung), 0);
  EXPECT_GT(stapelplatz(haupt), stapelplatz(einstellung)) << probe::ausfuehren({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
  // The engine's prompt in the middle of the page: its "stay" button.
  const auto bleiben = [&] {
    xdotool({{"mousemove", std::to_string(h.x + h.breite / 2 - 90), std::to_string(h.y + h.hoehe / 2 + 57)},
             {"click", "1"}});
  };
  bleiben();
  const auto geblieben = std::chrono::steady_clock::now();
  ASSERT_TRUE(warte_bis([&] { return im_log("beenden abgelehnt"); }, 150)) << log();
  EXPECT_TRUE(lebt(kind));
  EXPECT_FALSE(sichtbar(kind).empty());
  EXPECT_TRUE(aufrufe().empty());

  // However long after the stay (here past the time the close protocol remembers a stay for),
  // every close asks the page again: the page is still there after each one until it is left.
  probe::pumpen(std::max(0.0, NACH_DEM_BLEIBEN_S - std::chrono::duration<double>(std::chrono::steady_clock::now() - geblieben).count()));
  const auto fragt = [&](const std::string& bild) {
    probe::pumpen(3);
    probe::bildschirm(bild);
    return lebt(kind) && !fenster_namens("ERP Übersicht").empty();
  };
  probe::schliessen_anfragen(haupt);
  ASSERT_TRUE(fragt("update-bleiben-spaeter-fenster.png")) << log();
  bleiben();
  probe::pumpen(2);
  // An ordinary quit from the notification item asks too; left, it installs without the restart.
  ASSERT_TRUE(waechter.klicken(text("tray.beenden")));
  ASSERT_TRUE(fragt("update-bleiben-spaeter-beenden.png")) << log();
  xdotool({{"mousemove", std::to_string(h.x + h.breite / 2 + 88), std::to_string(h.y + h.hoehe / 2 + 57)},
           {"click", "1"}});
  const int code = ende_abwarten(30);
  EXPECT_EQ(code, 0) << log();
  EXPECT_TRUE(im_log("installiert " + std::string(NEU))) << log();
  ASSERT_TRUE(warte_bis([&] { return aufrufe().size() == 1; }, 10));
  const Aufruf a = aufrufe().front();
  EXPECT_EQ(a.at("argumente"), erwartete_argumente(NEU));
  const pid_t stand_in = std::stoi(a.at("pid"));
  fremde = {stand_in};
  EXPECT_TRUE(lebt(stand_in));
  std::ofstream(bin / "weiter") << "";
  ASSERT_TRUE(warte_bis([&] { return !lebt(stand_in); }, 10));
  // No shell comes back: nothing waited for the install.
  probe::pumpen(3);
  EXPECT_TRUE(fenster_namens("ERP Übersicht").empty());
}

// Install now again after a stay, past the time the close protocol remembers a stay for: the
// page asks again, and once the user stays again, the page is still there with what was typed;
// nothing was closed and nothing installed.
TEST_F(UpdateE2e, JetztInstallierenLangeNachDemBleibenFragtDieSeiteWieder) {
  ASSERT_TRUE(waechter.bereit());
  fragende_seite_starten(true);
  if (HasFatalFailure()) return;
  const auto h = geometrie(haupt);
  xdotool({{"mousemove", std::to_string(h.x + 300), std::to_string(h.y + 360)}, {"click", "1"}, {"type", "Entwurf"}});
  ASSERT_TRUE(warte_bis([&] { return fenster_namens("ERP Entwurf") == haupt; }, 20)) << log();
  const auto seitenabrufe = [&] { return vorkommen(server->anfragen(), R"("pfad": "/", )"); };
  const auto abrufe = seitenabrufe();
  bereites_update_zeigen();
  if (HasFatalFailure()) return;

  const auto abgelehnt = [&] { return vorkommen(log(), " update beenden abgelehnt\n"); };
  // Install now; the page asks (its window comes in front with the keyboard) and nothing is
  // closed; the user stays (the prompt's Escape) and the request is called off. Install now has
  // begun once the ERP window lies above the settings window, which stays open, or once the shell
  // has ended: after a stay the keys start from the focus the page kept and may reach "Speichern",
  // which closes the settings window without installing (it is then opened again).
  const auto fragt_und_bleibt = [&](const std::string& bild) {
    const auto vorher = abgelehnt();
    jetzt_installieren([&] {
      const auto einstellung = einstellungsfenster();
      return !lebt(kind) || (!einstellung.empty() && stapelplatz(haupt) > stapelplatz(einstellung));
    });
    EXPECT_TRUE(warte_bis([&] { return probe::ausfuehren({"xdotool", "getactivewindow"}) == haupt + "\n"; }, 10))
        << log();
    probe::pumpen(2);
    probe::bildschirm(bild);
    EXPECT_TRUE(lebt(kind));
    EXPECT_EQ(fenster_namens("ERP Entwurf"), haupt) << log();
    EXPECT_FALSE(einstellungen_zu());
    EXPECT_TRUE(aufrufe().empty());
    xdotool({{"key", "--clearmodifiers", "Escape"}});
    const auto geblieben = std::chrono::steady_clock::now();
    EXPECT_TRUE(warte_bis([&] { return abgelehnt() == vorher + 1; }, 150)) << log();
    return geblieben;
  };
  const auto geblieben = fragt_und_bleibt("update-jetzt-abfrage.png");
  probe::pumpen(std::max(0.0, NACH_DEM_BLEIBEN_S - std::chrono::duration<double>(std::chrono::steady_clock::now() - geblieben).count()));
  fragt_und_bleibt("update-jetzt-spaeter-abfrage.png");
  bild_mit_einstellungen("update-jetzt-spaeter-geblieben.png");
  EXPECT_TRUE(lebt(kind));
  EXPECT_EQ(fenster_namens("ERP Entwurf"), haupt) << "the page with its input stays";
  EXPECT_EQ(seitenabrufe(), abrufe) << server->anfragen();
  EXPECT_TRUE(aufrufe().empty());
}

// In German, with the information box open as well as the settings window: the window whose page
// asks at install now is in front of both, and once the user stays, both are above it again.
TEST_F(UpdateE2e, DieAbfrageBeimJetztInstallierenLiegtVorInfoboxUndEinstellungenUndDanachDieseWiederOben) {
  ASSERT_TRUE(waechter.bereit());
  testsprache = "de";
  umgebung.push_back("LANGUAGE=de");
  umgebung.push_back("LANG=de_DE.UTF-8");
  fragende_seite_starten();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waechter.klicken(text("tray.ueber")));
  std::string ueber;
  ASSERT_TRUE(warte_bis([&] { return !(ueber = fenster_namens(text("ueber.titel"))).empty(); }, 20));
  bereites_update_zeigen();
  if (HasFatalFailure()) return;

  // Install now: the page asks.
  const auto einstellung = installieren_bis_zur_abfrage();
  // The prompt is drawn in the ERP window, which now lies above the settings window and the
  // information box; both stay open, and the settings window shows the outcome once the prompt
  // is answered.
  EXPECT_TRUE(warte_bis([&] { return stapelplatz(haupt) > std::max(stapelplatz(einstellung), stapelplatz(ueber)); }, 10))
      << stapel();
  probe::pumpen(2);
  probe::bildschirm("update-abfrage-vor-infobox.png");
  EXPECT_FALSE(einstellungen_zu());
  EXPECT_GE(stapelplatz(einstellung), 0);
  EXPECT_GE(stapelplatz(ueber), 0);
  EXPECT_GT(stapelplatz(haupt), std::max(stapelplatz(einstellung), stapelplatz(ueber))) << stapel();
  EXPECT_EQ(probe::ausfuehren({"xdotool", "getactivewindow"}), haupt + "\n");
  // Stay (the prompt's Escape): the settings window and the box are above the ERP window again,
  // the settings window has the keyboard back.
  xdotool({{"key", "Escape"}});
  EXPECT_TRUE(warte_bis([&] { return stapelplatz(einstellung) > stapelplatz(haupt) && stapelplatz(ueber) > stapelplatz(haupt); }, 10))
      << stapel();
  EXPECT_TRUE(warte_bis([&] { return probe::ausfuehren({"xdotool", "getactivewindow"}) == einstellung + "\n"; }, 10));
  ASSERT_TRUE(warte_bis([&] { return im_log("beenden abgelehnt"); }, 150)) << log();
  probe::pumpen(2);
  probe::bildschirm("update-bleiben-einstellungen-oben.png");
  EXPECT_GT(stapelplatz(einstellung), stapelplatz(haupt)) << stapel();
  EXPECT_TRUE(lebt(kind));
  EXPECT_TRUE(aufrufe().empty());
}

// A ready update and then a check whose new download fails: the ready download is still on
// disk, the settings page still offers it, and a quit installs it.
TEST_F(UpdateE2e, EinFehlgeschlagenerNeuerDownloadLaesstDasBereiteUpdateInstallierbar) {
  ASSERT_TRUE(waechter.bereit());
  baum(true);
  veroeffentlichen(NEU);
  starten_bis_zur_seite();
  if (HasFatalFailure()) return;
  updates_klicken();
  ASSERT_TRUE(warte_bis([&] { return im_log("geladen " + std::string(NEU)); }, 40)) << log();

  veroeffentlichen("1.0.2", QUORVA_VARIANTE, fs::path(TESTSCHLUESSEL_ORDNER) / "update-test-privat.pem",
                   "Q" + inhalt("1.0.2").substr(1));
  updates_klicken();
  ASSERT_TRUE(warte_bis([&] { return im_log("fehler sha256"); }, 40)) << log();
  EXPECT_TRUE(im_log("neu 1.0.2")) << log();
  const std::string installer = update::installer_name(QUORVA_VARIANTE, NEU);
  EXPECT_EQ(lesen(ordner / "update" / installer), inhalt(NEU));
  EXPECT_FALSE(fs::exists(ordner / "update" / (update::installer_name(QUORVA_VARIANTE, "1.0.2") + ".teil")));
  ASSERT_TRUE(warte_bis([&] { return !einstellungsfenster().empty(); }, 20));
  bild_mit_einstellungen("update-bereit-nach-fehler.png");

  ASSERT_TRUE(waechter.klicken(text("tray.beenden")));
  EXPECT_EQ(ende_abwarten(30), 0) << log();
  EXPECT_TRUE(im_log("installiert " + std::string(NEU))) << log();
  ASSERT_TRUE(warte_bis([&] { return aufrufe().size() == 1; }, 10));
  const Aufruf a = aufrufe().front();
  EXPECT_EQ(a.at("argumente"), erwartete_argumente(NEU));
  fremde = {std::stoi(a.at("pid"))};
}

// A proxy set only in the desktop's settings: the page, the manifest, its signature and the
// installer all come through it.
TEST_F(UpdateE2e, PruefenUndLadenHinterDemProxyDesDesktops) {
  ASSERT_TRUE(waechter.bereit());
  baum(true);
  veroeffentlichen(NEU);
  const std::string produktiv = "http://erp.quorva-proxy.invalid";
  einstellungen(R"({"server": ")" + produktiv + R"("})");
  desktop_proxy();
  if (HasFatalFailure()) return;
  starten_bis_zur_seite();
  if (HasFatalFailure()) return;
  updates_klicken();
  ASSERT_TRUE(warte_bis([&] { return im_log("geladen " + std::string(NEU)); }, 40)) << log() << server->anfragen();
  for (const std::string& datei : std::vector<std::string>{"aktuell.json", "aktuell.json.sig", update::installer_name(QUORVA_VARIANTE, NEU)})
    EXPECT_TRUE(ueber_proxy(produktiv + "/" + std::string(PFAD) + datei)) << datei << server->anfragen();
}

TEST_F(UpdateE2e, AbgelehntMitIhremStatus) {
  ASSERT_TRUE(waechter.bereit());
  baum(true);
  veroeffentlichen(NEU, QUORVA_VARIANTE, fs::path(TESTSCHLUESSEL_ORDNER) / "update-test-privat.pem",
                   "Q" + inhalt(NEU).substr(1));
  starten_bis_zur_seite();
  if (HasFatalFailure()) return;
  const fs::path anderer = basis / "anderer.pem";
  openssl({"genpkey", "-algorithm", "ed25519", "-out", anderer.string()});

  struct Fall {
    const char* name;  // also the picture's name
    std::function<void()> veroeffentlichen;
    std::string zeile;
  };
  const std::vector<Fall> faelle = {
      {"installer", [] {}, "fehler sha256"},
      {"signatur", [&] { veroeffentlichen(NEU, QUORVA_VARIANTE, anderer); }, "ungueltig signatur"},
      {"aelter", [&] { veroeffentlichen("0.9.0"); }, "geprueft " QUORVA_VERSION},
      {"variante", [&] { veroeffentlichen(NEU, "buero"); }, "ungueltig variante"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    fall.veroeffentlichen();
    updates_klicken();
    ASSERT_TRUE(warte_bis([&] { return im_log(fall.zeile); }, 40)) << log();
    std::vector<std::string> im_ordner;
    std::error_code egal;
    for (const auto& e : fs::directory_iterator(ordner / "update", egal)) im_ordner.push_back(e.path().filename());
    EXPECT_TRUE(im_ordner.empty()) << im_ordner.front();
    // The settings page with the status of this check.
    bild_mit_einstellungen("update-abgelehnt-" + std::string(fall.name) + ".png");
  }
  EXPECT_FALSE(im_log("geladen " + std::string(NEU))) << log();
}

TEST_F(UpdateE2e, EineTragbareKopiePrueftNie) {
  ASSERT_TRUE(waechter.bereit());
  baum(false);
  veroeffentlichen(NEU);
  starten_bis_zur_seite();
  if (HasFatalFailure()) return;
  updates_klicken();
  ASSERT_TRUE(warte_bis([&] { return !einstellungsfenster().empty(); }, 20));
  bild_mit_einstellungen("update-portabel.png");
  EXPECT_EQ(server->anfragen().find("/desktop/"), std::string::npos);
  EXPECT_EQ(log().find(" update "), std::string::npos) << log();
}

#else

// Reads the print helper's status through the page's print bridge and posts what it got.
constexpr std::string_view DRUCKSEITE = R"(<!doctype html><meta charset="utf-8"><title>ERP Übersicht</title>
<body style="margin:0;height:100vh;background:#e8f5e9"><h1 style="margin:120px 40px">ERP</h1><script>
(async () => {
  let text;
  try {
    const status = await window.quorvaDruck.status();
    text = 'status=' + JSON.stringify(status);
  } catch (e) {
    text = 'status-fehler=' + (e && e.message || e);
  }
  await fetch('/ergebnis', {method: 'POST', body: text});
})();
</script></body>)";

// A value of the desktop entry; "" when it has none.
std::string eintrag(const std::string& desktopdatei, const std::string& schluessel) {
  std::istringstream zeilen(lesen(desktopdatei));
  for (std::string zeile; std::getline(zeilen, zeile);)
    if (zeile.starts_with(schluessel + "=")) return zeile.substr(schluessel.size() + 1);
  return "";
}

// What the desktop reads of an X window: its class (both parts of WM_CLASS) and whether it
// carries an icon (_NET_WM_ICON, its first two numbers are the size).
struct Fensterbild {
  std::string klasse;
  bool symbol = false;
};

Fensterbild fensterbild(const std::string& id) {
  Fensterbild b;
  b.klasse = probe::ausfuehren({"xprop", "-id", id, "WM_CLASS"});
  if (const auto gleich = b.klasse.find(" = "); gleich != std::string::npos) b.klasse = b.klasse.substr(gleich + 3);
  while (!b.klasse.empty() && b.klasse.back() == '\n') b.klasse.pop_back();
  b.symbol = probe::ausfuehren({"xprop", "-id", id, "-len", "8", "_NET_WM_ICON"}).starts_with("_NET_WM_ICON(CARDINAL) = ");
  return b;
}

// Started through a link, as /usr/bin/quorva-huelle starts it: the shell takes its program folder
// from /proc/self/exe, which names the file the link points to, so it finds its print helper.
TEST_F(UpdateE2e, DieAusDemPaketEntpackteHuelleStartetFindetIhrenDruckhelferUndGiltAlsInstalliert) {
  ASSERT_TRUE(waechter.bereit());
  const fs::path wurzel = basis / "wurzel";
  int code = -1;
  probe::ausfuehren({"dpkg-deb", "-x", PAKET_DEB, wurzel.string()}, &code);
  ASSERT_EQ(code, 0);
  const fs::path programm = wurzel / fs::path(PROGRAMMORDNER).relative_path() / "quorva-huelle";
  ASSERT_TRUE(fs::exists(programm));
  // The package's /usr/bin/quorva-huelle names the installed folder; here the same link points
  // into the unpacked one.
  EXPECT_EQ(fs::read_symlink(wurzel / "usr/bin/quorva-huelle"), fs::path(PROGRAMMORDNER) / "quorva-huelle");
  fs::create_directories(basis / "befehl");
  fs::create_symlink(programm, basis / "befehl" / "quorva-huelle");
  programm_pfad = (basis / "befehl" / "quorva-huelle").string();
  // The about box names this folder; it holds the licences.
  EXPECT_TRUE(fs::is_regular_file(programm.parent_path() / "druck" / "lizenzen" / "PDFium.txt"));
  server->datei_schreiben("index.html", DRUCKSEITE);
  // Printers assigned to A4 (a queue of the scheduler) and to labels (no queue of that name).
  einstellungen(R"({"server": ")" + server->http() + R"(", "drucker": {"a4": "A4", "etikett": "Fehlt"}})");
  starten_bis_zur_seite();
  if (HasFatalFailure()) return;

  // The print helper beside the unpacked shell answers the page's status with its version.
  ASSERT_TRUE(warte_bis([&] { return server->anfragen().find("status=") != std::string::npos ||
                                     server->anfragen().find("status-fehler=") != std::string::npos; }, 40));
  // Only the queue list, which the print helper reads from the scheduler, keeps the assigned
  // A4 queue and drops the label printer that does not exist (without a list both would stay).
  EXPECT_NE(server->anfragen().find(R"(\"a4\":{\"drucker\":\"A4\"})"), std::string::npos) << server->anfragen();
  EXPECT_NE(server->anfragen().find(R"(\"etikett\":null)"), std::string::npos) << server->anfragen();
  EXPECT_EQ(server->anfragen().find("status-fehler="), std::string::npos) << server->anfragen();

  // Installed: "Updates" checks at the server (nothing published there: 404).
  updates_klicken();
  ASSERT_TRUE(warte_bis([&] { return im_log("geprueft nicht-veroeffentlicht"); }, 40)) << log();
  EXPECT_NE(server->anfragen().find("\"/" + std::string(PFAD) + "aktuell.json\""), std::string::npos);
  bild_mit_einstellungen("paket-installiert.png");

  // Every window of the shell (main, settings, the about box) carries the class that the desktop
  // entry names, so the desktop groups it with its launcher, and the program's icon.
  const std::string desktopdatei = (wurzel / "usr/share/applications/de.quorva.buero.desktop").string();
  const std::string klasse = eintrag(desktopdatei, "StartupWMClass");
  ASSERT_FALSE(klasse.empty());
  ASSERT_TRUE(waechter.klicken(text("tray.ueber")));
  ASSERT_TRUE(warte_bis([&] { return !fenster_namens(text("ueber.titel")).empty(); }, 20));
  // The about box has its name before it is mapped.
  std::vector<std::string> fenster;
  EXPECT_TRUE(warte_bis([&] { return (fenster = sichtbar(kind)).size() >= 3; }, 20)) << fenster.size();
  for (const auto& id : fenster) {
    SCOPED_TRACE(probe::ausfuehren({"xdotool", "getwindowname", id}));
    const auto b = fensterbild(id);
    EXPECT_EQ(b.klasse, "\"" + klasse + "\", \"" + klasse + "\"");
    EXPECT_TRUE(b.symbol);
  }
  probe::bildschirm("paket-ueber.png");
}

#endif

}  // namespace
