// Arbitrary texts, values and documents: filling and building never crash, and a text without
// a "{" comes back unchanged.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sprache/platzhalter.hpp"
#include "sprache/tabelle.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string_view eingabe(reinterpret_cast<const char*>(daten), groesse);
  // Split at NUL bytes: text, then name/value pairs.
  std::vector<std::string_view> teile;
  std::size_t anfang = 0;
  for (std::size_t i = 0; i <= eingabe.size(); ++i) {
    if (i == eingabe.size() || eingabe[i] == '\0') {
      teile.push_back(eingabe.substr(anfang, i - anfang));
      anfang = i + 1;
    }
  }
  std::vector<quorva::sprache::Platzhalterwert> werte;
  for (std::size_t i = 1; i + 1 < teile.size(); i += 2) werte.emplace_back(teile[i], teile[i + 1]);
  const std::string aus = quorva::sprache::platzhalter_fuellen(teile[0], werte);
  if (teile[0].find('{') == std::string_view::npos && aus != teile[0]) __builtin_trap();

  const auto texte = quorva::sprache::texte_bauen(eingabe, teile[0]);
  (void)quorva::sprache::text_suchen(texte, teile.size() > 1 ? teile[1] : "de", teile[0], werte);
  return 0;
}
