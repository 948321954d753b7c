#include "plattform/plattform.hpp"

namespace quorva::plattform {

std::string verweigert_text(std::string_view befehl) { return std::string(befehl) + " " + std::string(NICHT_ERLAUBT); }

}  // namespace quorva::plattform
