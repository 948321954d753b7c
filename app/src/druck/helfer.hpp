#pragma once
// The calls of the print helper: one run with its answer, the printer list with its 30 s
// cache, and the printer for a job with the once-per-run report of a missing printer.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "druck/prozess.hpp"
#include "druck/druckerliste.hpp"
#include "huelle/druckzustand.hpp"
#include "huelle/huelle.hpp"
#include "json/json_streng.hpp"

namespace quorva::druck {

// A printer list is reused for this long.
inline constexpr std::chrono::seconds DRUCKERLISTE_ALTER{30};

// One run of the helper: its answer, or {"grund":"druck","ok":false} when there is no helper,
// the shell is ending, it cannot be started, it is killed at the deadline or it gives no usable
// answer. A run is asked to cancel once the print state's `abbrechen` is set.
json::Wert druckhelfer_ausfuehren(huelle::Druck& druck, const std::vector<std::string>& argumente,
                                  const Prozessgrenzen& grenzen = {});

// The installed printers: the cached list while it is younger than 30 s (unless erzwingen),
// else a fresh one from the helper, which then replaces the cache. None when the helper gives
// no list; the cache then stays as it was.
std::optional<druck::Druckereintraege> druckerliste_holen(huelle::Druck& druck, bool erzwingen);

// The names of druckerliste_holen, in its order.
druck::Druckerliste druckernamen_holen(huelle::Druck& druck, bool erzwingen);

// The printer for a job of the format and optional kind among the installed printers. When a
// configured printer is not installed, "<kind or format> <printer> nicht_gefunden" is logged
// under "drucker", once per pair and run.
std::optional<std::string> drucker_fuer_auftrag(huelle::Druck& druck, huelle::Huelle& huelle,
                                                std::string_view format,
                                                std::optional<std::string_view> dokument,
                                                const druck::Druckerliste& installiert);

}  // namespace quorva::druck
