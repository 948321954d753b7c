#pragma once
// The platform layer of the shell: event loop, windows, webviews, the IPC bridge, the blocking
// pool and message boxes. Two implementations: the GTK/WebKitGTK backend (plattform/linux) and
// the in-memory double (plattform/double.hpp) for unit tests.

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "gemeinsam/ergebnis.hpp"

namespace quorva::plattform {

// A platform error with its display text (it names the Linux call and its error).
struct Fehler {
  std::string text;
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

struct Monitor {
  Rechteck flaeche;         // in global logical pixels
  Rechteck arbeitsflaeche;  // without panels
  int skalierung = 1;       // integer scale factor
  bool primaer = false;
};

// The edges and corners of a window, for resizing.
enum class Kante { oben, unten, links, rechts, oben_links, oben_rechts, unten_links, unten_rechts };

struct Fensteroptionen {
  std::string label;
  std::string titel;
  std::optional<Rechteck> platz;  // none: default size, placed by the system
  int min_breite = 0;
  int min_hoehe = 0;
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
};

// Events of the event loop that reach the run callback.
enum class Laufereignis { bereit, ende };

enum class Fensterereignisart { schliessen_angefragt, fokus, verschoben, groesse };

struct Fensterereignis {
  std::string label;
  Fensterereignisart art;
};

enum class Ladeereignisart { gestartet, uebernommen, abgeschlossen, fehlgeschlagen };

struct Ladeereignis {
  std::string webview;
  Ladeereignisart art;
  std::string adresse;
};

// A navigation of a webview's main frame, asked before its document replaces the current one.
struct Navigation {
  std::string webview;
  std::string adresse;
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

// One IPC call that the bridge has admitted.
struct Aufruf {
  std::string befehl;
  std::string argumente;  // JSON text
  std::string webview;    // label of the calling webview
  std::string fenster;    // label of its window
  std::string adresse;    // the calling document's own address at call time
  // Answers the page: a JSON value, or (ok false) an error value as JSON text. May be called
  // from any thread; only the first answer counts.
  std::function<void(bool ok, std::string json)> antworten;
};

// The error value of a refused call.
inline constexpr std::string_view NICHT_ERLAUBT = "nicht erlaubt";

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

  // --- Windows (main thread) -----------------------------------------------------------------
  virtual PErgebnis<void> fenster_erstellen(const Fensteroptionen& optionen) = 0;
  virtual PErgebnis<void> fenster_zeigen(const std::string& label) = 0;
  virtual void fenster_verbergen(const std::string& label) = 0;
  virtual void fenster_schliessen(const std::string& label) = 0;
  virtual PErgebnis<void> fenster_maximieren(const std::string& label, bool maximiert) = 0;
  virtual void fenster_minimieren(const std::string& label) = 0;
  virtual bool fenster_maximiert(const std::string& label) const = 0;
  // Raises and focuses the window; `token` is the activation token of the start that asks.
  virtual void fenster_nach_vorn(const std::string& label, const std::string& token) = 0;
  virtual void fenster_fokussieren(const std::string& label) = 0;
  virtual std::optional<Rechteck> fenster_platz(const std::string& label) const = 0;
  virtual void fenster_platz_setzen(const std::string& label, const Rechteck& platz) = 0;
  virtual void fenster_titel_setzen(const std::string& label, const std::string& titel) = 0;
  virtual bool fenster_existiert(const std::string& label) const = 0;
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
  virtual std::optional<std::string> fenster_der_webview(const std::string& label) const = 0;
  virtual void webview_platz_setzen(const std::string& label, const std::optional<Rechteck>& platz) = 0;
  virtual void webview_sichtbar(const std::string& label, bool sichtbar) = 0;
  virtual void webview_fokussieren(const std::string& label) = 0;
  virtual void webview_schliessen(const std::string& label) = 0;
  // Evaluates script text in the main frame; `fertig` gets the result as JSON text.
  virtual void skript_ausfuehren(const std::string& label, const std::string& skript,
                                 std::function<void(PErgebnis<std::string>)> fertig) = 0;
  virtual void ladeereignisse_setzen(std::function<void(const Ladeereignis&)> handler) = 0;
  // Asked for main-frame navigations only; subframes load within the page's rules.
  virtual void navigationsfilter_setzen(Navigationsfilter filter) = 0;
  // Receives every download on the main thread. Without a handler the engine picks the target.
  virtual void downloads_setzen(std::function<void(Download)> handler) = 0;
  // The user's download folder; none when it cannot be had.
  virtual std::optional<std::filesystem::path> download_ordner() const = 0;

  // --- IPC bridge ---------------------------------------------------------------------------
  // Receives every admitted call on the main thread.
  virtual void befehle_setzen(Befehlshandler handler) = 0;

  // --- Blocking pool ------------------------------------------------------------------------
  virtual void blockierend(std::function<void()> arbeit) = 0;

  // --- Message boxes ------------------------------------------------------------------------
  // Shows one box with an OK button and returns when it is closed. From any thread.
  virtual void meldung_zeigen(const std::optional<std::string>& besitzer, const std::string& titel,
                              const std::string& text, bool fehler) = 0;
};

// Asks the main thread from another thread and waits for the answer; none when the loop has
// ended and the question was dropped. On the main thread the question runs at once.
template <class F>
auto fragen(Plattform& plattform, F frage) -> std::optional<std::invoke_result_t<F&>> {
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
