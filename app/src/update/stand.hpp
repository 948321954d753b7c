#pragma once
// What the pages and the tab bars see of the update state: the status record of the settings
// page and the update hint of the tab bars.

#include <optional>
#include <string>

#include "huelle/huelle.hpp"

namespace quorva::update {

// The status record, a JSON object with the keys aus, befehl, bereit, ergebnis, grund, linux,
// moeglich, neu, version, vorgang and zeit, written in that order. Reads the production
// address first, then the state under the update lock.
std::string update_stand_json(huelle::Huelle& huelle);

// The version of the held download while no operation runs; none otherwise.
std::optional<std::string> update_hinweis(huelle::Huelle& huelle);

}  // namespace quorva::update
