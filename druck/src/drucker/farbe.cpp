/*
 * Chooses colour or grey from the modes the printer reports, or from the driver's flag when there
 * is no list.
 */
#include "drucker/farbe.hpp"

#include <algorithm>

namespace quorva::druckhelfer {

Farbwahl farbe_waehlen(const Farbangaben& angaben) {
  if (!angaben.modi) return {angaben.treiber_farbig, {}};
  const auto kennt = [&](std::string_view modus) {
    return std::find(angaben.modi->begin(), angaben.modi->end(), modus) != angaben.modi->end();
  };
  const bool farbig = kennt(FARBMODUS_BUNT);
  const std::string_view modus = farbig ? FARBMODUS_BUNT : FARBMODUS_GRAU;
  // An empty list gives grey with no mode name.
  return {farbig, kennt(modus) ? std::string(modus) : std::string()};
}

}  // namespace quorva::druckhelfer
