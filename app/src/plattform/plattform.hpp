#pragma once
// The platform layer of the shell: event loop, windows, webviews, the IPC bridge, the blocking
// pool, message boxes and the end of the session. Two implementations: the GTK/WebKitGTK backend
// (plattform/linux) and the in-memory double (plattform/double.hpp, plattform/double) for unit
// tests. Each concern has one file of the same name in both: schleife (event loop, posting),
// fenster (windows), webviews (webviews, title and load events), bruecke (IPC bridge and access
// table), downloads, dienste (message boxes, blocking pool, folders, engine facts) and
// sitzungsende.
//
// Units: every position and size of this interface is in GTK logical pixels (global screen
// coordinates for windows and monitors, window-relative for webviews), and every scale factor
// it reports is 1. GTK applies its integer scale (GDK_SCALE) itself below this layer, so
// pixel arithmetic made against these values stays right at any scale.
//
// Threads: everything runs on the main thread unless a call says otherwise. posten(), the
// posting handle, blockierend() and meldung_zeigen() may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "gemeinsam/ergebnis.hpp"
#include "konfiguration/zugriff.hpp"

namespace quorva::plattform {

// A platform error with its display text (it names the Linux call and its error). A failure
// that the user is told about in words of its own has their text key too; the text goes to
// the log.
struct Fehler {
  std::string text;
  std::string schluessel = {};
};

template <class T>
using PErgebnis = Ergebnis<T, Fehler>;

struct Punkt {
  int x = 0;
  int y = 0;
  bool operator==(const Punkt&) const = default;
};

struct Rechteck {
  int x = 0;
  int y = 0;
  int breite = 0;
  int hoehe = 0;
  bool operator==(const Rechteck&) const = default;
};

// The widths of the frame a window manager draws around a window's client area.
struct Rahmen {
  int links = 0;
  int rechts = 0;
  int oben = 0;  // the title bar
  int unten = 0;
  bool operator==(const Rahmen&) const = default;
};

struct Monitor {
  Rechteck flaeche;         // in global logical pixels
  Rechteck arbeitsflaeche;  // without panels
  int skalierung = 1;       // always 1: see the unit convention above
  bool primaer = false;
  bool operator==(const Monitor&) const = default;
};

// An opaque or translucent colour, 8 bits per channel.
struct Farbe {
  unsigned char rot = 0, gruen = 0, blau = 0, alpha = 255;
  bool operator==(const Farbe&) const = default;
};

// Where a window sits when it is not maximised (also while it is maximised or minimised), and
// whether it is maximised (also when it was maximised before it was minimised).
struct Platzierung {
  Rechteck normal;
  bool maximiert = false;
  bool operator==(const Platzierung&) const = default;
};

// The edges and corners of a window, for resizing.
enum class Kante { oben, unten, links, rechts, oben_links, oben_rechts, unten_links, unten_rechts };

// An inner size without a place.
struct Groesse {
  int breite = 0;
  int hoehe = 0;
  bool operator==(const Groesse&) const = default;
};

// A window is created hidden, and undecorated unless asked; fenster_zeigen() shows it.
struct Fensteroptionen {
  std::string label;
  std::string titel;
  std::optional<Rechteck> platz;  // none: default size, placed by the system
  std::optional<Groesse> groesse;  // without platz: this inner size, placed by the system
  // The system's title bar and frame (drawn by the window manager); the page-drawn resize
  // borders are then not emulated.
  bool dekoriert = false;
  // No minimise and no maximise action: the window manager offers move, resize and close only.
  bool nur_schliessen = false;
  // The window that owns it: kept above it and destroyed with it. An unknown label is ignored.
  std::optional<std::string> besitzer;
  int min_breite = 0;
  int min_hoehe = 0;
  // Set: a close request (window manager, fenster_schliessen_anfragen) only reports
  // `schliessen_angefragt` and the window stays; the shell decides. Unset: the request is
  // reported and the window then closes.
  bool schliessen_abfangen = false;
  std::optional<Farbe> hintergrund;  // none: the theme's background
};

struct Webviewoptionen {
  std::string label;
  std::string fenster;                  // label of the window that holds it
  std::string adresse;                  // first address; empty: about:blank
  std::optional<Rechteck> platz;        // in the window; none: fills it
  bool devtools = false;
  bool fenster_oeffnen = false;         // window.open without a user gesture reaches the shell
  std::optional<std::string> user_agent;
  std::vector<std::string> init_skripte;  // main frame, before the page's own scripts
  // WebKit features by identifier, switched on or off; an identifier the engine does not
  // know is skipped.
  std::vector<std::pair<std::string, bool>> schalter;
  bool fokussiert = false;                // takes the keyboard focus when it is created
  std::optional<Farbe> hintergrund;       // drawn before the page paints; none: white
  bool kontextmenue = true;               // false: a right click opens no menu at all
};

// Events of the event loop that reach the run callback.
enum class Laufereignis { bereit, ende };

// `fokus`: the window got the keyboard focus; `zustand`: minimised or maximised changed;
// `zerstoert`: the window is gone (its webviews with it), the last event of its label.
enum class Fensterereignisart {
  schliessen_angefragt,
  fokus,
  fokus_verloren,
  verschoben,
  groesse,
  zustand,
  skalierung,
  zerstoert
};

struct Fensterereignis {
  std::string label;
  Fensterereignisart art;
};

// The document title of a webview changed ("" while it has none).
struct Titelereignis {
  std::string webview;
  std::string titel;
};

// Events of a webview's main frame. `fehlgeschlagen` ends a navigation that failed (the engine
// shows no page of its own then; the `abgeschlossen` after it carries erfolg false);
// `zertifikat` reports a refused server certificate before that failure; `dokument`: the main
// frame's document is ready (its DOM content loaded); `prozess_beendet`: the page's process has
// ended and the page with it (`fehlerbereich` names the reason); the view then shows the
// engine's page for it, from which the user loads the address again.
enum class Ladeereignisart { gestartet, uebernommen, abgeschlossen, fehlgeschlagen, zertifikat, dokument, prozess_beendet };

struct Ladeereignis {
  std::string webview;
  Ladeereignisart art;
  std::string adresse;
  std::uint64_t nummer = 0;    // the webview's navigation number (1, 2, ... per webview)
  bool erfolg = true;          // abgeschlossen: false after a failure of the same navigation
  int http_status = 0;         // abgeschlossen: the main resource's HTTP status, 0 when none
  std::string fehlerbereich;   // fehlgeschlagen: the error domain's name (g_quark_to_string);
                               // prozess_beendet: the reason's name
  int fehlercode = 0;          // fehlgeschlagen: the error code in that domain
  std::uint32_t tls_flaggen = 0;  // zertifikat: the GTlsCertificateFlags of the refusal
};

// A navigation of a webview's main frame, asked before its document replaces the current one.
struct Navigation {
  std::string webview;
  std::string adresse;
  std::uint64_t nummer = 0;  // the navigation number its load events carry
  bool umleitung = false;    // a server redirect of the navigation
  // Asked before the engine sends the request, at a stage that does not tell the main frame's
  // navigations from a subframe's: the filter only says whether it would let the navigation go
  // ahead and does nothing else. A main-frame navigation it would not let go ahead is then held
  // before its request leaves and asked about again (without `vorab`).
  bool vorab = false;
};

// A page's window.open (or a link with a target window); `geste`: a user action started it.
struct Fensteranfrage {
  std::string webview;
  std::string adresse;
  bool geste = false;
  // For an action address (quorva-fenster:): whether the webview's main frame opened it. The
  // engine does not say which frame asks; the web-process extension marks what the main frame
  // opens, so that every other frame's action addresses can be refused.
  bool hauptrahmen = true;
  // Builds and shows the new window with its webview, which loads the requested address (a
  // webview of its own, not related to the opener: the page's window.open gets no handle).
  // Only during the handler's call; at most once.
  std::function<PErgebnis<void>(const Fensteroptionen&, const Webviewoptionen&)> oeffnen;
};

// Where a download is written: an absolute path; an existing file there is replaced only when
// `ueberschreiben` is set (the user confirmed it), else the download fails and the file stays.
struct Downloadziel {
  std::filesystem::path pfad;
  bool ueberschreiben = false;
  bool operator==(const Downloadziel&) const = default;
};
struct DownloadAbbrechen {
  bool operator==(const DownloadAbbrechen&) const = default;
};
using Downloadantwort = std::variant<Downloadziel, DownloadAbbrechen>;

// A download that a webview started; it writes nothing until it is answered.
struct Download {
  std::string webview;    // label of the webview that started it; empty when none of ours
  std::string dateiname;  // the file name the server or page suggested, as the engine gives it
  // Gives the download its target. From any thread; only the first answer counts. A download
  // whose answer is dropped unanswered is cancelled.
  std::function<void(Downloadantwort)> antworten;
};

// A cookie of the web context's store.
struct Cookie {
  std::string name;
  std::string wert;
  std::string domain;
  std::string pfad;
  bool sitzung = true;  // no expiry: it lives for the browser session only
  bool operator==(const Cookie&) const = default;
};

// The JSON argument text of a call: a text of its own, or a view into the data the bridge
// received, which the holder keeps alive, so that a print request's tens of megabytes are not
// copied on the way to its command. Copies share the text.
class Argumenttext {
 public:
  Argumenttext() = default;
  Argumenttext(std::string text);
  Argumenttext(const char* text) : Argumenttext(std::string(text)) {}
  // `text` stays valid for as long as `halter` lives.
  Argumenttext(std::string_view text, std::shared_ptr<const void> halter)
      : halter_(std::move(halter)), text_(text) {}
  std::string_view text() const { return text_; }
  operator std::string_view() const { return text_; }
  std::size_t size() const { return text_.size(); }
  // Lets go of this copy's hold on the text; it reads as empty afterwards.
  void loslassen() {
    halter_.reset();
    text_ = {};
  }

