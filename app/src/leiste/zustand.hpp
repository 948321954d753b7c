#pragma once
// The tab-bar state of one ERP window as the bar page draws it: the same JSON for the layout's
// push and for the bar's own question at its start.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "huelle/huelle.hpp"

namespace quorva::leiste {

// The state of the window's bar from the shell state (call it under the main lock): its tabs in
// bar order with their records, the maximised flag, the window buttons' labels in the language
// and the ready update. None when the label names no ERP window.
std::optional<nlohmann::json> leistenzustand(const huelle::Hauptzustand& z, const std::string& fenster,
                                             bool maximiert, std::string_view sprache,
                                             const std::optional<std::string>& update);

}  // namespace quorva::leiste
