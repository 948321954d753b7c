#pragma once
// The fixture of the GUI tests of the real program: the fake ERP server, a data folder and run
// folder of the test's own, the program started and ended as a process, and what a user sees
// of it: the X windows through xdotool and a picture of the screen.

#include <fcntl.h>
#include <gdk/gdk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "erp_server.hpp"
#include "hilfen.hpp"

extern char** environ;

namespace probe {

// The page changes its title once it has run, so a window title that follows it shows both.
constexpr std::string_view SEITE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>ERP Anmeldung</title></head>
<body style="margin:0;background:#e3f2fd;font:32px sans-serif">
<h1 style="margin:40px">Fake ERP</h1>
<script>setTimeout(() => { document.title = 'ERP Übersicht'; }, 800);</script>
</body></html>
)";

inline std::string lesen(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline mode_t modus(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The jobs of a queue of the test's CUPS scheduler (CUPS_SERVER), completed ones included, as
// lpstat lists them.
inline std::size_t auftraege(const std::string& drucker) {
  std::size_t n = 0;
  if (FILE* rohr = ::popen(("lpstat -W all -o '" + drucker + "' 2>/dev/null").c_str(), "r")) {
    char puffer[512];
    while (std::fgets(puffer, sizeof puffer, rohr))
      if (std::string_view(puffer).starts_with(drucker + "-")) ++n;
    ::pclose(rohr);
  }
  return n;
}

// A one-page PDF of the size in points with a black square near its lower left corner.
inline std::string einseitiges_pdf(double breite, double hoehe) {
  return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
         "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
         "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 " +
         std::to_string(breite) + " " + std::to_string(hoehe) + "]/Contents 4 0 R>>endobj\n"
         "4 0 obj<</Length 22>>stream\n0 g 10 10 40 40 re f\n\nendstream endobj\n"
         "trailer<</Root 1 0 R>>\n%%EOF\n";
}

// How many cookies of the name the engine's cookies.sqlite in the data folder holds; -1 when it
// cannot be read.
inline int cookies_im_speicher(const std::filesystem::path& ordner, const std::string& name) {
  int code = 0;
  const auto text = ausfuehren(
      {"/usr/bin/python3", "-c",
       "import sqlite3,sys; c=sqlite3.connect('file:'+sys.argv[1]+'?mode=ro', uri=True); "
       "print(c.execute('select count(*) from moz_cookies where name=?',(sys.argv[2],)).fetchone()[0])",
       (ordner / "webkit" / "cookies.sqlite").string(), name},
      &code);
  return code == 0 && !text.empty() ? std::stoi(text) : -1;
}

// Presses the key in the window until the condition holds (a press that reached a page still
// busy with the previous one is dropped by it, so the press is repeated).
inline bool druecken_bis(const std::string& fenster, const std::string& taste, const std::function<bool()>& bedingung) {
  for (int i = 0; i < 8; ++i) {
    xdotool({{"windowactivate", "--sync", fenster}, {"key", "--clearmodifiers", taste}});
    if (warte_bis(bedingung, 4)) return true;
  }
  return false;
}

// The message boxes of the program's binary that are open on this machine: each box process's
// arguments (kind, caption, text) and the folders it was started with, so that a failed start
// tells which start showed which box.
inline std::string offene_meldungen() {
  std::string aus;
  std::error_code egal;
  for (const auto& e : std::filesystem::directory_iterator("/proc", egal)) {
    const std::string aufruf = lesen(e.path() / "cmdline");
    if (aufruf.find(std::string("--quorva-meldung") + '\0') == std::string::npos) continue;
    std::string zeile = e.path().filename().string() + ":";
    for (std::size_t a = 0, b; (b = aufruf.find('\0', a)) != std::string::npos; a = b + 1)
      zeile += " [" + aufruf.substr(a, b - a) + "]";
    const std::string umgebung = lesen(e.path() / "environ");
    for (std::size_t a = 0, b; (b = umgebung.find('\0', a)) != std::string::npos; a = b + 1) {
      const std::string v = umgebung.substr(a, b - a);
      if (v.starts_with("XDG_RUNTIME_DIR=") || v.starts_with("XDG_DATA_HOME=") || v.starts_with("DISPLAY="))
        zeile += " " + v;
    }
    aus += zeile + "\n";
  }
  return aus;
}

struct Geometrie {
  int x = 0, y = 0, breite = 0, hoehe = 0;
  bool operator==(const Geometrie&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Geometrie& g) {
  return o << g.x << "," << g.y << " " << g.breite << "x" << g.hoehe;
}

class ProgrammTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = quorva::testhilfe::ErpServer::starten();
    ASSERT_TRUE(server);
    server->datei_schreiben("index.html", SEITE);
    basis = probe::neuer_ordner("programm");
    ordner = basis / "daten" / "de.quorva.buero";
    std::filesystem::create_directories(basis / "lauf");
    ::chmod((basis / "lauf").c_str(), 0700);
  }
  void TearDown() override {
    if (kind > 0) {
      ::kill(kind, SIGKILL);
      ::waitpid(kind, nullptr, 0);
    }
    std::error_code fehler;
    std::filesystem::remove_all(basis, fehler);
  }

  void einstellungen(const std::string& json) {
    std::filesystem::create_directories(ordner);
    std::ofstream(ordner / "einstellungen.json") << json;
  }

  pid_t starten_prozess() {
    std::vector<std::string> env{"XDG_DATA_HOME=" + (basis / "daten").string(),
                                 "XDG_RUNTIME_DIR=" + (basis / "lauf").string()};
    env.insert(env.end(), umgebung.begin(), umgebung.end());
    for (char** e = environ; *e; ++e) {
      const std::string_view v(*e);
      const bool ersetzt = std::any_of(env.begin(), env.end(), [&](const std::string& eigen) {
        return v.substr(0, v.find('=') + 1) == std::string_view(eigen).substr(0, eigen.find('=') + 1);
      });
      if (!ersetzt) env.emplace_back(v);
    }
    std::vector<char*> u;
    for (auto& s : env) u.push_back(s.data());
    u.push_back(nullptr);
    std::string programm = HUELLE;
    char* argv[] = {programm.data(), nullptr};
    pid_t pid = -1;
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    if (fehlerausgabe)
      posix_spawn_file_actions_addopen(&aktionen, 2, fehlerausgabe->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fehler = ::posix_spawn(&pid, argv[0], &aktionen, nullptr, argv, u.data());
    posix_spawn_file_actions_destroy(&aktionen);
    return fehler == 0 ? pid : -1;
  }
  void starten() {
    kind = starten_prozess();
    ASSERT_GT(kind, 0);
  }

  // The X window whose name is the text exactly; "" while there is none.
  std::string fenster_namens(const std::string& name) {
    auto id = ausfuehren({"xdotool", "search", "--name", "^" + name + "$"});
    if (const auto ende = id.find('\n'); ende != std::string::npos) id.resize(ende);
    return id;
  }
  Geometrie geometrie(const std::string& id) {
    const auto text = ausfuehren({"xdotool", "getwindowgeometry", "--shell", id});
    Geometrie g;
    std::istringstream zeilen(text);
    for (std::string zeile; std::getline(zeilen, zeile);) {
      const auto gleich = zeile.find('=');
      if (gleich == std::string::npos) continue;
      const auto name = zeile.substr(0, gleich);
      const int wert = std::stoi(zeile.substr(gleich + 1));
      if (name == "X") g.x = wert;
      if (name == "Y") g.y = wert;
      if (name == "WIDTH") g.breite = wert;
      if (name == "HEIGHT") g.hoehe = wert;
    }
    return g;
  }
  // The place of a window (xdotool's decimal id) in the window manager's stacking order, bottom
  // first; -1 when it is not there.
  int stapelplatz(const std::string& id) {
    if (id.empty()) return -1;
    std::istringstream stapel(ausfuehren({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}));
    std::string wort;
    for (int platz = 0; std::getline(stapel, wort, ',');) {
      const auto x = wort.find("0x");
      if (x == std::string::npos) continue;
      if (std::stoul(wort.substr(x), nullptr, 16) == std::stoul(id)) return platz;
      ++platz;
    }
    return -1;
  }
  // The window manager's stacking order of the windows, for messages.
  std::string stapel() { return ausfuehren({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}); }
  // The desktop's proxy (GNOME's settings): the fake server for every host, written by gsettings
  // through dconf on a private session bus into a configuration folder of the run's own, which
  // the program then reads under a desktop that names GNOME. ERP addresses with hosts that never
  // resolve then reach the fake server only through the proxy (it answers by path).
  void desktop_proxy() {
    const auto konfig = basis / "konfig";
    int code = -1;
    ausfuehren({"env", "XDG_CONFIG_HOME=" + konfig.string(), "dbus-run-session", "--", "sh", "-c",
                "gsettings set org.gnome.system.proxy.http host 127.0.0.1 && gsettings set org.gnome.system.proxy.http port " +
                    server->http().substr(server->http().rfind(':') + 1) +
                    " && gsettings set org.gnome.system.proxy ignore-hosts '[]' && gsettings set org.gnome.system.proxy mode manual"},
               &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(std::filesystem::exists(konfig / "dconf" / "user"));
    umgebung.push_back("XDG_CONFIG_HOME=" + konfig.string());
    umgebung.push_back("XDG_CURRENT_DESKTOP=GNOME");
  }
  // The fake server was asked, as a proxy, for that whole address.
  bool ueber_proxy(const std::string& adresse) {
    return server->anfragen().find("\"pfad\": \"" + adresse + "\"") != std::string::npos;
  }
  // Ends the program as the session's end does; its exit status.
  int beenden() {
    ::kill(kind, SIGTERM);
    int status = 0;
    const bool beendet = warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, 10);
    EXPECT_TRUE(beendet);
    if (beendet) kind = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::unique_ptr<quorva::testhilfe::ErpServer> server;
  std::filesystem::path basis, ordner;
  std::vector<std::string> umgebung;  // further NAME=value for the program, before the test's own
  std::optional<std::filesystem::path> fehlerausgabe;  // set: the program's standard error goes there
  pid_t kind = -1;
};

}  // namespace probe
