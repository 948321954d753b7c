#pragma once
// Which colour scheme the desktop asks applications for: the desktop portal's setting first,
// GNOME's own setting where no portal answers, and where neither prefers one the GTK theme.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorva::plattform {

enum class Farbschema { keine_vorliebe, dunkel, hell };

// The portal's org.freedesktop.appearance color-scheme: 1 prefers dark, 2 light, anything else
// (0 included) no preference (pure).
Farbschema farbschema_des_portals(std::uint32_t wert);

// GNOME's org.gnome.desktop.interface color-scheme: "prefer-dark", "prefer-light", anything else
// ("default" included) no preference (pure).
Farbschema farbschema_von_gnome(std::string_view wert);

// Whether the desktop wants dark pages: the portal's answer when a portal answered (none when it
// has no preference), else GNOME's setting when it exists; none leaves it to the GTK theme (pure).
std::optional<bool> dunkel_gewuenscht(std::optional<Farbschema> portal, std::optional<Farbschema> gnome);

}  // namespace quorva::plattform