 private:
  std::shared_ptr<const void> halter_;
  std::string_view text_;
};

// One IPC call that the bridge has admitted.
struct Aufruf {
  std::string befehl;
  // A command may let go of it once it has read it (a print request's text is far larger than
  // the job it becomes); nothing reads it after the command.
  Argumenttext argumente;
  std::string webview;    // label of the calling webview
  std::string fenster;    // label of its window
  std::string adresse;    // the calling document's own address at call time
  // Answers the page: a JSON value, or (ok false) an error value as JSON text. May be called
  // from any thread; only the first answer counts.
  std::function<void(bool ok, std::string json)> antworten;
};

// The error value of a call that names no command the bridge could read.
inline constexpr std::string_view NICHT_ERLAUBT = "nicht erlaubt";

// The error text of a call that the access table refuses: it names the command.
std::string verweigert_text(std::string_view befehl);

// Posts closures to the main thread of a platform; what a posting handle holds.
class Postziel {
 public:
  virtual ~Postziel() = default;
  // False when the closure was dropped (the loop has ended).
  virtual bool posten(std::function<void()> aufgabe) = 0;
  virtual bool ist_hauptthread() const = 0;
};

// A copyable handle that posts to the main thread of the platform that made it, from any
// thread. It outlives the platform: once the loop has ended or the platform is gone, posted
// closures are dropped unrun (and released at once). An empty handle drops everything.
class Posthandle {
 public:
  Posthandle() = default;
  explicit Posthandle(std::shared_ptr<Postziel> ziel) : ziel_(std::move(ziel)) {}
  // False when the closure was dropped unrun.
  bool posten(std::function<void()> aufgabe) const { return ziel_ && ziel_->posten(std::move(aufgabe)); }
  bool ist_hauptthread() const { return ziel_ && ziel_->ist_hauptthread(); }

