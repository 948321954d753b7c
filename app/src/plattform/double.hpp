#pragma once
// The in-memory double of the platform layer: it records every call, keeps windows and webviews
// as plain records, runs posted closures when the test pumps them, and fails an operation when
// told to. Its lifetime check lists every call that named a window or webview that does not
// exist (any more), so a test sees a shell that reaches for a destroyed record. Its parts lie
// in plattform/double, one file per concern as in the GTK backend.

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "konfiguration/zugriff.hpp"
#include "plattform/arbeitspool.hpp"
#include "plattform/plattform.hpp"

namespace quorva::plattform {

class PlattformDouble : public Plattform {
 public:
  struct Fensterdaten {
    Fensteroptionen optionen;
    bool sichtbar = false;
    bool maximiert = false;
    bool minimiert = false;
    Rechteck platz{0, 0, 800, 600};  // the normal rectangle
    bool dunkel = false;             // the window's theme
  };
  struct Webviewdaten {
    Webviewoptionen optionen;  // `fenster` and `platz` follow moves and placements
    std::string adresse;
    std::string dokument;  // the document it shows (webview_dokument)
    bool sichtbar = true;
  };
  struct Antwort {
    bool ok = false;
    std::string json;
  };

  // The thread that builds the double counts as the main thread. The access table is shared
  // with the caller, who may add capabilities to it too.
  explicit PlattformDouble(konfiguration::Zugriffstabelle* zugriff = nullptr);
  ~PlattformDouble() override;

  // --- Test controls ------------------------------------------------------------------------
  // Operations named here fail (e.g. "fenster_erstellen", "fenster_zeigen", "webview_erstellen",
  // "webview_verlegen"; a query named here gives none).
  void fehlschlagen(const std::string& operation);
  // Runs the posted closures (also those posted meanwhile); returns how many ran.
  std::size_t abarbeiten();
  // From now on posted closures are dropped unrun, as after the end of the loop.
  void schleife_beendet();
  // Every call so far, e.g. "fenster_nach_vorn main".
  std::vector<std::string> protokoll() const;
  std::optional<Fensterdaten> fenster(const std::string& label) const;
  std::optional<Webviewdaten> webview(const std::string& label) const;
  void zeiger_setzen(std::optional<Punkt> p) { zeiger_ = p; }
  void monitore_setzen(std::vector<Monitor> m) { monitore_ = std::move(m); }
  // The theme of windows created from now on.
  void dunkel_setzen(bool dunkel) { dunkel_ = dunkel; }
  // The window manager's frame of every window (none: no window manager tells it).
  void rahmen_setzen(std::optional<Rahmen> r) { rahmen_ = r; }
  void skriptantwort_setzen(std::string json) { skriptantwort_ = std::move(json); }
  // A page of the webview calls a command through the bridge: the access table decides, then
  // the command handler runs; the answer is what the page would receive (once answered).
  std::shared_ptr<std::optional<Antwort>> seite_ruft(const std::string& webview, const std::string& befehl,
                                                     const std::string& argumente, const std::string& adresse);
  // Asks the navigation filter as a main-frame navigation would (a server redirect when
  // `umleitung`); an allowed one becomes the webview's address.
  bool navigieren(const std::string& webview, const std::string& adresse, bool umleitung = false);
  // Asks the navigation filter as before the request leaves (`vorab`); changes nothing itself.
  bool vorab_fragen(const std::string& webview, const std::string& adresse, bool umleitung = false);
  // The webview shows a document of its history again without any decision (as the engine
  // restores one from its back-forward cache): both addresses become it.
  void dokument_zeigen(const std::string& webview, const std::string& adresse);
  // The engine names a navigation's target that has not committed (or was called off, as after
  // "stay" in a leave prompt): webview_adresse names it, webview_dokument does not.
  void ziel_nennen(const std::string& webview, const std::string& adresse);
  // A page of the webview asks for a new window; true when the handler opened one (its window
  // and webview are then records of the double, the webview at the requested address).
  // `hauptrahmen` false: a frame other than the main frame asks.
  bool fenster_anfragen(const std::string& webview, const std::string& adresse, bool geste, bool hauptrahmen = true);
  // The addresses handed to the user's default handlers, in order.
  std::vector<std::string> extern_geoeffnet() const;
  // A webview starts a download: the download handler gets it, the result holds its answer
  // once given (a dropped answer counts as cancelled). Without a handler, or when the webview
  // does not intercept its downloads, it stays empty (the engine's default).
  std::shared_ptr<std::optional<Downloadantwort>> download_starten(const std::string& webview,
                                                                   const std::string& dateiname);
  void download_ordner_setzen(std::optional<std::filesystem::path> ordner) { download_ordner_ = std::move(ordner); }
  // The blocking pool as the Linux backend has it: that many threads, work beyond them waits.
  // Before it is set every piece of work gets a thread of its own.
  void blockierend_begrenzen(std::size_t threads) { pool_ = std::make_unique<Arbeitspool>(threads); }
  // From now on the blocking work is held: each piece waits until the test releases it by its
  // number (counting the held pieces from 0 in the order they came), then runs on a thread of its
  // own. So a test decides the order in which blocking work ends.
  void blockierend_halten();
  std::size_t blockierend_gehalten() const;
  // False when no piece of that number is held (any more).
  bool blockierend_freigeben(std::size_t nummer);
  // Delivers an event to the registered handlers.
  void fensterereignis(const Fensterereignis& e);
  void ladeereignis(const Ladeereignis& e);
  void titelereignis(const Titelereignis& e);
  // The window manager: the user minimises or restores a window, and so on. Changes the record
  // and delivers the `zustand` event as GTK would.
  void fensterzustand(const std::string& label, bool minimiert, bool maximiert);
  // The session ends (as SIGTERM would): the session-end handler runs.
  void sitzungsende_ausloesen();
  // logind announces a shutdown (true) or calls it off (false).
  void herunterfahren_ausloesen(bool beginnt);
  // The cookie store: a cookie put in (replacing one of the same name, domain and path), what it
  // holds now, and whether reads are left unanswered (an engine that never answers).
  void cookie_ablegen(const Cookie& cookie);
  std::vector<Cookie> cookies() const;
  void cookies_zurueckhalten(bool zurueckhalten) { cookies_zurueckhalten_ = zurueckhalten; }
  // Lifetime check: every call so far that named an unknown window or webview, e.g.
  // "webview_laden tab-3".
  std::vector<std::string> verwaiste_aufrufe() const;
  void engine_setzen(std::string version, std::string user_agent);
  // Keys, context menus, the notification item and the information box (tray.cpp): a key
  // pressed in the webview gives the key handler's answer, none when the webview does not
  // intercept keys (the page gets the key); a context menu gives the change, none when the
  // webview does not intercept menus; a chosen tray entry reaches the tray handler.
  std::optional<bool> taste(const Tastendruck& druck);
  std::optional<Menueaenderung> kontextmenue(const Kontextmenue& menue);
  std::optional<Trayoptionen> tray() const;
  // The words of the find bar the shell gave last.
  std::optional<Suchtexte> suchtexte() const;
  void tray_waehlen(const std::string& id);
  // The information boxes open now (title and text); the user closes the i-th.
  std::vector<std::pair<std::string, std::string>> hinweise() const;
  void hinweis_schliessen(std::size_t i);

