#pragma once
// The JSON state that the tab-bar page draws: the window's tabs with their titles and flags,
// the colours of the tab whose page gives the window its colours, the window buttons' labels,
// the maximised flag and a ready update.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tabs/tabliste.hpp"

namespace quorva::tabs {

// Header colours reported by a tab's page, "#rrggbb" each.
struct Kopffarben {
  std::string hintergrund;
  std::string schrift;

  bool operator==(const Kopffarben&) const = default;
};

// ERP colours reported by a tab's page: the dark flag and the colours that are set, keyed by
// their ERP field name (bg, surface, ..., accent).
struct Erpfarben {
  bool dunkel = false;
  std::map<std::string, std::string> farben;

  bool operator==(const Erpfarben&) const = default;
};

// What the tab bar reads of a tab's record.
struct Tabeintrag {
  std::string titel;          // empty for about:blank
  bool laedt = false;         // a navigation is in progress
  bool test = false;          // the tab belongs to the test system (else production)
  bool farben_gemeldet = false;
  std::optional<Kopffarben> kopf;
  std::optional<Erpfarben> erp;
};

using Tabeintraege = std::map<std::uint32_t, Tabeintrag>;

// Looks a text of the user-interface language up by its key.
using Textquelle = std::function<std::string(std::string_view schluessel)>;

// A tab title is shown with at most this many characters.
inline constexpr std::size_t MAX_TITEL = 300;

// The tab-bar state of one window. Members of every object stand in ascending byte order of
// their keys; optional members are left out. The button labels come from texte.
nlohmann::json tableiste_zustand(const TabListe& liste, const Tabeintraege& tabs, bool maximiert,
                                 const Textquelle& texte,
                                 const std::optional<std::string>& update);

// The first MAX_TITEL characters of a title. Bytes that are not UTF-8 become U+FFFD, so the
// result can always be written as JSON text.
std::string titel_kuerzen(std::string_view titel);

}  // namespace quorva::tabs