 private:
  std::shared_ptr<Postziel> ziel_;
};

// A key pressed in a webview that intercepts keys (tasten.cpp), before its page sees it.
// `zeichen` is what the key gives in the keyboard's first layout group without any modifier
// (lower case for letters, '\t' for Tab); `ziffer` is 1 to 9 for the keys in the places of the
// digit row's 1 to 9, whatever they give in the layout in force, and for the keypad's digits
// while Num Lock is on, else 0. AltGr counts as `altgr`, never as Ctrl with Alt.
// Keys without a character that the engine's own shortcuts use; `null` is the digit row's 0 by
// its place (whatever the layout puts there) or the keypad's 0.
enum class Sondertaste : std::uint8_t { keine, f5, pfeil_links, pfeil_rechts, null };

struct Tastendruck {
  std::string webview;
  char32_t zeichen = 0;
  int ziffer = 0;
  Sondertaste sonder = Sondertaste::keine;
  bool strg = false;
  bool umschalt = false;
  bool alt = false;
  bool altgr = false;
  bool wiederholt = false;  // the key is held: a repeat of a press with no release since
  bool zurueck = false;     // the press the page left, handed back by the engine (a repeat too)
};
// True: the key is handled and never reaches the page or the engine.
using Tastenhandler = std::function<bool(const Tastendruck&)>;

// The words of a tab's find bar (Ctrl+F) in the user's language: the field's placeholder, the
// tooltips of its buttons, and what it says of the matches.
struct Suchtexte {
  std::string feld;
  std::string voriger;
  std::string naechster;
  std::string schliessen;
  std::string keine_treffer;
  std::function<std::string(unsigned anzahl)> treffer;
};

// The context menu a webview that intercepts menus (kontextmenue.cpp) is about to show: the
// link under the pointer and the names of the engine's entries in order ("openLinkInNewWindow",
// "openLink", "copyLinkLocation", "copy", "paste", ..., "other" for one without a name here).
struct Kontextmenue {
  std::string webview;
  std::optional<std::string> link;
  std::vector<std::string> eintraege;
};
// An entry of the shell's own; an empty text is a separator line. `auswahl` runs on the main
// thread when the user chooses it.
struct Menuepunkt {
  std::string text;
  std::function<void()> auswahl;
};
// What becomes of that menu: the engine's entries of these names leave it, and the own entries
// come first. An empty change shows the menu as it is.
struct Menueaenderung {
  std::vector<std::string> entfernen;
  std::vector<Menuepunkt> vorne;
};
using Kontextmenuehandler = std::function<Menueaenderung(const Kontextmenue&)>;

// The notification item (tray.cpp). An entry with an empty id is a separator line.
struct Traypunkt {
  std::string id;
  std::string text;
};
struct Trayoptionen {
  std::string id;
  std::string titel;          // what the desktop shows for the item
  std::string bild;           // PNG bytes; empty or unusable: the item has no picture
  std::vector<Traypunkt> menue;
  std::string mittelklick;    // the id of the entry that a middle click on the item chooses
};

// False: no such command.
using Befehlshandler = std::function<bool(Aufruf)>;
// False: the navigation is refused.
using Navigationsfilter = std::function<bool(const Navigation&)>;

class Plattform {
 public:
  virtual ~Plattform() = default;

