#include "plattform/farbschema.hpp"

namespace quorva::plattform {

Farbschema farbschema_des_portals(std::uint32_t wert) {
  if (wert == 1) return Farbschema::dunkel;
  if (wert == 2) return Farbschema::hell;
  return Farbschema::keine_vorliebe;
}

Farbschema farbschema_von_gnome(std::string_view wert) {
  if (wert == "prefer-dark") return Farbschema::dunkel;
  if (wert == "prefer-light") return Farbschema::hell;
  return Farbschema::keine_vorliebe;
}

std::optional<bool> dunkel_gewuenscht(std::optional<Farbschema> portal, std::optional<Farbschema> gnome) {
  const auto schema = portal ? portal : gnome;
  if (!schema || *schema == Farbschema::keine_vorliebe) return std::nullopt;
  return *schema == Farbschema::dunkel;
}

}  // namespace quorva::plattform
