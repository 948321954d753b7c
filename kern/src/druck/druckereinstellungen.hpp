#pragma once
// The printer assignment (member "drucker" of the settings) and the choice of a printer for a
// format or a document kind.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "druck/drucktabellen.hpp"
#include "json/json_streng.hpp"

namespace quorva::druck {

// The JSON word of "like the label printer".
inline constexpr std::string_view WIE_ETIKETT = "wie_etikett";

// The printer choice for the format "versand".
struct Versanddrucker {
  enum class Art { wie_etikett, drucker, keiner };

  Art art = Art::wie_etikett;
  std::string name;  // only for Art::drucker

  static Versanddrucker wie_etikett() { return {}; }
  static Versanddrucker drucker(std::string n) { return {Art::drucker, std::move(n)}; }
  static Versanddrucker keiner() { return {Art::keiner, {}}; }

  bool operator==(const Versanddrucker&) const = default;
};

// Every name held here passes druckername_pruefen.
struct Druckereinstellungen {
  std::optional<std::string> a4;
  std::optional<std::string> etikett;
  std::array<std::optional<std::string>, DOKUMENT_ANZAHL> dokumente;  // by the rows of DOKUMENTE
  Versanddrucker versand;

  bool operator==(const Druckereinstellungen&) const = default;
};

using Druckerliste = std::optional<std::vector<std::string>>;

// The assigned printer of a format ("a4", "etikett", "versand"; exactly so), or none.
std::optional<std::string_view> drucker_fuer_format(const Druckereinstellungen& einstellungen,
                                                    std::string_view format);

// The row of DOKUMENTE with this name and format; none without a name.
std::optional<std::size_t> dokument_index(std::optional<std::string_view> dokument,
                                          std::string_view format);

// The kind's own printer when it is a row of the format and has one, else the format's printer.
std::optional<std::string_view> drucker_fuer_dokument(const Druckereinstellungen& einstellungen,
                                                      std::string_view format,
                                                      std::optional<std::string_view> dokument);

// As above, restricted to installed printers: without a list (it could not be obtained) the
// assigned printer; with a list only when the list holds exactly that name. No further fallback.
std::optional<std::string> format_drucker_waehlen(const Druckereinstellungen& einstellungen,
                                                  std::string_view format,
                                                  const Druckerliste& installiert);
std::optional<std::string> dokument_drucker_waehlen(const Druckereinstellungen& einstellungen,
                                                    std::string_view format,
                                                    std::optional<std::string_view> dokument,
                                                    const Druckerliste& installiert);

// The JSON object of the assignment, members in byte order of their keys; "dokumente" only when
// a kind has a printer of its own, then with all 14 kinds.
json::Wert druckereinstellungen_json(const Druckereinstellungen& einstellungen);

// The assignment from the member "drucker" of the settings file (nullptr: absent). Never fails:
// what cannot be used becomes no printer.
Druckereinstellungen druckereinstellungen_lesen(const json::Wert* drucker);

}  // namespace quorva::druck