  // --- Event loop -------------------------------------------------------------------------
  // Runs the closure on the main thread later. From any thread; a closure posted after the
  // loop ended is dropped unrun.
  virtual void posten(std::function<void()> aufgabe) = 0;
  virtual bool ist_hauptthread() const = 0;
  // Runs the event loop until beenden(); the callback gets `bereit` once the loop runs and
  // `ende` just before it returns.
  virtual void laufen(std::function<void(Laufereignis)> ereignis) = 0;
  virtual void beenden() = 0;
  // The handle for detached threads and sleepers; from any thread.
  virtual Posthandle posthandle() const = 0;

  // --- Windows (main thread) -----------------------------------------------------------------
  virtual PErgebnis<void> fenster_erstellen(const Fensteroptionen& optionen) = 0;
  virtual PErgebnis<void> fenster_zeigen(const std::string& label) = 0;
  virtual void fenster_verbergen(const std::string& label) = 0;
  // Destroys the window and its webviews at once (the `zerstoert` event follows).
  virtual void fenster_schliessen(const std::string& label) = 0;
  // Asks the window to close as the window manager's close button does: the
  // `schliessen_angefragt` event follows later, and the window closes unless it intercepts.
  virtual void fenster_schliessen_anfragen(const std::string& label) = 0;
  virtual PErgebnis<void> fenster_maximieren(const std::string& label, bool maximiert) = 0;
  virtual void fenster_minimieren(const std::string& label) = 0;
  virtual void fenster_entminimieren(const std::string& label) = 0;
  virtual bool fenster_maximiert(const std::string& label) const = 0;
  virtual bool fenster_minimiert(const std::string& label) const = 0;
  virtual bool fenster_sichtbar(const std::string& label) const = 0;
  // Raises and focuses the window; `token` is the activation token of the start that asks.
  virtual void fenster_nach_vorn(const std::string& label, const std::string& token) = 0;
  virtual void fenster_fokussieren(const std::string& label) = 0;
  // The window's frame position and its size as it is now.
  virtual std::optional<Rechteck> fenster_platz(const std::string& label) const = 0;
  // Moves and sizes the window; a hidden window stays hidden, a maximised one gets it as its
  // normal rectangle.
  virtual void fenster_platz_setzen(const std::string& label, const Rechteck& platz) = 0;
  virtual std::optional<Platzierung> fenster_platzierung(const std::string& label) const = 0;
  // The screen position and size of the area that holds the webviews.
  virtual std::optional<Rechteck> fenster_innen(const std::string& label) const = 0;
  // The frame the window manager draws around the window, also before the window is first
  // shown (then the window manager's estimate); none for an unknown window or while no window
  // manager tells it.
  virtual std::optional<Rahmen> fenster_rahmen(const std::string& label) = 0;
  // The monitor that holds most of the window; none for an unknown window.
  virtual std::optional<Monitor> fenster_monitor(const std::string& label) const = 0;
  // Always 1 for an existing window (see the unit convention above).
  virtual std::optional<int> fenster_skalierung(const std::string& label) const = 0;
  // Whether the window's theme is dark (light text on a dark ground); none for an unknown window.
  virtual std::optional<bool> fenster_dunkel(const std::string& label) const = 0;
  virtual void fenster_titel_setzen(const std::string& label, const std::string& titel) = 0;
  virtual bool fenster_existiert(const std::string& label) const = 0;
  // The labels of every window of the shell, in byte order.
  virtual std::vector<std::string> alle_fenster() const = 0;
  // The page-drawn drag area and resize borders: start moving or resizing with the pointer
  // button that is down.
  virtual void fenster_ziehen_beginnen(const std::string& label) = 0;
  virtual void fenster_groesse_beginnen(const std::string& label, Kante kante) = 0;
  virtual std::vector<Monitor> monitore() const = 0;
  virtual std::optional<Punkt> zeiger() const = 0;
  virtual std::optional<std::string> fenster_unter_zeiger() const = 0;
  virtual void fensterereignisse_setzen(std::function<void(const Fensterereignis&)> handler) = 0;

