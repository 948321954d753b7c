#pragma once
// The Linux backend of the platform layer: GTK 3 on X11 and WebKitGTK 4.1. Its parts lie in files
// of the same names as the double's (schleife, fenster, webviews, bruecke, downloads, dienste,
// sitzungsende); plattform.cpp starts it and holds the web context and the local pages.
//
// Lifetimes: a window or webview record lives until its widget is disposed, not only until it
// is destroyed; from its destroy on it is out of the label maps and marked dead, and every
// signal handler checks that mark first, so no signal reaches a freed record or a platform
// that is gone.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "konfiguration/lokale_seiten.hpp"
#include "konfiguration/zugriff.hpp"
#include "plattform/arbeitspool.hpp"
#include "plattform/einzelinstanz.hpp"
#include "plattform/plattform.hpp"

typedef struct _GMainLoop GMainLoop;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace quorva::plattform {

// A main-frame navigation whose server has not begun its answer after this long is stopped and
// reported as timed out; once the answer has begun, the load is never stopped, however long the
// rest of its body takes (a report the ERP needs minutes to build, a form post whose work the
// server finishes anyway). Measured on WebKitGTK 2.50.6: against a server that accepts the
// connection and never answers, the engine itself gives up on nothing (still loading after
// 200 s); and the first sign of an answer that reaches the shell is the response stage of the
// main resource, with the commit right after it, which come once the headers and 512 bytes of
// the body (the engine's content sniffing), or all of a shorter body, are there (GUI test of the
// backend): headers with fewer bytes and then silence look like silence. The figure is that of
// the engine on Windows: Chromium, which WebView2 runs, ends a request that has had no answer
// for 300 s with net::ERR_TIMED_OUT (WebView2's status TIMEOUT), as Firefox does after its
// network.http.response.timeout of 300 s.
inline constexpr unsigned LADEFRIST_MS = 300000;

struct Linuxoptionen {
  std::filesystem::path datenordner;         // the storage root of the webviews
  std::filesystem::path erweiterungsordner;  // holds the web-process extension
  std::vector<std::span<const konfiguration::Seitendatei>> seiten;  // served on the local origin
  konfiguration::Zugriffstabelle* zugriff = nullptr;  // must outlive the platform; grows at run time
  std::size_t blockierende_threads = 4;
  // The load limit of the webviews. The program always keeps LADEFRIST_MS; only tests of the
  // platform layer set a short one, to see the limit at work without waiting five minutes.
  unsigned ladefrist_ms = LADEFRIST_MS;
};

// The answer of an extra URI scheme (used by tests for pages of other origins).
struct Schemaantwort {
  std::string daten;
  std::string inhaltstyp;
  konfiguration::Kopfzeilen kopfzeilen;
};
using Schemahandler =
    std::function<void(const std::string& adresse, std::function<void(std::optional<Schemaantwort>)> antworten)>;

class LinuxPlattform : public Plattform {
 public:
  // Initialises GTK on the X11 backend (on the calling thread, which becomes the main thread),
  // draws the invoke key and builds the one web context. Fails without a display or without a
  // key from the kernel.
  static PErgebnis<std::unique_ptr<LinuxPlattform>> starten(Linuxoptionen optionen);
  ~LinuxPlattform() override;

  // An extra URI scheme, registered as secure and CORS-enabled. Before the first webview.
  void schema_registrieren(const std::string& schema, Schemahandler handler);
  // Watches the single-instance guard: every hand-over reaches `handler` on the main thread.
  void instanz_beobachten(Einzelinstanz& instanz, std::function<void(const Zweitstart&)> handler);
  // The GTK window of a window label (for dialogs modal to it); null when there is none.
  GtkWindow* gtk_fenster(const std::string& label) const;
  // Writes a PNG of what the webview shows.
  void schnappschuss(const std::string& webview, const std::filesystem::path& ziel,
                     std::function<void(PErgebnis<void>)> fertig);

  void posten(std::function<void()> aufgabe) override;
  bool ist_hauptthread() const override;
  void laufen(std::function<void(Laufereignis)> ereignis) override;
  void beenden() override;
  Posthandle posthandle() const override;

  PErgebnis<void> fenster_erstellen(const Fensteroptionen& optionen) override;
  PErgebnis<void> fenster_zeigen(const std::string& label) override;
  void fenster_verbergen(const std::string& label) override;
  void fenster_schliessen(const std::string& label) override;
  void fenster_schliessen_anfragen(const std::string& label) override;
  PErgebnis<void> fenster_maximieren(const std::string& label, bool maximiert) override;
  void fenster_minimieren(const std::string& label) override;
  void fenster_entminimieren(const std::string& label) override;
  bool fenster_maximiert(const std::string& label) const override;
  bool fenster_minimiert(const std::string& label) const override;
  bool fenster_sichtbar(const std::string& label) const override;
  void fenster_nach_vorn(const std::string& label, const std::string& token) override;
  void fenster_fokussieren(const std::string& label) override;
  std::optional<Rechteck> fenster_platz(const std::string& label) const override;
  void fenster_platz_setzen(const std::string& label, const Rechteck& platz) override;
  std::optional<Platzierung> fenster_platzierung(const std::string& label) const override;
  std::optional<Rechteck> fenster_innen(const std::string& label) const override;
  std::optional<Rahmen> fenster_rahmen(const std::string& label) override;
  std::optional<Monitor> fenster_monitor(const std::string& label) const override;
  std::optional<int> fenster_skalierung(const std::string& label) const override;
  std::optional<bool> fenster_dunkel(const std::string& label) const override;
  void fenster_titel_setzen(const std::string& label, const std::string& titel) override;
  bool fenster_existiert(const std::string& label) const override;
  std::vector<std::string> alle_fenster() const override;
  void fenster_ziehen_beginnen(const std::string& label) override;
  void fenster_groesse_beginnen(const std::string& label, Kante kante) override;
  std::vector<Monitor> monitore() const override;
  std::optional<Punkt> zeiger() const override;
  std::optional<std::string> fenster_unter_zeiger() const override;
  void fensterereignisse_setzen(std::function<void(const Fensterereignis&)> handler) override;

  PErgebnis<void> webview_erstellen(const Webviewoptionen& optionen) override;
  void webview_laden(const std::string& label, const std::string& adresse) override;
  std::optional<std::string> webview_adresse(const std::string& label) const override;
  std::optional<std::string> webview_dokument(const std::string& label) const override;
  std::optional<std::string> fenster_der_webview(const std::string& label) const override;
  void webview_platz_setzen(const std::string& label, const std::optional<Rechteck>& platz) override;
  void webview_sichtbar(const std::string& label, bool sichtbar) override;
  void webview_fokussieren(const std::string& label) override;
  void webview_schliessen(const std::string& label) override;
  PErgebnis<void> webview_verlegen(const std::string& label, const std::string& fenster,
                                   const std::optional<Rechteck>& platz) override;
  void skript_ausfuehren(const std::string& label, const std::string& skript,
                         std::function<void(PErgebnis<std::string>)> fertig) override;
  void ladeereignisse_setzen(std::function<void(const Ladeereignis&)> handler) override;
  void titelereignisse_setzen(std::function<void(const Titelereignis&)> handler) override;
  void navigationsfilter_setzen(Navigationsfilter filter) override;
  void neue_fenster_setzen(std::function<void(Fensteranfrage&)> handler) override;
  void extern_oeffnen(const std::string& adresse) override;
  void downloads_setzen(std::function<void(Download)> handler) override;
  void downloads_abfangen(const std::string& webview) override;
  std::optional<std::filesystem::path> download_ordner() const override;

  void befehle_setzen(Befehlshandler handler) override;
  PErgebnis<void> faehigkeit_hinzufuegen(const konfiguration::Faehigkeit& faehigkeit) override;
  void blockierend(std::function<void()> arbeit) override;
  void tasten_abfangen(const std::string& webview) override;
  void tastenhandler_setzen(Tastenhandler handler) override;
  void kontextmenue_abfangen(const std::string& webview) override;
  void kontextmenue_setzen(Kontextmenuehandler handler) override;
  void webview_neu_laden(const std::string& label) override;
  void enginetasten_geben(const std::string& webview) override;
  PErgebnis<void> tray_erstellen(const Trayoptionen& optionen,
                                 std::function<void(const std::string& id)> auswahl) override;
  // The notification item made anew from its options, as the watch over a new item does with
  // one that does not reach the watcher; false without an item.
  bool tray_erneuern();
  void hinweis_zeigen(const std::optional<std::string>& besitzer, const std::string& titel, const std::string& text,
                      std::function<void()> geschlossen) override;
  void meldung_zeigen(const std::optional<std::string>& besitzer, const std::string& titel,
                      const std::string& text, bool fehler) override;
  std::string engine_version() const override;
  std::string standard_user_agent() const override;
  void sitzungsende_setzen(std::function<void()> handler) override;
  void herunterfahren_setzen(std::function<void(bool)> handler) override;
  void cookies_lesen(const std::string& adresse,
                     std::function<void(PErgebnis<std::vector<Cookie>>)> fertig) override;
  void cookie_loeschen(const Cookie& cookie, std::function<void(PErgebnis<void>)> fertig) override;

  struct Fenster;
  struct Webview;
  struct Postfach;
  struct Downloadweiche;
  struct Sitzungsende;
  struct Bedienung;
  struct Abfragen;
  struct Farbwahl;

 private:
  LinuxPlattform(Linuxoptionen optionen, std::string aufrufschluessel);
  Fenster* fenster_suchen(const std::string& label) const;
  Webview* webview_suchen(const std::string& label) const;
  static void lokal_beantworten(WebKitURISchemeRequest* anfrage, void* daten);
  // The window is being destroyed: its record and those of its webviews leave the maps.
  void fenster_entfernen(Fenster* f);
  void webview_entfernen(Webview* w);
  // Makes the view of the options and takes it into the window, without loading anything.
  PErgebnis<WebKitWebView*> view_bauen(const Webviewoptionen& o);
  void fensterereignis_melden(const std::string& label, Fensterereignisart art);

  friend struct Rueckrufe;

  Linuxoptionen optionen_;
  std::thread::id hauptthread_;
  std::shared_ptr<Postfach> postfach_;  // closures posted to the main loop and not yet run
  GMainLoop* schleife_ = nullptr;
  WebKitWebContext* kontext_ = nullptr;
  std::string aufrufschluessel_;
  // Live records only; a record itself is freed when its widget is disposed.
  std::map<std::string, Fenster*> fenster_;
  std::map<std::string, Webview*> webviews_;
  std::map<std::string, std::unique_ptr<Schemahandler>> schemata_;
  std::function<void(const Fensterereignis&)> fensterhandler_;
  std::function<void(const Ladeereignis&)> ladehandler_;
  std::function<void(const Titelereignis&)> titelhandler_;
  Navigationsfilter filter_;
  std::function<void(Fensteranfrage&)> fensteranfragen_;
  Befehlshandler befehle_;
  std::shared_ptr<Downloadweiche> downloads_;
  std::shared_ptr<Sitzungsende> sitzungsende_;
  // The desktop's colour scheme, followed from the start on (farbschema.cpp).
  std::shared_ptr<Farbwahl> farbwahl_;
  Arbeitspool pool_;
  // Keys, context menus, the notification item and the information boxes (tasten.cpp,
  // tray.cpp); made on first use, let go with the platform.
  std::shared_ptr<Bedienung> bedienung();
  std::shared_ptr<Bedienung> bedienung_;
  // The pages' dialogs open now and how the windows stood before (abfragen.cpp); made on first use.
  std::shared_ptr<Abfragen> abfragen_;
};

// When the program was started to show one message box (the fault path's child process):
// shows it and gives the exit code. None for a normal start. Call first thing in main().
std::optional<int> meldungsprozess(int argc, char** argv);

// How the desktop tells the program's windows: the X class of every window (both parts of
// WM_CLASS, which the desktop entry names as StartupWMClass), the name an untitled window shows
// and the icon every window carries (the message boxes, the settings window, the save dialog).
struct Anwendungsbild {
  std::string klasse;
  std::string name;
  std::string_view symbol;  // PNG bytes
};

// Records it for the process before the toolkit starts; starten() and meldungsprozess() give it
// to the toolkit once it runs.
void anwendung_vorstellen(Anwendungsbild bild);

}  // namespace quorva::plattform
