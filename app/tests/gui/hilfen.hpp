#pragma once
// Shared set-up of the GUI tests: a platform with the product and probe pages, pumping the
// main loop until a condition holds, synchronous script calls and external commands.

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "konfiguration/zugriff.hpp"
#include "plattform/linux/linux_plattform.hpp"

namespace probe {

// A page that asks before it is left, and notes that it was clicked (the engine shows a leave
// prompt only for a page the user has acted on).
constexpr std::string_view FRAGENDE_SEITE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Fragt</title></head>
<body style="margin:0;background:#fff3e0;font:28px sans-serif;height:100vh">
<p style="margin:40px">Ungespeicherte Eingaben</p>
<script>
window.addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'x'; });
window.addEventListener('mousedown', () => { window.geklickt = true; });
</script>
</body></html>
)";

std::filesystem::path neuer_ordner(const std::string& name);

// Runs the main loop until `bedingung` holds or the time is up.
bool warte_bis(const std::function<bool()>& bedingung, double sekunden = 20);
void pumpen(double sekunden);

// Runs a program and gives its standard output; `code` gets the exit status.
std::string ausfuehren(const std::vector<std::string>& argv, int* code = nullptr);

// Runs xdotool steps (each the arguments of one call, 150 ms apart) on a thread while the main
// loop keeps running, then lets the loop take up what they caused.
void xdotool(const std::vector<std::vector<std::string>>& schritte);

// Sets after how many milliseconds the X server repeats a held key, and gives the delay it had.
// The displays of tools/eigene-anzeige repeat a key only after a minute.
unsigned tastenwiederholung_nach(unsigned ms);

// Whether an EWMH window manager runs on the display (tests that need one skip themselves).
bool fenstermanager_laeuft();

// What the window manager's close button sends: WM_DELETE_WINDOW through WM_PROTOCOLS to the X
// window with that id.
void schliessen_anfragen(const std::string& id);

// A picture of the whole screen, as the user sees it, kept with the test's artefacts.
void bildschirm(const std::string& name);

// The screen rectangle of a mapped tooltip window of this process, as [x, y, width, height].
std::optional<std::array<int, 4>> kurzinfo();

// The first web view inside the widget (the widget itself, or one of its children's).
WebKitWebView* webview_in(GtkWidget* w);

class Plattformtest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Changes the platform's options before it starts (a fixture's own set-up).
  virtual void optionen_anpassen(quorva::plattform::Linuxoptionen&) {}
  // Evaluates the script in the webview and gives its JSON result ("" on error).
  std::string skript(const std::string& webview, const std::string& text);
  // Window with one webview that fills it; waits until its first load has finished.
  // `init_skripte` run in the main frame before the page's own scripts.
  void fenster_mit_seite(const std::string& fenster, const std::string& webview, const std::string& adresse,
                         quorva::plattform::Rechteck platz = {100, 100, 640, 480},
                         std::vector<std::string> init_skripte = {});
  bool geladen(const std::string& webview) const;

  std::filesystem::path datenordner;
  quorva::konfiguration::Zugriffstabelle zugriff;
  std::vector<quorva::konfiguration::Seitendatei> seiten, probeseiten;
  std::unique_ptr<quorva::plattform::LinuxPlattform> p;
  std::vector<quorva::plattform::Ladeereignis> ladeereignisse;
};

}  // namespace probe