  // --- Webviews (main thread) ----------------------------------------------------------------
  virtual PErgebnis<void> webview_erstellen(const Webviewoptionen& optionen) = 0;
  virtual void webview_laden(const std::string& label, const std::string& adresse) = 0;
  // The address the webview names now (the target of a navigation from its start on).
  virtual std::optional<std::string> webview_adresse(const std::string& label) const = 0;
  // The address of the document the webview shows: the last one its main frame committed (also
  // one restored from the history), "" before the first. Unlike webview_adresse it never names
  // a navigation's target before that navigation commits, nor one that was called off.
  virtual std::optional<std::string> webview_dokument(const std::string& label) const = 0;
  virtual std::optional<std::string> fenster_der_webview(const std::string& label) const = 0;
  virtual void webview_platz_setzen(const std::string& label, const std::optional<Rechteck>& platz) = 0;
  virtual void webview_sichtbar(const std::string& label, bool sichtbar) = 0;
  virtual void webview_fokussieren(const std::string& label) = 0;
  virtual void webview_schliessen(const std::string& label) = 0;
  // Moves a live webview into another window at the rectangle (none: it fills the window). Its
  // page, input and bridge identity stay; the next bridge call names the new window.
  virtual PErgebnis<void> webview_verlegen(const std::string& label, const std::string& fenster,
                                           const std::optional<Rechteck>& platz) = 0;
  // Evaluates script text in the main frame; `fertig` gets the result as JSON text.
  virtual void skript_ausfuehren(const std::string& label, const std::string& skript,
                                 std::function<void(PErgebnis<std::string>)> fertig) = 0;
  virtual void ladeereignisse_setzen(std::function<void(const Ladeereignis&)> handler) = 0;
  virtual void titelereignisse_setzen(std::function<void(const Titelereignis&)> handler) = 0;
  // Asked for main-frame navigations only; subframes load within the page's rules.
  virtual void navigationsfilter_setzen(Navigationsfilter filter) = 0;
  // Receives every new-window request of every webview; a request the handler does not open
  // is refused. Without a handler every request is refused.
  virtual void neue_fenster_setzen(std::function<void(Fensteranfrage&)> handler) = 0;
  // Hands the address to the user's default handler for its scheme (g_app_info_launch_default_
  // for_uri; never a shell command line). The outcome is not reported.
  virtual void extern_oeffnen(const std::string& adresse) = 0;
  // Receives on the main thread the downloads of the webviews that intercept them. Downloads of
  // other webviews, and every download while there is no handler, go where the engine puts
  // them by default.
  virtual void downloads_setzen(std::function<void(Download)> handler) = 0;
  // The webview's downloads go to the download handler.
  virtual void downloads_abfangen(const std::string& webview) = 0;
  // The user's download folder; none when it cannot be had.
  virtual std::optional<std::filesystem::path> download_ordner() const = 0;

