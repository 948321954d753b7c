/*
 * Reports a fatal failure by appending a log line and then showing a box that blocks the calling
 * thread until it closes. Start failures and program faults both end in the three-argument
 * fehler_melden; faults get there through the hook that panik_haken_setzen installs. Language and
 * data folder come from two cells that may still be empty, and a report works without either. The
 * way boxes are shown is shared between threads and guarded by a mutex.
 */
#include "main/fehlerbericht.hpp"

#include <mutex>

#include "dateien/dateien.hpp"
#include "plattform/meldung.hpp"
#include "plattform/sprachen.hpp"
#include "sprache/sprachwahl.hpp"
#include "sprache/tabelle.hpp"
#include "zeit/ortszeit.hpp"

namespace quorva::main {

Einmalzelle<std::filesystem::path> DATENORDNER;
Einmalzelle<std::string> SPRACHE;

namespace {

// A function-local static is built on first use, so a report made during static initialisation
// still finds a working mutex.
std::mutex& weg_sperre() {
  static std::mutex sperre;
  return sperre;
}

// Hold weg_sperre while using the returned reference: it leads to the shared callback itself, not
// to a copy.
Meldungsweg& weg() {
  static Meldungsweg w = [](const std::string& titel, const std::string& text, bool fehler) {
    plattform::meldung_in_eigenem_prozess(titel, text, fehler);
  };
  return w;
}

}  // namespace

void meldungsweg_setzen(Meldungsweg neu) {
  std::lock_guard lock(weg_sperre());
  weg() = std::move(neu);
}

// The fallback choice is not stored in SPRACHE, so a later report uses the configured language
// once it is set.
std::string bericht_sprache() {
  if (const std::string* s = SPRACHE.lesen()) return *s;
  const auto sprachen = plattform::ui_sprachen();
  return std::string(sprache::sprache_waehlen(sprachen));
}

// Key "start.fehler" with detail "disk full" gives the message "start.fehler disk full"; an empty
// detail leaves the trailing space.
std::string berichtzeile(std::string_view zeit, std::string_view schluessel, std::string_view detail) {
  std::string nachricht(schluessel);
  nachricht += ' ';
  nachricht += detail;
  return dateien::protokollzeile(zeit, "fehler", nachricht);
}

// The lambda holds only a view of the detail, which is enough because it is called before this
// function returns.
void fehler_melden(std::string_view schluessel, std::string_view detail) {
  fehler_melden(schluessel, detail, [detail](std::string_view) { return std::string(detail); });
}

void fehler_melden(std::string_view schluessel, std::string_view detail,
                   const std::function<std::string(std::string_view sprache)>& anzeige) {
  const std::string sprache = bericht_sprache();
  // The line is written before the box opens, so it is already logged if the process is killed
  // while the box waits.
  if (const std::filesystem::path* ordner = DATENORDNER.lesen()) {
    // Without the shell state's file lock: the state may not exist yet.
    auto geschrieben = dateien::protokoll_anhaengen(*ordner / "protokoll.log",
                                                    berichtzeile(zeit::ortszeit_text(), schluessel, detail));
    (void)geschrieben;  // a lost line does not stop the box
  }
  const std::string titel = sprache::text_holen(sprache, "app.name");
  const std::string text = sprache::text_holen(sprache, schluessel, {{"fehler", anzeige(sprache)}});
  Meldungsweg zeigen;
  {
    // Only the copy is made under the lock. Holding it while the box is open would stall other
    // threads' reports and meldungsweg_setzen until the user closes it.
    std::lock_guard lock(weg_sperre());
    zeigen = weg();
  }
  // The box runs in a process of its own; this thread waits until it is closed. A box that
  // fails is ignored: the report may run inside a fault handler, which must go on.
  try {
    if (zeigen) zeigen(titel, text, true);
  } catch (...) {
  }
}

void start_fehler_melden(std::string_view detail, std::string_view schluessel) { fehler_melden(schluessel, detail); }

// A signal takes precedence: when one is set, an exception in the same record is not mentioned.
// With neither, the text says that there was no exception.
std::string abbruch_text(std::string_view sprache, const plattform::Abbruch& a) {
  using sprache::text_holen;
  std::string text;
  if (a.signal) {
    const std::string nummer = std::to_string(*a.signal);
    if (a.adresse) {
      text = text_holen(sprache, "abbruch.signal_adresse",
                        {{"nummer", nummer}, {"name", a.signalname}, {"adresse", plattform::adresse_text(*a.adresse)}});
    } else {
      text = text_holen(sprache, "abbruch.signal", {{"nummer", nummer}, {"name", a.signalname}});
    }
  } else if (!a.ausnahme) {
    text = text_holen(sprache, "abbruch.ohne_ausnahme");
  } else {
    text = text_holen(sprache, "abbruch.ausnahme", {{"typ", *a.ausnahme}});
    // The exception's own message, as the program threw it.
    if (!a.meldung.empty()) text += "\n" + a.meldung;
  }
  return text + "\n" + text_holen(sprache, "abbruch.thread", {{"name", a.thread}});
}

void panik_melden(const plattform::Abbruch& abbruch) {
  // Capturing the fault by reference is sound because fehler_melden calls the lambda before it
  // returns.
  fehler_melden("abbruch.fehler", plattform::abbruch_beschreiben(abbruch),
                [&abbruch](std::string_view sprache) { return abbruch_text(sprache, abbruch); });
}

void panik_haken_setzen() { plattform::abbruch_haken_setzen(panik_melden); }

}  // namespace quorva::main
