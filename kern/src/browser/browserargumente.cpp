/*
 * Splits a webview argument text at white space, separates the features named in
 * --disable-features= from everything else, and builds from both either a normalised argument text
 * or a list of WebKitGTK feature switches. Both results go through argumente_zerlegen, so they
 * agree on what counts as a disabled feature. Nothing here keeps state between calls.
 */
#include "browser/browserargumente.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "gemeinsam/utf8.hpp"

namespace quorva::browser {
namespace {

// Unicode White_Space (unlike the shell's trim set this holds U+0085 and not U+FEFF).
bool weissraum(char32_t z) {
  return (z >= 0x09 && z <= 0x0D) || z == 0x20 || z == 0x85 || z == 0xA0 || z == 0x1680 ||
         (z >= 0x2000 && z <= 0x200A) || z == 0x2028 || z == 0x2029 || z == 0x202F ||
         z == 0x205F || z == 0x3000;
}

// The character at pos when it is white space, with its length; invalid bytes are not.
std::size_t weissraum_laenge(std::string_view text, std::size_t pos) {
  std::size_t weiter = pos;
  const std::optional<char32_t> z = utf8::lesen(text, weiter);
  return (z && weissraum(*z)) ? weiter - pos : 0;
}

// The pieces are views into text, so they must not outlive its buffer. Runs of white space produce
// no empty pieces, because a piece is stored only when pos has moved past anfang.
std::vector<std::string_view> an_weissraum_teilen(std::string_view text) {
  std::vector<std::string_view> teile;
  std::size_t anfang = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (const std::size_t n = weissraum_laenge(text, pos); n > 0) {
      if (pos > anfang) teile.push_back(text.substr(anfang, pos - anfang));
      pos += n;
      anfang = pos;
    } else {
      ++pos;
    }
  }
  if (pos > anfang) teile.push_back(text.substr(anfang, pos - anfang));
  return teile;
}

std::string_view weissraum_trimmen(std::string_view text) {
  // These start values are crossed on purpose: if no other character turns up, anfang stays behind
  // ende and the result is empty. For " a b " they end as 1 and 4, giving "a b".
  std::size_t anfang = text.size();
  std::size_t ende = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (const std::size_t n = weissraum_laenge(text, pos); n > 0) {
      pos += n;
    } else {
      anfang = std::min(anfang, pos);
      ende = ++pos;
    }
  }
  return anfang < ende ? text.substr(anfang, ende - anfang) : std::string_view{};
}

}  // namespace

Argumentliste argumente_zerlegen(std::string_view text) {
  Argumentliste liste;
  // White space splits before commas do, so "--disable-features=a, b" yields the feature "a" and
  // the separate other argument "b".
  for (std::string_view stueck : an_weissraum_teilen(text)) {
    if (stueck.size() >= FEATURES_AUS.size() && stueck.starts_with(FEATURES_AUS)) {
      std::string_view rest = stueck.substr(FEATURES_AUS.size());
      while (true) {
        const std::size_t komma = rest.find(',');
        const std::string_view teil = weissraum_trimmen(rest.substr(0, komma));
        if (!teil.empty()) liste.features.emplace_back(teil);
        if (komma == std::string_view::npos) break;
        rest.remove_prefix(komma + 1);
      }
    } else {
      liste.andere.emplace_back(stueck);
    }
  }
  return liste;
}

std::string browser_argumente_aus(std::string_view start) {
  Argumentliste liste = argumente_zerlegen(start);
  // Appended before duplicates are dropped, so a start text that already names it keeps its
  // earlier position.
  liste.features.emplace_back(OHNE_UEBERSCHWINGEN);

  std::vector<std::string> features;
  for (auto& f : liste.features) {
    if (std::find(features.begin(), features.end(), f) == features.end()) {
      features.push_back(std::move(f));
    }
  }

  std::string text;
  for (std::size_t i = 0; i < liste.andere.size(); ++i) {
    if (i > 0) text += ' ';
    text += liste.andere[i];
  }
  if (!features.empty()) {
    text += ' ';
    text += FEATURES_AUS;
    for (std::size_t i = 0; i < features.size(); ++i) {
      if (i > 0) text += ',';
      text += features[i];
    }
  }
  // Without other arguments the text begins with the separating space added above; trimming
  // removes it.
  return std::string(weissraum_trimmen(text));
}

std::string browser_argumente() { return browser_argumente_aus(STARTARGUMENTE); }

std::vector<WebkitSchalter> webkit_schalter(std::string_view argumente) {
  std::vector<WebkitSchalter> schalter;
  for (const std::string& f : argumente_zerlegen(argumente).features) {
    const auto zeile = std::find_if(ARGUMENT_UMSETZUNGEN.begin(), ARGUMENT_UMSETZUNGEN.end(),
                                    [&](const ArgumentUmsetzung& u) { return u.feature == f; });
    if (zeile == ARGUMENT_UMSETZUNGEN.end() || zeile->umsetzung != Umsetzung::webkit_funktion) {
      continue;
    }
    // The switch holds views into the constant table, not into argumente, so it stays valid after
    // the argument text is gone. For browser_argumente() the result is the single switch
    // SafeBrowsing, false.
    const WebkitSchalter s{zeile->webkit_funktion, zeile->aktiviert};
    if (std::find(schalter.begin(), schalter.end(), s) == schalter.end()) schalter.push_back(s);
  }
  return schalter;
}

}  // namespace quorva::browser