  // --- IPC bridge ---------------------------------------------------------------------------
  // Receives every admitted call on the main thread.
  virtual void befehle_setzen(Befehlshandler handler) = 0;
  // Adds a capability to the access table while the shell runs; from any thread. An unknown
  // permission is an error and adds nothing.
  virtual PErgebnis<void> faehigkeit_hinzufuegen(const konfiguration::Faehigkeit& faehigkeit) = 0;

  // --- Blocking pool ------------------------------------------------------------------------
  virtual void blockierend(std::function<void()> arbeit) = 0;

  // --- Message boxes ------------------------------------------------------------------------
  // Shows one box with an OK button and returns when it is closed. From any thread.
  virtual void meldung_zeigen(const std::optional<std::string>& besitzer, const std::string& titel,
                              const std::string& text, bool fehler) = 0;

  // --- Engine facts -------------------------------------------------------------------------
  // The version of the running web engine ("2.50.6") and the user agent it sends by default.
  virtual std::string engine_version() const = 0;
  virtual std::string standard_user_agent() const = 0;

  // --- Keys and context menus of webviews (main thread) -------------------------------------
  // The webview's key presses go to the key handler before its page sees them.
  virtual void tasten_abfangen(const std::string& webview) = 0;
  virtual void tastenhandler_setzen(Tastenhandler handler) = 0;
  // The webview's context menus go to the menu handler before they are shown.
  virtual void kontextmenue_abfangen(const std::string& webview) = 0;
  virtual void kontextmenue_setzen(Kontextmenuehandler handler) = 0;
  // Loads the webview's page again.
  virtual void webview_neu_laden(const std::string& label) = 0;
  // The engine's own shortcuts (enginetasten.hpp) for the webview: they act on the keys that
  // neither the key handler nor the page took, as the engine hands them on after the page.
  virtual void enginetasten_geben(const std::string& webview) = 0;
  // The words of the find bar that the engine's Ctrl+F opens in those webviews.
  virtual void suchtexte_setzen(Suchtexte texte) = 0;

