/*
 * Gives the GUI tests blocking calls over asynchronous work: script answers, page loads and
 * external programs. Most waits go through warte_bis, which turns GLib's default main context on
 * the calling thread until a condition holds. SetUp starts the platform and has its load events
 * appended to one list; geladen searches that list, and fenster_mit_seite waits on it. The X
 * helpers each open a short connection of their own to the display.
 */
#include "hilfen.hpp"

#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "probeseiten.hpp"
#include "seiten.hpp"

// Last: its macros (None, Bool, Status, ...) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>

extern char** environ;

namespace probe {

using namespace quorva;

std::filesystem::path neuer_ordner(const std::string& name) {
  std::string vorlage = "/tmp/" + name + "-XXXXXX";
  return std::filesystem::path(::mkdtemp(vorlage.data()));
}

// A check that takes time (one that runs xdotool, reads the program's log or /proc) is made
// again only after four times as long, at most 50 ms later, while the main loop keeps running:
// checked back to back, such checks took a core of their own, which on a loaded two-core machine
// the program under test needed for the very step they waited for.
bool warte_bis(const std::function<bool()>& bedingung, double sekunden) {
  using Uhr = std::chrono::steady_clock;
  const auto bis = Uhr::now() + std::chrono::duration<double>(sekunden);
  for (;;) {
    const auto vorher = Uhr::now();
    // Checked before the clock is, so the condition is tried at least once, even with 0 seconds.
    if (bedingung()) return true;
    const auto nachher = Uhr::now();
    if (nachher > bis) return false;
    // A check of 5 ms is repeated 20 ms later; one of 30 ms would give 120 ms and is cut to 50.
    const auto naechste = nachher + std::min<Uhr::duration>(4 * (nachher - vorher), std::chrono::milliseconds(50));
    do {
      // Returns FALSE when nothing was ready, and only then does the thread sleep. The do loop
      // turns the context at least once between two checks, even when the check took no measurable
      // time.
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    } while (Uhr::now() < naechste);
  }
}

void pumpen(double sekunden) {
  warte_bis([] { return false; }, sekunden);
}

// Blocks the calling thread until the program ends, without turning the main loop. Standard error
// is not captured.
std::string ausfuehren(const std::vector<std::string>& argv, int* code) {
  int rohr[2];
  // Close-on-exec keeps the pipe out of children started meanwhile by other threads; a stray write
  // end there would hold back the end of the output. The copy made on the child's standard output
  // does not carry the flag.
  if (::pipe2(rohr, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t kind = 0;
  const int fehler = ::posix_spawnp(&kind, args[0], &aktionen, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  ::close(rohr[1]);
  std::string ausgabe;
  if (fehler == 0) {
    char puffer[4096];
    ssize_t n;
    while ((n = ::read(rohr[0], puffer, sizeof puffer)) > 0) ausgabe.append(puffer, static_cast<std::size_t>(n));
    // Reaped only after the output has been read to its end: a child that fills the pipe would
    // otherwise block in its write while it is being waited for.
    int status = 0;
    ::waitpid(kind, &status, 0);
    // A child ended by a signal has no exit status and reports -1, as does one that could not be
    // started.
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  } else if (code) {
    *code = -1;
  }
  ::close(rohr[0]);
  return ausgabe;
}

void Plattformtest::SetUp() {
  datenordner = neuer_ordner("plattform-gui");
  for (const auto& d : eingebettet::seiten()) seiten.push_back({d.pfad, d.daten});
  for (const auto& d : eingebettet::probeseiten()) probeseiten.push_back({d.pfad, d.daten});
  plattform::Linuxoptionen optionen;
  optionen.datenordner = datenordner;
  optionen.erweiterungsordner = ERWEITERUNGSORDNER;
  optionen.seiten = {seiten, probeseiten};
  optionen.zugriff = &zugriff;
  // Comes after the defaults, so a fixture can override each of them.
  optionen_anpassen(optionen);
  auto gestartet = plattform::LinuxPlattform::starten(optionen);
  ASSERT_TRUE(gestartet.ok()) << gestartet.fehler().text;
  p = std::move(gestartet.wert());
  p->ladeereignisse_setzen([this](const plattform::Ladeereignis& e) { ladeereignisse.push_back(e); });
}

void Plattformtest::TearDown() {
  // The platform goes first: its folder is deleted next, and its load callback writes into this
  // fixture.
  p.reset();
  std::error_code fehler;
  std::filesystem::remove_all(datenordner, fehler);
}

std::string Plattformtest::skript(const std::string& webview, const std::string& text) {
  // The answer may come after the wait has given up: it then lands in the shared slot, never on
  // this frame's stack.
  auto ergebnis = std::make_shared<std::optional<std::string>>();
  // An error is stored as an empty string, so the wait ends at once and not after 30 seconds.
  p->skript_ausfuehren(webview, text, [ergebnis](plattform::PErgebnis<std::string> e) {
    *ergebnis = e.ok() ? e.wert() : std::string();
  });
  warte_bis([&] { return ergebnis->has_value(); }, 30);
  return ergebnis->value_or("");
}

// The list is never shortened here, so a label stays loaded after its first finished load. A test
// that waits for a later load has to look only at the entries added since.
bool Plattformtest::geladen(const std::string& webview) const {
  for (const auto& e : ladeereignisse)
    if (e.webview == webview && e.art == plattform::Ladeereignisart::abgeschlossen) return true;
  return false;
}

// The assertions leave only this function; the calling test runs on after a failure unless it
// checks for one.
void Plattformtest::fenster_mit_seite(const std::string& fenster, const std::string& webview,
                                      const std::string& adresse, plattform::Rechteck platz,
                                      std::vector<std::string> init_skripte) {
  plattform::Fensteroptionen f;
  f.label = fenster;
  f.titel = "Probe " + fenster;
  f.platz = platz;
  ASSERT_TRUE(p->fenster_erstellen(f).ok());
  plattform::Webviewoptionen w;
  w.label = webview;
  w.fenster = fenster;
  w.adresse = adresse;
  w.init_skripte = std::move(init_skripte);
  ASSERT_TRUE(p->webview_erstellen(w).ok());
  ASSERT_TRUE(p->fenster_zeigen(fenster).ok());
  // Generous: under a parallel test run a first load can take far longer than alone.
  ASSERT_TRUE(warte_bis([&] { return geladen(webview); }, 60)) << adresse;
}

WebKitWebView* webview_in(GtkWidget* w) {
  if (WEBKIT_IS_WEB_VIEW(w)) return WEBKIT_WEB_VIEW(w);
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  WebKitWebView* gefunden = nullptr;
  // The list belongs to the caller, the widgets in it do not, so only the list is freed.
  GList* kinder = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* l = kinder; l && !gefunden; l = l->next) gefunden = webview_in(GTK_WIDGET(l->data));
  g_list_free(kinder);
  return gefunden;
}

// Without xprop the output is empty, which counts as no window manager.
bool fenstermanager_laeuft() {
  return ausfuehren({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
}

// The steps need a thread because ausfuehren blocks, while the windows under test live in this
// process and must keep handling events. Exit codes are ignored.
void xdotool(const std::vector<std::vector<std::string>>& schritte) {
  std::atomic<bool> fertig{false};
  std::thread t([&] {
    for (const auto& s : schritte) {
      std::vector<std::string> argv{"xdotool"};
      argv.insert(argv.end(), s.begin(), s.end());
      ausfuehren(argv);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    fertig = true;
  });
  warte_bis([&] { return fertig.load(); }, 30);
  // The thread uses this frame's variables by reference, so it is joined even when the 30 seconds
  // have run out.
  t.join();
  pumpen(0.3);
}

unsigned tastenwiederholung_nach(unsigned ms) {
  // The program's own connection keeps the server from resetting, and with it the setting, when
  // this one closes.
  Display* anzeige = XOpenDisplay(nullptr);
  if (!anzeige) {
    ADD_FAILURE() << "no X display";
    return 0;
  }
  unsigned bisher = 0, abstand = 0;
  XkbGetAutoRepeatRate(anzeige, XkbUseCoreKbd, &bisher, &abstand);
  // The call sets delay and interval together, so the interval just read is passed back unchanged.
  XkbSetAutoRepeatRate(anzeige, XkbUseCoreKbd, ms, abstand);
  XSync(anzeige, False);
  XCloseDisplay(anzeige);
  return bisher;
}

void schliessen_anfragen(const std::string& id) {
  Display* anzeige = XOpenDisplay(nullptr);
  ASSERT_NE(anzeige, nullptr);
  XEvent e{};
  e.xclient.type = ClientMessage;
  // Read as decimal: 4194307 works, while its form 0x400003 would stop at the x and give window 0.
  e.xclient.window = std::stoul(id);
  e.xclient.message_type = XInternAtom(anzeige, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(anzeige, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(anzeige, e.xclient.window, False, NoEventMask, &e);
  XCloseDisplay(anzeige);
}

void bildschirm(const std::string& name) {
  gdk_init(nullptr, nullptr);
  GdkWindow* wurzel = gdk_get_default_root_window();
  GdkPixbuf* bild = gdk_pixbuf_get_from_window(wurzel, 0, 0, gdk_window_get_width(wurzel), gdk_window_get_height(wurzel));
  ASSERT_NE(bild, nullptr);
  std::filesystem::create_directories(ARTEFAKTE);
  const auto pfad = std::filesystem::path(ARTEFAKTE) / name;
  EXPECT_TRUE(gdk_pixbuf_save(bild, pfad.c_str(), "png", nullptr, nullptr));
  g_object_unref(bild);
}

std::optional<std::array<int, 4>> kurzinfo() {
  std::optional<std::array<int, 4>> da;
  GList* alle = gtk_window_list_toplevels();
  for (GList* l = alle; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    // The mapped check also guards the origin query below, which needs the widget's GDK window.
    if (gtk_window_get_type_hint(GTK_WINDOW(w)) != GDK_WINDOW_TYPE_HINT_TOOLTIP || !gtk_widget_get_mapped(w)) continue;
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(w), &x, &y);
    // With several mapped tooltips the last one in the list wins.
    da = std::array<int, 4>{x, y, gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w)};
  }
  g_list_free(alle);
  return da;
}

}  // namespace probe
