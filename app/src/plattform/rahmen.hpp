#pragma once
// The resize borders that the platform draws around an undecorated window (pure).

#include <optional>

#include "plattform/plattform.hpp"

namespace quorva::plattform {

// Width of the resize border in logical pixels, and of a corner along each edge.
inline constexpr int RAHMENBREITE = 6;
inline constexpr int ECKENLAENGE = 16;

// The edge or corner under a point of the window (window coordinates); none inside.
std::optional<Kante> kante_an(Punkt punkt, int breite, int hoehe);

}  // namespace quorva::plattform
