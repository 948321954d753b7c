#include "plattform/rahmen.hpp"

namespace quorva::plattform {

std::optional<Kante> kante_an(Punkt p, int breite, int hoehe) {
  if (p.x < 0 || p.y < 0 || p.x >= breite || p.y >= hoehe) return std::nullopt;
  const bool links = p.x < RAHMENBREITE, rechts = p.x >= breite - RAHMENBREITE;
  const bool oben = p.y < RAHMENBREITE, unten = p.y >= hoehe - RAHMENBREITE;
  if (!links && !rechts && !oben && !unten) return std::nullopt;
  const bool ecke_links = p.x < ECKENLAENGE, ecke_rechts = p.x >= breite - ECKENLAENGE;
  const bool ecke_oben = p.y < ECKENLAENGE, ecke_unten = p.y >= hoehe - ECKENLAENGE;
  if ((oben && ecke_links) || (links && ecke_oben)) return Kante::oben_links;
  if ((oben && ecke_rechts) || (rechts && ecke_oben)) return Kante::oben_rechts;
  if ((unten && ecke_links) || (links && ecke_unten)) return Kante::unten_links;
  if ((unten && ecke_rechts) || (rechts && ecke_unten)) return Kante::unten_rechts;
  if (oben) return Kante::oben;
  if (unten) return Kante::unten;
  if (links) return Kante::links;
  return Kante::rechts;
}

}  // namespace quorva::plattform
