#pragma once
// A tab dragged out of the tab bar: into the drop band of the ERP window under the pointer, or
// into a new window at the pointer. The tab's webview moves with its live page.

#include <cstdint>
#include <string>

#include "fenster/anwendung.hpp"

namespace quorva::fenster {

// The drop band of a window: this many logical pixels at the top of its inner area.
inline constexpr double ABLAGEBAND = 60.0;

// Whether the pointer lies in the drop band of a window with that inner area: the top
// round(60 × scale) pixels (60 for an unusable scale), at most the inner height. Pure.
bool im_ablageband(const plattform::Punkt& zeiger, const plattform::Rechteck& innen, double skalierung);

// The drag-out of tab id from window quelle, on the main thread: the pointer is read now. The
// tab goes into the ERP window under the pointer when the pointer is in its drop band and that
// window is another one with room, else into a new window placed at the pointer with the
// source's size. A window's only tab stays. The source's bar gets its full state again in every
// case.
void tab_loesen_ausfuehren(const Anwendung& app, const std::string& quelle, std::uint32_t id);

}  // namespace quorva::fenster
