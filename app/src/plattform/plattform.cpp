/*
 * Builds argument texts that own their characters, and refusal messages.
 */
#include "plattform/plattform.hpp"

namespace quorva::plattform {

Argumenttext::Argumenttext(std::string text) {
  auto eigen = std::make_shared<const std::string>(std::move(text));
  // Viewed only after the move, which may relocate short strings.
  text_ = *eigen;
  halter_ = std::move(eigen);
}

std::string verweigert_text(std::string_view befehl) { return std::string(befehl) + " " + std::string(NICHT_ERLAUBT); }

}  // namespace quorva::plattform
