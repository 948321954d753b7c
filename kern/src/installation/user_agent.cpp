/*
 * Builds the user agent string and gathers what goes into it. The contents of os-release are split
 * into assignments, from which one text for the system is chosen; the variant word, fixed for the
 * build or passed in, is turned into its display form. The builder checks the variant, the
 * version, the id and the engine's part before it joins anything, and reduces the system text to a
 * small ASCII set on the way. No state is kept between calls: reading the file and interpreting it
 * are separate steps, and the caller hands the result of one to the next.
 */
#include "installation/user_agent.hpp"

#include <map>

#include "dateien/dateien.hpp"
#include "gemeinsam/utf8.hpp"
#include "installation/installation.hpp"
#include "update/manifest.hpp"

namespace quorva::installation {

namespace {

// Applied after cleaning, when each character is one ASCII byte, so the cut cannot split a
// character.
constexpr std::size_t OS_MAX_BYTES = 60;

// Plain range checks, because isalpha depends on the locale and is undefined for negative char
// values.
bool ascii_buchstabe(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_ziffer(char c) { return c >= '0' && c <= '9'; }
bool name_zeichen(char c) { return ascii_buchstabe(c) || ascii_ziffer(c) || c == '_'; }

// The value of one assignment line: unquoted, in double quotes with backslash escapes, or in
// single quotes taken literally.
std::string wert_lesen(std::string_view roh) {
  std::string wert;
  if (!roh.empty() && roh.front() == '\'') {
    const auto ende = roh.find('\'', 1);
    // The text starts at index 1, so its length is ende - 1: in 'ab' the closing quote is at 3,
    // which gives 2 characters. Without a closing quote the rest of the line is taken.
    return std::string(roh.substr(1, ende == std::string_view::npos ? std::string_view::npos : ende - 1));
  }
  const bool doppelt = !roh.empty() && roh.front() == '"';
  for (std::size_t i = doppelt ? 1 : 0; i < roh.size(); ++i) {
    const char c = roh[i];
    if (doppelt && c == '"') break;
    // The escaped character is copied as it is, so \" does not end a quoted value and \n gives a
    // plain n. A backslash at the very end has nothing to escape and stays in the text.
    if (c == '\\' && i + 1 < roh.size()) {
      wert += roh[++i];
      continue;
    }
    wert += c;
  }
  return wert;
}

std::map<std::string, std::string, std::less<>> zuweisungen(std::string_view text) {
  std::map<std::string, std::string, std::less<>> werte;
  while (!text.empty()) {
    const auto zeilenende = text.find('\n');
    std::string_view zeile = text.substr(0, zeilenende);
    // The rest must be advanced before the checks below: a continue on an unchanged text would
    // read the same line forever.
    text = zeilenende == std::string_view::npos ? std::string_view{} : text.substr(zeilenende + 1);
    while (!zeile.empty() && (zeile.front() == ' ' || zeile.front() == '\t')) zeile.remove_prefix(1);
    while (!zeile.empty() && (zeile.back() == ' ' || zeile.back() == '\t' || zeile.back() == '\r'))
      zeile.remove_suffix(1);
    if (zeile.empty() || zeile.front() == '#') continue;
    const auto gleich = zeile.find('=');
    if (gleich == std::string_view::npos || gleich == 0) continue;
    const std::string_view name = zeile.substr(0, gleich);
    bool gueltig = true;
    // Blanks around the equals sign are not removed from the name, so "NAME =x" fails here and is
    // skipped.
    for (char c : name) gueltig = gueltig && name_zeichen(c);
    if (!gueltig) continue;
    // A later assignment to the same name replaces the earlier one, as it would in a shell.
    werte.insert_or_assign(std::string(name), wert_lesen(zeile.substr(gleich + 1)));
  }
  return werte;
}

}  // namespace

std::string os_text(std::optional<std::string_view> os_release) {
  if (!os_release) return "Linux";
  const auto werte = zuweisungen(*os_release);
  // A missing name and a blank value both come back empty, so either one leads on to the next
  // choice.
  const auto wert = [&](std::string_view name) -> std::string {
    const auto it = werte.find(name);
    return it == werte.end() ? std::string() : std::string(utf8::trimmen(it->second));
  };
  if (auto pretty = wert("PRETTY_NAME"); !pretty.empty()) return pretty;
  auto name = wert("NAME");
  const auto version = wert("VERSION_ID");
  if (name.empty()) return "Linux";
  if (!version.empty()) name += " " + version;
  return name;
}

std::optional<std::string> os_release_lesen() {
  for (const char* pfad : {"/etc/os-release", "/usr/lib/os-release"}) {
    auto inhalt = dateien::datei_lesen(pfad, 64 * 1024);
    // Any failed read leads on to the second path, not just a missing file.
    if (inhalt.ok()) return std::move(inhalt).wert();
  }
  return std::nullopt;
}

std::optional<std::string> variante_gross(std::string_view wort) {
  // The table has to be asked first: a word such as "buero-linux" has a hyphen and would fail the
  // letter check below.
  if (const auto anzeige = update::anzeigewort(wort)) return std::string(*anzeige);
  if (wort.empty()) return std::nullopt;
  for (char c : wort)
    if (!ascii_buchstabe(c)) return std::nullopt;
  std::string gross(wort);
  if (gross[0] >= 'a' && gross[0] <= 'z') gross[0] = static_cast<char>(gross[0] - 'a' + 'A');
  return gross;
}

std::string variante_gross() {
  const std::string_view wort = QUORVA_VARIANTE;
  return variante_gross(wort).value_or(std::string(wort));
}

std::string os_text_bereinigen(std::string_view text) {
  // Every character outside the allowed set, whatever its length in bytes, becomes one space;
  // runs of spaces then collapse, so a space per byte gives the same result.
  std::string ergebnis;
  // Notes a gap without writing it. The space is added when the next allowed character arrives, so
  // runs collapse and no space starts or ends the text: "Ubuntu 22.04 (LTS)" becomes "Ubuntu 22.04
  // LTS".
  bool luecke = false;
  for (char c : text) {
    const bool erlaubt = ascii_buchstabe(c) || ascii_ziffer(c) || c == '-' || c == '.' || c == '_';
    if (!erlaubt) {
      luecke = true;
      continue;
    }
    if (luecke && !ergebnis.empty()) ergebnis += ' ';
    luecke = false;
    ergebnis += c;
  }
  // The cut can fall right after a space between two words; the loop below removes it again.
  if (ergebnis.size() > OS_MAX_BYTES) ergebnis.resize(OS_MAX_BYTES);
  while (!ergebnis.empty() && ergebnis.back() == ' ') ergebnis.pop_back();
  return ergebnis.empty() ? std::string("unbekannt") : ergebnis;
}

std::optional<std::string> user_agent_bauen(std::string_view browser_teil,
                                            std::string_view version, std::string_view kennung,
                                            std::string_view os, std::string_view variante) {
  const auto gross = variante_gross(variante);
  if (!gross || !version_pruefen(version) || !kennung_pruefen(kennung)) return std::nullopt;
  // The engine's own user agent goes into a request header as it stands: it must be a
  // non-empty line of printable ASCII.
  const std::string_view browser = utf8::trimmen(browser_teil);
  if (browser.empty()) return std::nullopt;
  // Bytes from 0x80 up are refused whether char is signed or not: they are then either negative,
  // below 0x20, or above 0x7E.
  for (char c : browser)
    if (c < 0x20 || c > 0x7E) return std::nullopt;
  std::string ua(browser);
  ua += ' ';
  ua += PRODUKT;
  ua += '/';
  ua += version;
  ua += " (";
  ua += *gross;
  ua += "; ";
  ua += os_text_bereinigen(os);
  ua += "; Installation ";
  ua += kennung;
  ua += ')';
  return ua;
}

std::optional<std::string> user_agent_bauen(std::string_view browser_teil,
                                            std::string_view version, std::string_view kennung,
                                            std::string_view os) {
  return user_agent_bauen(browser_teil, version, kennung, os, QUORVA_VARIANTE);
}

}  // namespace quorva::installation
