/*
 * Builds the product name from the installation module's variant word, e.g. "Quorva Suite Buero",
 * and returns the version.
 */
#include "konfiguration/kennung.hpp"

#include "installation/user_agent.hpp"

namespace quorva::konfiguration {

std::string variante_gross() { return installation::variante_gross(); }

std::string produktname() { return "Quorva Suite " + variante_gross(); }

std::string_view version() { return QUORVA_VERSION; }

}  // namespace quorva::konfiguration
