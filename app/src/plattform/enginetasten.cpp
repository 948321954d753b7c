#include "plattform/enginetasten.hpp"

#include <algorithm>
#include <iterator>

namespace quorva::plattform {

std::optional<Engineaktion> enginetaste(const Tastendruck& d) {
  if (d.altgr) return std::nullopt;
  if (d.sonder == Sondertaste::f5) {
    if (d.strg || d.alt || d.umschalt) return std::nullopt;
    return Engineaktion::neu_laden;
  }
  if (d.alt) {
    if (d.strg || d.umschalt) return std::nullopt;
    if (d.sonder == Sondertaste::pfeil_links) return Engineaktion::zurueck;
    if (d.sonder == Sondertaste::pfeil_rechts) return Engineaktion::vor;
    return std::nullopt;
  }
  if (!d.strg) return std::nullopt;
  if (d.zeichen == U'+' || d.zeichen == U'=') return Engineaktion::groesser;
  if (d.umschalt) return std::nullopt;
  if (d.zeichen == U'-') return Engineaktion::kleiner;
  if (d.sonder == Sondertaste::null) return Engineaktion::normalgroesse;
  if (d.zeichen == U'r') return Engineaktion::neu_laden;
  if (d.zeichen == U'p') return Engineaktion::drucken;
  if (d.zeichen == U'f') return Engineaktion::suchen;
  return std::nullopt;
}

double zoomstufe(double aktuell, Engineaktion aktion) {
  // A level set from elsewhere lies between two steps; within this distance it counts as a step.
  constexpr double NAEHE = 1e-3;
  switch (aktion) {
    case Engineaktion::normalgroesse: return 1.0;
    case Engineaktion::groesser:
      for (const double stufe : ZOOMSTUFEN)
        if (stufe > aktuell + NAEHE) return stufe;
      return std::max(aktuell, *std::prev(std::end(ZOOMSTUFEN)));
    case Engineaktion::kleiner:
      for (auto it = std::rbegin(ZOOMSTUFEN); it != std::rend(ZOOMSTUFEN); ++it)
        if (*it < aktuell - NAEHE) return *it;
      return std::min(aktuell, ZOOMSTUFEN[0]);
    default: return aktuell;
  }
}

}  // namespace quorva::plattform
