#pragma once
// Shared between the files of the Linux backend: its records, its post box and the signal
// handlers that reach into the platform.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plattform/farbschema.hpp"
#include "plattform/linux/linux_plattform.hpp"

namespace quorva::plattform {

// Names of the messages between the web-process extension and the shell.
inline constexpr const char* NACHRICHT_AUFRUF = "quorva-aufruf";
inline constexpr const char* NACHRICHT_ZIEHEN = "quorva-ziehen";
inline constexpr const char* NACHRICHT_ANTWORT = "quorva-antwort";
inline constexpr const char* NACHRICHT_DOKUMENT = "quorva-dokument";
// The extension stopped a main-frame request before it was sent (a form into another origin, or
// a navigation the shell asked it to hold); and the shell's request to hold one.
inline constexpr const char* NACHRICHT_ANGEHALTEN = "quorva-angehalten";
inline constexpr const char* NACHRICHT_ANHALTEN = "quorva-anhalten";
// The main frame is about to open an action address with window.open.
inline constexpr const char* NACHRICHT_MARKE = "quorva-marke";
// The main frame opened an action address with no user action in the page (sent in place of
// window.open, see the extension).
inline constexpr const char* NACHRICHT_FENSTERAKTION = "quorva-fensteraktion";

// The record of a window. Made with the window; out of the label map from the window's destroy
// on (`tot`), freed when the window is disposed.
struct LinuxPlattform::Fenster {
  LinuxPlattform* plattform = nullptr;
  std::string label;
  bool tot = false;
  GtkWidget* fenster = nullptr;
  GtkWidget* ebene = nullptr;  // GtkOverlay that stacks the webviews
  bool abfangen = false;       // a close request is only reported
  bool dekoriert = false;      // the window manager draws frame and borders
  bool nur_schliessen = false;  // no minimise and maximise action
  // The last primary press inside the window, for a move started by the page.
  guint taste = 0;
  int x_root = 0, y_root = 0;
  guint32 zeit = 0;
  bool zeiger_gesetzt = false;
  // The webview that holds a primary press of the window, and the webview that asked for the
  // keyboard focus meanwhile and gets it once the press ends (fenster.cpp, fokus_aufschieben).
  std::string gedrueckt;
  std::string fokus_danach;
  // What the window manager reported last.
  GdkWindowState zustand = GdkWindowState(0);
  Rechteck zuletzt{};  // position and size of the last configure
  // The normal rectangle: the place of the window while it is neither maximised nor
  // minimised; kept through both. `normal_davor` is the one before the last configure, for
  // a configure that reached the window just before the state that it belongs to.
  Rechteck normal{};
  Rechteck normal_davor{};
  bool normal_seit_zustand = false;
  // The normal rectangle when this program asked the manager to maximise or minimise the
  // normal window; that state, once reported, keeps it. Under load a configure queued before
  // the request can be taken up after the manager moved the window, so that it pairs the new
  // position with the old size: one step back is then not far enough.
  std::optional<Rechteck> normal_bei_anfrage;
  // Closed webviews kept in sight (referenced) until the views that replace them have drawn
  // (webviews.cpp, show before hide).
  std::vector<GtkWidget*> spaeter_schliessen;
  // The size the overlay was last given, and the idle source that reports its change.
  Groesse zugeteilt{};
  guint zuteilung_melden = 0;
};

// The message of a bridge call until it is answered (bruecke.cpp). Whoever takes it first
// answers it, on the main thread, and lets it go: the command's answer, or the webview's close,
// which answers it at once. A message kept beyond its view keeps the engine's connection to the
// page's process alive, with its receive thread and its eventfd (GUI test of the backend).
struct OffeneAntwort {
  std::mutex sperre;
  WebKitUserMessage* nachricht = nullptr;
  // The message, once; null after that.
  WebKitUserMessage* nehmen() {
    std::lock_guard lock(sperre);
    return std::exchange(nachricht, nullptr);
  }
};

// The record of a webview; its lifetime follows its widget like a window's.
struct LinuxPlattform::Webview {
  LinuxPlattform* plattform = nullptr;
  std::string label;
  std::string fenster;
  bool tot = false;
  WebKitWebView* view = nullptr;
  std::optional<Rechteck> platz;
  std::uint64_t nummer = 0;   // the main frame's navigations so far
  bool gescheitert = false;   // the current navigation failed
  std::string zuletzt;        // the address of the last committed document
  std::string angefragt;      // the http(s) address of the one navigation asked (laden)
  int gefragt = 0;            // navigations asked at the action stage since the last load event
  std::string erwartet;       // that address, for the load that started after it
  // The extension stopped the current navigation's request: the empty document the engine
  // commits for it is left at once, without a decision of its own.
  bool angehalten = false;
  std::string marke;  // the action address the main frame marked last (see erstellen)
  guint frist = 0;            // the time-out of the current navigation until it commits
  bool abgelaufen = false;    // that time-out stopped the navigation
  // Show before hide (webviews.cpp): shown or moved into sight, the view has not drawn a frame
  // there yet (`wartet`, with the bound of that wait and its frame query); hidden by the shell
  // while such a view lay below it, it stays in sight until that view has drawn.
  bool wartet = false;
  guint bildfrist = 0;
  GCancellable* bildabfrage = nullptr;
  guint bildtakt = 0;   // the tick callback that waits a few frames more after the query
  int bildtakte = 0;
  bool spaeter_verbergen = false;
  // The children the view had when the engine was about to draw a script dialog of its page
  // into it; none when it has shown none since the last look (webviews.cpp, dialog_offen).
  std::optional<int> dialogkinder;
  // The bridge calls of its pages that wait for their answer.
  std::vector<std::weak_ptr<OffeneAntwort>> offene_antworten;
  // The widgets the engine put inside the new view for itself (webviews.cpp, innere_merken),
  // each with a reference of ours until the view is destroyed.
  std::vector<GtkWidget*> innere;
};

// Answers the webview's waiting bridge calls as failed and lets their messages go (bruecke.cpp).
void offene_antworten_beenden(LinuxPlattform::Webview& w);

// The closures posted to the main loop that have not run yet. Once the loop has ended (or the
// platform is gone) they are dropped unrun and released at once, so that what they hold (a
// waiting question, a pending answer) lets go instead of waiting for a loop that never runs
// again. Shared with every posting handle.
struct LinuxPlattform::Postfach : Postziel, std::enable_shared_from_this<LinuxPlattform::Postfach> {
  std::mutex sperre;
  bool beendet = false;
  std::set<std::function<void()>*> offen;
  std::thread::id hauptthread;

