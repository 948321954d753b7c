/*
 * Splits arguments into option and value pairs, then hands them out one at a time. Splitting
 * checks names, repeats and missing values but not what a value means; that is left to the caller.
 * Taking an option removes its pair, so the list shrinks as it is read.
 */
#include "argumente/optionen.hpp"

#include <algorithm>

namespace quorva::druckhelfer {

namespace {

Fehler argumentfehler(std::string text) { return fehler_aus_text(Fehlerart::argumente, text); }

bool enthaelt(std::span<const std::string_view> liste, std::string_view wert) {
  return std::find(liste.begin(), liste.end(), wert) != liste.end();
}

}  // namespace

Ergebnis<Optionspaare> optionen_lesen(std::span<const std::string> argumente,
                                      std::span<const std::string_view> optionen,
                                      std::span<const std::string_view> freie_werte) {
  Optionspaare paare;
  // Names sit at even positions and values at odd ones, hence the step of two.
  for (std::size_t i = 0; i < argumente.size(); i += 2) {
    const std::string& option = argumente[i];
    if (!enthaelt(optionen, option)) {
      return fehlschlag(argumentfehler("Unbekannte Option oder überzähliges Argument"));
    }
    // A linear search is enough: with repeats refused, the list never outgrows the accepted
    // options.
    const bool gesehen = std::any_of(paare.begin(), paare.end(),
                                     [&](const auto& p) { return p.first == option; });
    if (gesehen) return fehlschlag(argumentfehler(option + " doppelt"));
    if (i + 1 >= argumente.size()) return fehlschlag(argumentfehler(option + ": Wert fehlt"));
    const std::string& wert = argumente[i + 1];
    // A value that looks like an option means the real one was left out: "--drucker --format a4"
    // reports --drucker. Options in freie_werte are exempt.
    if (wert.size() > 1 && wert.starts_with("--") && !enthaelt(freie_werte, option)) {
      return fehlschlag(argumentfehler(option + ": Wert fehlt"));
    }
    paare.emplace_back(option, wert);
  }
  return paare;
}

std::optional<std::string> option_nehmen(Optionspaare& paare, std::string_view option) {
  const auto it = std::find_if(paare.begin(), paare.end(),
                               [&](const auto& p) { return p.first == option; });
  if (it == paare.end()) return std::nullopt;
  // Moved out before the erase, which destroys the pair. A second call for the same option finds
  // nothing.
  std::string wert = std::move(it->second);
  paare.erase(it);
  return wert;
}

// Absence becomes an error here, while option_nehmen leaves it to the caller.
Ergebnis<std::string> pflichtoption(Optionspaare& paare, std::string_view option) {
  if (auto wert = option_nehmen(paare, option)) return std::move(*wert);
  return fehlschlag(argumentfehler(std::string(option) + " fehlt"));
}

}  // namespace quorva::druckhelfer
