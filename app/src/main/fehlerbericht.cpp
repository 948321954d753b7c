#include "main/fehlerbericht.hpp"

#include <mutex>

#include "dateien/dateien.hpp"
#include "plattform/abbruch.hpp"
#include "plattform/meldung.hpp"
#include "plattform/sprachen.hpp"
#include "sprache/sprachwahl.hpp"
#include "sprache/tabelle.hpp"
#include "zeit/ortszeit.hpp"

namespace quorva::main {

Einmalzelle<std::filesystem::path> DATENORDNER;
Einmalzelle<std::string> SPRACHE;

namespace {

std::mutex& weg_sperre() {
  static std::mutex sperre;
  return sperre;
}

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

std::string bericht_sprache() {
  if (const std::string* s = SPRACHE.lesen()) return *s;
  const auto sprachen = plattform::ui_sprachen();
  return std::string(sprache::sprache_waehlen(sprachen));
}

std::string berichtzeile(std::string_view zeit, std::string_view schluessel, std::string_view detail) {
  std::string nachricht(schluessel);
  nachricht += ' ';
  nachricht += detail;
  return dateien::protokollzeile(zeit, "fehler", nachricht);
}

void fehler_melden(std::string_view schluessel, std::string_view detail) {
  const std::string sprache = bericht_sprache();
  if (const std::filesystem::path* ordner = DATENORDNER.lesen()) {
    // Without the shell state's file lock: the state may not exist yet.
    auto geschrieben = dateien::protokoll_anhaengen(*ordner / "protokoll.log",
                                                    berichtzeile(zeit::ortszeit_text(), schluessel, detail));
    (void)geschrieben;  // a lost line does not stop the box
  }
  const std::string titel = sprache::text_holen(sprache, "app.name");
  const std::string text = sprache::text_holen(sprache, schluessel, {{"fehler", detail}});
  Meldungsweg zeigen;
  {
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

void start_fehler_melden(std::string_view detail) { fehler_melden("start.fehler", detail); }

void panik_melden(const std::string& beschreibung) { fehler_melden("abbruch.fehler", beschreibung); }

void panik_haken_setzen() { plattform::abbruch_haken_setzen(panik_melden); }

}  // namespace quorva::main