  // --- Notification item and information box (main thread) ---------------------------------
  // Shows the item until the process ends; `auswahl` gets the id of each chosen entry on the
  // main thread. A desktop that offers no place for it yet gets it once it does (and again
  // after its panel restarted); an error only when that can never happen (no session bus).
  virtual PErgebnis<void> tray_erstellen(const Trayoptionen& optionen,
                                         std::function<void(const std::string& id)> auswahl) = 0;
  // Shows an information box that stays open beside the windows (no nested loop: the event
  // loop, and a quit, go on while it is open); `geschlossen` runs on the main thread when the
  // user closes it, never after the loop has ended.
  virtual void hinweis_zeigen(const std::optional<std::string>& besitzer, const std::string& titel,
                              const std::string& text, std::function<void()> geschlossen) = 0;

  // --- End of the session -------------------------------------------------------------------
  // Called on the main thread when the session ends (SIGTERM or SIGHUP for the process); the
  // process then no longer ends by itself: the handler decides. Process-wide, one handler.
  virtual void sitzungsende_setzen(std::function<void()> handler) = 0;
  // Called on the main thread with true when logind announces a shutdown (PrepareForShutdown on
  // the system bus) and with false when it is called off; only signals sent by logind itself
  // count. Without a system bus nothing is ever reported. Process-wide, one handler.
  virtual void herunterfahren_setzen(std::function<void(bool)> handler) = 0;

  // --- Cookies (main thread) ----------------------------------------------------------------
  // The cookies of the web context's store that a request to the address would carry; no
  // webview is needed. `fertig` runs later on the main thread.
  virtual void cookies_lesen(const std::string& adresse,
                             std::function<void(PErgebnis<std::vector<Cookie>>)> fertig) = 0;
  // Deletes the cookie (matched by name, domain and path); `fertig` runs on the main thread once
  // the store has dropped it.
  virtual void cookie_loeschen(const Cookie& cookie, std::function<void(PErgebnis<void>)> fertig) = 0;
};

// Asks the main thread from another thread and waits for the answer; none when the loop has
// ended and the question was dropped. On the main thread the question runs at once. Works with
// the platform and with a posting handle.
template <class Ziel, class F>
auto fragen(Ziel&& plattform, F frage) -> std::optional<std::invoke_result_t<F&>> {
  using T = std::invoke_result_t<F&>;
  static_assert(!std::is_void_v<T>, "a question has an answer");
  if (plattform.ist_hauptthread()) return frage();
  struct Zustand {
    std::promise<std::optional<T>> versprechen;
    bool beantwortet = false;
    ~Zustand() {
      if (!beantwortet) versprechen.set_value(std::nullopt);
    }
  };
  auto zustand = std::make_shared<Zustand>();
  auto antwort = zustand->versprechen.get_future();
  plattform.posten([zustand = std::move(zustand), frage = std::move(frage)]() mutable {
    zustand->versprechen.set_value(frage());
    zustand->beantwortet = true;
  });
  return antwort.get();
}

}  // namespace quorva::plattform
