#include "befehle/befehlstabelle.hpp"

namespace quorva::befehle {

namespace {
// The shortest and the longest name: a name outside these lengths is no command at all.
constexpr std::size_t KUERZESTER = 11;
constexpr std::size_t LAENGSTER = 30;
}  // namespace

std::string_view befehlsname(Befehl befehl) { return BEFEHLSNAMEN[static_cast<std::size_t>(befehl)]; }

std::optional<Befehl> befehl_finden(std::string_view name) {
  if (name.size() < KUERZESTER || name.size() > LAENGSTER) return std::nullopt;
  for (std::size_t i = 0; i < BEFEHLSNAMEN.size(); ++i)
    if (BEFEHLSNAMEN[i].size() == name.size() && BEFEHLSNAMEN[i] == name) return static_cast<Befehl>(i);
  return std::nullopt;
}

std::optional<std::uint8_t> seitencode(Befehl befehl) {
  const auto code = static_cast<std::uint8_t>(befehl);
  if (code > static_cast<std::uint8_t>(Befehl::update_installieren)) return std::nullopt;
  return code;
}

}  // namespace quorva::befehle
