#include "konfiguration/kennung.hpp"

namespace quorva::konfiguration {

std::string variante_gross() {
  std::string wort = QUORVA_VARIANTE;
  if (!wort.empty() && wort[0] >= 'a' && wort[0] <= 'z') wort[0] = static_cast<char>(wort[0] - 'a' + 'A');
  return wort;
}

std::string produktname() { return "Quorva Suite " + variante_gross(); }

std::string_view version() { return QUORVA_VERSION; }

}  // namespace quorva::konfiguration
