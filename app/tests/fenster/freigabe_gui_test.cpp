// The real program under Xvfb against the fake ERP server, driven with keys as a user does:
// hundreds of tabs opened and closed beside the main window's first tab (Ctrl+T, Ctrl+W) and
// dozens of windows (Ctrl+N, Ctrl+W). What a closed tab or window held goes with it: the
// program's threads and open files, counted in /proc, come back to the level they had after
// the first cycles (the engine starts a few things once, lazily).

#include <dirent.h>

#include <utility>

#include "programmtest.hpp"

using probe::ausfuehren;
using probe::bildschirm;
using probe::ProgrammTest;
using probe::warte_bis;

namespace {

// Each page gets a title of its own once it has run: the window title tells which tab is shown
// and that its page has loaded.
constexpr std::string_view SEITE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>ERP</title></head>
<body style="margin:0;font:16px sans-serif;background:#f4f6f8"><h1 style="margin:40px">ERP</h1>
<script>document.title = 'T' + Math.random().toString(36).slice(2, 10).padEnd(8, '0');</script>
</body></html>
)";

constexpr int TABZYKLEN = 300;
constexpr int FENSTERZYKLEN = 30;
constexpr int ANLAUF_TABS = 20;     // the level is taken after these
constexpr int ANLAUF_FENSTER = 5;
// Threads and files that may come once more later (the engine's memory-pressure monitor, a
// pool thread started on first use).
constexpr std::size_t SPIELRAUM = 5;

std::size_t eintraege(const std::string& ordner) {
  std::size_t n = 0;
  if (DIR* d = ::opendir(ordner.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

struct Stand {
  std::size_t threads = 0, dateien = 0;
};

std::ostream& operator<<(std::ostream& o, const Stand& s) {
  return o << s.threads << " threads, " << s.dateien << " open files";
}

bool ist_seitentitel(const std::string& titel) { return titel.size() == 9 && titel[0] == 'T'; }

class FreigabeProgramm : public ProgrammTest {
 protected:
  Stand stand() const {
    const std::string proc = "/proc/" + std::to_string(kind);
    return {eintraege(proc + "/task"), eintraege(proc + "/fd")};
  }

  // (window, title) of the program's visible windows whose title a page set.
  std::vector<std::pair<std::string, std::string>> seitenfenster() {
    std::vector<std::pair<std::string, std::string>> aus;
    std::istringstream ids(ausfuehren({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(kind)}));
    for (std::string id; std::getline(ids, id);) {
      auto titel = titel_von(id);
      if (ist_seitentitel(titel)) aus.emplace_back(id, std::move(titel));
    }
    return aus;
  }

  static std::string titel_von(const std::string& id) {
    auto titel = ausfuehren({"xdotool", "getwindowname", id});
    while (!titel.empty() && titel.back() == '\n') titel.pop_back();
    return titel;
  }

  // Presses the key in the window until the condition holds: a press the shell has not taken
  // (still busy with the one before) is repeated. The window gets the X focus first (no window
  // manager here to activate it).
  static bool druecken_bis(const std::string& fenster, const std::string& taste, const std::function<bool()>& bedingung) {
    for (int i = 0; i < 8; ++i) {
      ausfuehren({"xdotool", "windowfocus", "--sync", fenster, "key", "--clearmodifiers", taste});
      if (warte_bis(bedingung, 4)) return true;
    }
    return false;
  }

  // Waits until the count is back within the allowance of the level (threads of a closed view
  // may take a moment to end).
  bool auf_hoehe(const Stand& hoehe, Stand& jetzt) {
    return warte_bis(
        [&] {
          jetzt = stand();
          return jetzt.threads <= hoehe.threads + SPIELRAUM && jetzt.dateien <= hoehe.dateien + SPIELRAUM;
        },
        10);
  }
};

TEST_F(FreigabeProgramm, GeschlosseneTabsUndFensterGebenThreadsUndDateienFrei) {
  server->datei_schreiben("index.html", SEITE);
  einstellungen(R"({"server": ")" + server->http() + R"("})");
  starten();
  std::string haupt, erster;
  ASSERT_TRUE(warte_bis(
      [&] {
        const auto f = seitenfenster();
        if (f.empty()) return false;
        std::tie(haupt, erster) = f.front();
        return true;
      },
      60));

  Stand hoehe, jetzt;
  for (int i = 1; i <= TABZYKLEN; ++i) {
    ASSERT_TRUE(druecken_bis(haupt, "ctrl+t", [&] {
      const auto t = titel_von(haupt);
      return ist_seitentitel(t) && t != erster;
    })) << "tab " << i << " shows its page";
    ASSERT_TRUE(druecken_bis(haupt, "ctrl+w", [&] { return titel_von(haupt) == erster; }))
        << "tab " << i << " closes and the first tab is shown again";
    if (i == ANLAUF_TABS) {
      ASSERT_TRUE(warte_bis([&] { return (hoehe = stand()).threads > 0; }, 5));
    }
  }
  EXPECT_TRUE(auf_hoehe(hoehe, jetzt)) << "after " << ANLAUF_TABS << " tabs: " << hoehe << "; after "
                                       << TABZYKLEN << " tabs: " << jetzt;
  // The picture once the first tab has drawn again and the closed one has gone from sight.
  probe::pumpen(3);
  bildschirm("freigabe-tabs.png");

  for (int i = 1; i <= FENSTERZYKLEN; ++i) {
    std::string neu;
    ASSERT_TRUE(druecken_bis(haupt, "ctrl+n", [&] {
      for (const auto& [id, titel] : seitenfenster())
        if (id != haupt) neu = id;
      return !neu.empty();
    })) << "window " << i << " shows its page";
    ASSERT_TRUE(druecken_bis(neu, "ctrl+w", [&] {
      const auto f = seitenfenster();
      return std::all_of(f.begin(), f.end(), [&](const auto& e) { return e.first == haupt; });
    })) << "window " << i << " closes";
    if (i == ANLAUF_FENSTER) {
      ASSERT_TRUE(warte_bis([&] { return (hoehe = stand()).threads > 0; }, 5));
    }
  }
  EXPECT_TRUE(auf_hoehe(hoehe, jetzt)) << "after " << ANLAUF_FENSTER << " windows: " << hoehe << "; after "
                                       << FENSTERZYKLEN << " windows: " << jetzt;
  probe::pumpen(3);
  bildschirm("freigabe-fenster.png");
  EXPECT_EQ(beenden(), 0);
}

}  // namespace