  // --- Plattform ----------------------------------------------------------------------------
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
  std::optional<Monitor> fenster_monitor(const std::string& label) const override;
  std::optional<Rahmen> fenster_rahmen(const std::string& label) override;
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
  void meldung_zeigen(const std::optional<std::string>& besitzer, const std::string& titel,
                      const std::string& text, bool fehler) override;
  std::string engine_version() const override;
  std::string standard_user_agent() const override;
  void sitzungsende_setzen(std::function<void()> handler) override;
  void herunterfahren_setzen(std::function<void(bool)> handler) override;
  void cookies_lesen(const std::string& adresse,
                     std::function<void(PErgebnis<std::vector<Cookie>>)> fertig) override;
  void cookie_loeschen(const Cookie& cookie, std::function<void(PErgebnis<void>)> fertig) override;
  void tasten_abfangen(const std::string& webview) override;
  void tastenhandler_setzen(Tastenhandler handler) override;
  void kontextmenue_abfangen(const std::string& webview) override;
  void kontextmenue_setzen(Kontextmenuehandler handler) override;
  void webview_neu_laden(const std::string& label) override;
  void enginetasten_geben(const std::string& webview) override;
  void suchtexte_setzen(Suchtexte texte) override;
  PErgebnis<void> tray_erstellen(const Trayoptionen& optionen,
                                 std::function<void(const std::string& id)> auswahl) override;
  void hinweis_zeigen(const std::optional<std::string>& besitzer, const std::string& titel, const std::string& text,
                      std::function<void()> geschlossen) override;

  struct Postkasten;
  struct Bedienung;

 private:
  void notieren(std::string eintrag) const;
  bool scheitert(const std::string& operation) const;
  // Records a call on an unknown label for the lifetime check (under the lock).
  void verwaist(const std::string& eintrag) const;
  // Destroys the window's record and its webviews' and reports `zerstoert`.
  void fenster_entfernen(const std::string& label);

  konfiguration::Zugriffstabelle* zugriff_;
  std::thread::id hauptthread_;
  mutable std::mutex sperre_;
  mutable std::vector<std::string> protokoll_;
  mutable std::vector<std::string> verwaist_;
  std::set<std::string> fehlschlagend_;
  std::shared_ptr<Postkasten> postkasten_;
  std::atomic<bool> laeuft_{false};
  std::map<std::string, Fensterdaten> fenster_;
  std::map<std::string, Webviewdaten> webviews_;
  std::optional<Punkt> zeiger_;
  bool dunkel_ = false;
  std::optional<Rahmen> rahmen_;
  std::vector<Monitor> monitore_{Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1, true}};
  std::string skriptantwort_ = "null";
  std::function<void(const Fensterereignis&)> fensterhandler_;
  std::function<void(const Ladeereignis&)> ladehandler_;
  std::function<void(const Titelereignis&)> titelhandler_;
  std::function<void()> sitzungsende_;
  std::function<void(bool)> herunterfahren_;
  std::vector<Cookie> cookies_;
  bool cookies_zurueckhalten_ = false;
  std::vector<std::function<void()>> zurueckgehalten_;
  std::string engine_version_ = "2.50.6";
  std::string user_agent_ =
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 Safari/605.1.15";
  Navigationsfilter filter_;
  std::function<void(Fensteranfrage&)> fensteranfragen_;
  std::vector<std::string> extern_;
  Befehlshandler befehle_;
  std::function<void(Download)> downloads_;
  std::set<std::string> download_webviews_;  // the webviews that intercept their downloads
  std::optional<std::filesystem::path> download_ordner_;
  std::unique_ptr<Arbeitspool> pool_;
  bool halten_ = false;                                  // under sperre_
  std::vector<std::function<void()>> gehalten_;           // under sperre_; released ones empty
  // Keys, menus, tray and boxes (tray.cpp); made on first use.
  Bedienung& bedienung() const;
  mutable std::shared_ptr<Bedienung> bedienung_;
};

}  // namespace quorva::plattform
