/*
 * Turns the argument list into one command value or an error of the kind argumente. The first word
 * picks the command; for the two commands with options, the rest is split into pairs, from which
 * each reader takes the options it knows and checks their values. The first failed check ends the
 * reading, so the order of the checks decides which fault is reported when there are several.
 */
#include <array>

#include "argumente/befehl.hpp"
#include "argumente/optionen.hpp"
#include "argumente/regeln.hpp"
#include "gemeinsam/utf8.hpp"

namespace quorva::druckhelfer {

namespace {

Fehler argumentfehler(std::string_view text) { return fehler_aus_text(Fehlerart::argumente, text); }

// An option outside its command's list is refused while the pairs are split, so the readers need
// not look for leftovers.
constexpr std::array<std::string_view, 2> PROBEDRUCK_OPTIONEN = {"--drucker", "--format"};
constexpr std::array<std::string_view, 4> DRUCKEN_OPTIONEN = {"--drucker", "--datei", "--kopien",
                                                              "--titel"};
// A title may itself begin with "--": the shell passes it as given.
constexpr std::array<std::string_view, 1> DRUCKEN_FREIE_WERTE = {"--titel"};

// Shared by both printing commands. druckername_regel returns a message when the name breaks a
// rule and nothing when it is acceptable.
Ergebnis<std::string> drucker_nehmen(Optionspaare& paare) {
  auto drucker = pflichtoption(paare, "--drucker");
  if (!drucker) return drucker;
  if (auto meldung = druckername_regel(*drucker)) return fehlschlag(argumentfehler(*meldung));
  return drucker;
}

Ergebnis<Befehl> probedruck_lesen(std::span<const std::string> rest) {
  auto paare = optionen_lesen(rest, PROBEDRUCK_OPTIONEN);
  if (!paare) return fehlschlag(paare.fehler());
  befehl::Probedruck b;
  auto drucker = drucker_nehmen(*paare);
  if (!drucker) return fehlschlag(drucker.fehler());
  b.drucker = std::move(*drucker);
  auto format = pflichtoption(*paare, "--format");
  if (!format) return fehlschlag(format.fehler());
  // Parsed to the enumeration here, so later code has no unknown format word to handle.
  const auto gelesen = format_lesen(*format);
  if (!gelesen) return fehlschlag(argumentfehler("--format: nur a4, etikett oder versand"));
  b.format = *gelesen;
  return Befehl{std::move(b)};
}

// Printer and file are required. Without --kopien or --titel the defaults of befehl::Drucken stay:
// one copy and the standard title.
Ergebnis<Befehl> drucken_lesen(std::span<const std::string> rest) {
  auto paare = optionen_lesen(rest, DRUCKEN_OPTIONEN, DRUCKEN_FREIE_WERTE);
  if (!paare) return fehlschlag(paare.fehler());
  befehl::Drucken b;
  auto drucker = drucker_nehmen(*paare);
  if (!drucker) return fehlschlag(drucker.fehler());
  b.drucker = std::move(*drucker);
  auto datei = pflichtoption(*paare, "--datei");
  if (!datei) return fehlschlag(datei.fehler());
  auto pfad = datei_pruefen(*datei);
  if (!pfad) return fehlschlag(pfad.fehler());
  // The path stored is the one datei_pruefen returned, not the raw argument.
  b.datei = std::move(*pfad);
  if (auto kopien = option_nehmen(*paare, "--kopien")) {
    auto n = kopien_lesen(*kopien);
    if (!n) return fehlschlag(n.fehler());
    b.kopien = *n;
  }
  if (auto titel = option_nehmen(*paare, "--titel")) {
    auto t = titel_pruefen(*titel);
    if (!t) return fehlschlag(t.fehler());
    b.titel = std::move(*t);
  }
  return Befehl{std::move(b)};
}

}  // namespace

Ergebnis<Befehl> befehl_lesen(std::span<const std::string> argumente) {
  // Must come first: front() and subspan(1) below need at least one element.
  if (argumente.empty()) {
    return fehlschlag(argumentfehler("Befehl fehlt (drucker, drucken, probedruck, version)"));
  }
  // Checked for the whole list before a word is compared, so the readers below work on valid UTF-8
  // only.
  for (const auto& a : argumente) {
    if (!utf8::gueltig(a)) {
      return fehlschlag(argumentfehler("Argument ist kein gültiger Unicode-Text"));
    }
  }
  const std::string& wort = argumente.front();
  const auto rest = argumente.subspan(1);
  if (wort == "drucker" || wort == "version") {
    if (!rest.empty()) {
      // Only "drucker" or "version" can be quoted here; an unknown word is not repeated in its
      // message.
      return fehlschlag(argumentfehler("„" + wort + "“ nimmt keine weiteren Argumente"));
    }
    if (wort == "drucker") return Befehl{befehl::Drucker{}};
    return Befehl{befehl::Version{}};
  }
  if (wort == "probedruck") return probedruck_lesen(rest);
  if (wort == "drucken") return drucken_lesen(rest);
  return fehlschlag(argumentfehler("Unbekannter Befehl (drucker, drucken, probedruck, version)"));
}

}  // namespace quorva::druckhelfer