  bool posten(std::function<void()> aufgabe) override;
  bool ist_hauptthread() const override { return std::this_thread::get_id() == hauptthread; }
  // The loop has ended: what waits is dropped unrun and released now.
  void schliessen();
};

// What the web context's download signals reach: the handler and the post box, shared with
// every download in flight; never the platform itself. Emptied when the platform goes.
struct LinuxPlattform::Downloadweiche {
  std::function<void(Download)> handler;
  std::shared_ptr<Postfach> fach;
  bool beendet = false;  // main thread only
};
void downloads_verbinden(WebKitWebContext* kontext, const std::shared_ptr<LinuxPlattform::Downloadweiche>& weiche);

// The session-end handler and its signal sources, and logind's shutdown signal on the system
// bus (sitzungsende.cpp).
struct LinuxPlattform::Sitzungsende {
  std::function<void()> handler;
  std::vector<guint> quellen;
  std::function<void(bool)> herunterfahren;
  GDBusConnection* systembus = nullptr;
  guint abo = 0;
  bool bus_gesucht = false;
  ~Sitzungsende();
};

// The desktop's colour scheme as the portal and GNOME's setting report it, and what is in force
// (farbschema.cpp).
struct LinuxPlattform::Farbwahl {
  GDBusConnection* bus = nullptr;
  guint abo = 0;
  GCancellable* abbruch = nullptr;
  GSettings* gnome = nullptr;
  std::optional<Farbschema> portal;  // none while no portal has answered
  std::optional<Farbschema> gnome_schema;  // none without GNOME's schema
  gboolean gtk_eigen = FALSE;  // the toolkit's own prefer-dark setting, from before the shell changed it
  std::optional<bool> dunkel;  // what is in force; none: the GTK theme decides
  // Sets the toolkit's prefer-dark setting by what the desktop asks for now.
  void anwenden();
  ~Farbwahl();
};

// Follows the desktop's colour scheme from now on: reads it and watches it change.
std::shared_ptr<LinuxPlattform::Farbwahl> farbschema_folgen();

// Gives the recorded class, name and icon to the toolkit (after gtk_init).
void anwendungsbild_anwenden();

// From any thread: runs the closure on the main loop, or drops it once the loop has ended.
// False when it was dropped.
bool posten_an(const std::shared_ptr<LinuxPlattform::Postfach>& fach, std::function<void()> aufgabe);

bool gleich_in_fester_zeit(std::string_view a, std::string_view b);

// Whether the address begins with the scheme (with its colon), in any case.
bool hat_schema(std::string_view adresse, std::string_view schema);

// Whether the X server shows the toplevel: it and each of its ancestors, the window manager's
// frame among them, are mapped (wm_rahmen.cpp). True off X11.
bool vom_server_gezeigt(GtkWidget* fenster);

// The label that the platform gave a webview, read from the view itself (none for a view that
// is not ours), so that handlers without the platform can name it.
std::string webview_label_von(WebKitWebView* view);
void webview_label_setzen(WebKitWebView* view, const std::string& label);

// Signal handlers of GTK and WebKit, with access to the platform's records; defined beside the
// concern they serve.
struct Rueckrufe {
  // fenster.cpp
  static gboolean fenster_loeschen(GtkWidget*, GdkEvent*, gpointer daten);
  static void fenster_realisiert(GtkWidget*, gpointer daten);
  static void fenster_zerstoert(GtkWidget*, gpointer daten);
  static void fenster_freigeben(gpointer daten, GObject*);
  static gboolean fenster_fokus(GtkWidget*, GdkEventFocus* e, gpointer daten);
  static gboolean fenster_konfiguriert(GtkWidget*, GdkEventConfigure* e, gpointer daten);
  static gboolean fenster_zustand(GtkWidget*, GdkEventWindowState* e, gpointer daten);
  static void fenster_skalierung(GObject*, GParamSpec*, gpointer daten);
  static gboolean kind_platz(GtkOverlay* ebene, GtkWidget* kind, GdkRectangle* platz, gpointer daten);
  static void ebene_zugeteilt(GtkWidget*, GdkRectangle* zuteilung, gpointer daten);
  static gboolean webview_druck(GtkWidget*, GdkEventButton* e, gpointer daten);
  static gboolean webview_bewegung(GtkWidget* widget, GdkEventMotion* e, gpointer daten);
  // abfragen.cpp: a dialog of the view's page waits (the view had `kinder` children before the
  // engine added it): its window comes in front of the shell's other windows until it is answered.
  static void abfrage_zeigen(LinuxPlattform::Webview* w, int kinder);
  static gboolean webview_los(GtkWidget*, GdkEventButton* e, gpointer daten);
  // True when the focus request for the webview waits for the end of a press held in another
  // webview of its window.
  static bool fokus_aufschieben(LinuxPlattform::Webview* w);
  // webviews.cpp
  static void webview_zerstoert(GtkWidget*, gpointer daten);
  static void webview_freigeben(gpointer daten, GObject*);
  static gboolean entscheiden(WebKitWebView*, WebKitPolicyDecision* entscheidung, WebKitPolicyDecisionType art,
                              gpointer daten);
  static void laden(WebKitWebView* view, WebKitLoadEvent ereignis, gpointer daten);
  static gboolean laden_fehlgeschlagen(WebKitWebView*, WebKitLoadEvent, gchar* adresse, GError*, gpointer daten);
  static void titel(GObject* view, GParamSpec*, gpointer daten);
  static gboolean tls_fehler(WebKitWebView*, gchar* adresse, GTlsCertificate*, GTlsCertificateFlags flaggen,
                             gpointer daten);
  static GtkWidget* erstellen(WebKitWebView*, WebKitNavigationAction* aktion, gpointer daten);
  static void fenster_anfragen(LinuxPlattform::Webview* w, const std::string& adresse, bool geste, bool hauptrahmen);
  static void prozess_beendet(WebKitWebView* view, WebKitWebProcessTerminationReason grund, gpointer daten);
  // webviews.cpp: show before hide
  static void bild_abwarten(LinuxPlattform::Webview* w);
  static void bild_beenden(LinuxPlattform::Webview* w);
  static void aufdecken(LinuxPlattform& p, const std::string& fenster);
  // bruecke.cpp
  static gboolean nachricht(WebKitWebView*, WebKitUserMessage* nachricht, gpointer daten);
};

}  // namespace quorva::plattform
