/*
 * Turns the outcome of a run into one JSON object and sends it out as the last act of the process.
 * The builders collect members in a list and join them at the end, so the order of the calls is
 * the order in the answer, with "ok" first. They only return text; the final function alone
 * touches standard output.
 */
#include "antwort/antwort.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "antwort/json.hpp"

namespace quorva::druckhelfer {

std::string fehler_json(const Fehler& f) {
  Mitglieder m;
  json_wahrheitswert(m, "ok", false);
  json_textfeld(m, "grund", grund(f.art));
  json_textfeld(m, "text", f.text);
  return json_objekt(m);
}

std::string drucker_antwort(const std::vector<Druckereintrag>& drucker, std::uint64_t ausgelassen) {
  std::vector<std::string> eintraege;
  eintraege.reserve(drucker.size());
  for (const auto& d : drucker) {
    Mitglieder e;
    json_textfeld(e, "name", d.name);
    json_wahrheitswert(e, "standard", d.standard);
    // Added after the first two members: readers that know only those find them as before.
    json_textfeld(e, "beschreibung", d.beschreibung);
    // Each entry is a finished object, which is why the list goes in through json_feld:
    // json_textfeld would quote it as a string.
    eintraege.push_back(json_objekt(e));
  }
  Mitglieder m;
  json_wahrheitswert(m, "ok", true);
  json_feld(m, "drucker", json_liste(eintraege));
  json_zahl(m, "ausgelassen", ausgelassen);
  json_feld(m, "hinweise", json_textliste({}));
  return json_objekt(m);
}

std::string druck_antwort(std::uint64_t seiten, const Hinweise& hinweise) {
  std::vector<std::string> codes;
  // With the first and third flags set the list is ["papier_treiber","kopien_einzeln"]; with none
  // it is [].
  if (hinweise.papier_treiber) codes.emplace_back("papier_treiber");
  if (hinweise.papier_gedreht) codes.emplace_back("papier_gedreht");
  if (hinweise.kopien_einzeln) codes.emplace_back("kopien_einzeln");
  Mitglieder m;
  json_wahrheitswert(m, "ok", true);
  json_zahl(m, "seiten", seiten);
  json_feld(m, "hinweise", json_textliste(codes));
  return json_objekt(m);
}

std::string version_antwort() {
  Mitglieder m;
  json_wahrheitswert(m, "ok", true);
  json_textfeld(m, "version", HELFER_VERSION);
  json_textfeld(m, "plattform", PLATTFORM);
  json_textfeld(m, "pdfium", PDFIUM_BUILD);
  return json_objekt(m);
}

// Leaves through _exit, so no destructors or atexit handlers run and buffered stdio output is not
// flushed.
void antworten_und_beenden(std::string_view text, int code) {
  // A closed pipe must not end the process with SIGPIPE: the exit code still tells the outcome.
  std::signal(SIGPIPE, SIG_IGN);
  std::string zeile(text);
  zeile.push_back('\n');
  const char* rest = zeile.data();
  std::size_t offen = zeile.size();
  while (offen > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, rest, offen);
    // An interrupted write is repeated; another error ends the loop. After a partial write, say 60
    // of 100 bytes, the next one starts at byte 60 with 40 open.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest += n;
    offen -= static_cast<std::size_t>(n);
  }
  ::_exit(code);
}

}  // namespace quorva::druckhelfer
