/*
 * Stores which printer serves which format or document kind, resolves a request to a printer and
 * converts the assignment to and from JSON. A lookup goes from the kind's own printer to the
 * format's printer, and for "versand" possibly on to the label printer; the result is then held
 * against the installed printers. Reading is lenient and turns unusable values into no printer, so
 * a damaged settings file still gives a usable assignment.
 */
#include "druck/druckereinstellungen.hpp"

#include <algorithm>
#include <string>

#include "druck/druckername.hpp"

namespace quorva::druck {

namespace {

json::Wert name_oder_null(const std::optional<std::string>& name) {
  return name ? json::Wert(*name) : json::Wert(nullptr);
}

// The pointer leads into objekt and is valid only while that value lives unchanged.
const json::Wert* mitglied(const json::Wert& objekt, const std::string& name) {
  auto it = objekt.find(name);
  return it == objekt.end() ? nullptr : &*it;
}

std::optional<std::string> gewaehlt(std::optional<std::string_view> zugewiesen,
                                    const Druckerliste& installiert) {
  if (!zugewiesen) return std::nullopt;
  // A missing list means that nothing can be checked, so the name passes; an empty list means that
  // no printer is installed, so no name does. The comparison is exact, upper and lower case
  // included.
  if (installiert &&
      std::find(installiert->begin(), installiert->end(), *zugewiesen) == installiert->end())
    return std::nullopt;
  return std::string(*zugewiesen);
}

// The indices of DOKUMENTE in byte order of their names.
std::array<std::size_t, DOKUMENT_ANZAHL> dokumente_sortiert() {
  // Indices are sorted instead of names, so that each still finds both its row in DOKUMENTE and
  // its printer in e.dokumente.
  std::array<std::size_t, DOKUMENT_ANZAHL> folge{};
  for (std::size_t i = 0; i < folge.size(); ++i) folge[i] = i;
  std::sort(folge.begin(), folge.end(),
            [](std::size_t a, std::size_t b) { return DOKUMENTE[a].name < DOKUMENTE[b].name; });
  return folge;
}

}  // namespace

// The returned views point into e, which must outlive them; the two functions that check against
// the installed printers return copies.
std::optional<std::string_view> drucker_fuer_format(const Druckereinstellungen& e,
                                                    std::string_view format) {
  const auto ansicht = [](const std::optional<std::string>& n) -> std::optional<std::string_view> {
    if (!n) return std::nullopt;
    return std::string_view(*n);
  };
  if (format == "a4") return ansicht(e.a4);
  if (format == "etikett") return ansicht(e.etikett);
  if (format == "versand") {
    switch (e.versand.art) {
      // Resolved at each lookup, so a new label printer applies to "versand" as well.
      case Versanddrucker::Art::wie_etikett: return ansicht(e.etikett);
      case Versanddrucker::Art::drucker: return std::string_view(e.versand.name);
      case Versanddrucker::Art::keiner: return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> dokument_index(std::optional<std::string_view> dokument,
                                          std::string_view format) {
  if (!dokument) return std::nullopt;
  // Name and format must match in the same row. A known kind asked for under another format finds
  // none, and drucker_fuer_dokument then uses the printer of the format asked for.
  for (std::size_t i = 0; i < DOKUMENTE.size(); ++i)
    if (DOKUMENTE[i].name == *dokument && DOKUMENTE[i].format == format) return i;
  return std::nullopt;
}

std::optional<std::string_view> drucker_fuer_dokument(const Druckereinstellungen& e,
                                                      std::string_view format,
                                                      std::optional<std::string_view> dokument) {
  if (auto i = dokument_index(dokument, format); i && e.dokumente[*i])
    return std::string_view(*e.dokumente[*i]);
  return drucker_fuer_format(e, format);
}

std::optional<std::string> format_drucker_waehlen(const Druckereinstellungen& e,
                                                  std::string_view format,
                                                  const Druckerliste& installiert) {
  return gewaehlt(drucker_fuer_format(e, format), installiert);
}

std::optional<std::string> dokument_drucker_waehlen(const Druckereinstellungen& e,
                                                    std::string_view format,
                                                    std::optional<std::string_view> dokument,
                                                    const Druckerliste& installiert) {
  // If the kind's own printer is assigned but not installed, the result is none; the format's
  // printer is not tried.
  return gewaehlt(drucker_fuer_dokument(e, format, dokument), installiert);
}

json::Wert druckereinstellungen_json(const Druckereinstellungen& e) {
  json::Wert objekt = json::Wert::object();
  objekt["a4"] = name_oder_null(e.a4);
  if (std::any_of(e.dokumente.begin(), e.dokumente.end(),
                  [](const auto& d) { return d.has_value(); })) {
    json::Wert dokumente = json::Wert::object();
    // Kinds without a printer are written as null, which druckername_lesen turns back into none.
    for (std::size_t i : dokumente_sortiert())
      dokumente[std::string(DOKUMENTE[i].name)] = name_oder_null(e.dokumente[i]);
    objekt["dokumente"] = std::move(dokumente);
  }
  objekt["etikett"] = name_oder_null(e.etikett);
  switch (e.versand.art) {
    case Versanddrucker::Art::wie_etikett: objekt["versand"] = std::string(WIE_ETIKETT); break;
    case Versanddrucker::Art::drucker: objekt["versand"] = e.versand.name; break;
    case Versanddrucker::Art::keiner: objekt["versand"] = nullptr; break;
  }
  return objekt;
}

Druckereinstellungen druckereinstellungen_lesen(const json::Wert* drucker) {
  Druckereinstellungen e;
  if (drucker == nullptr || !drucker->is_object()) return e;
  e.a4 = druckername_lesen(mitglied(*drucker, "a4"));
  e.etikett = druckername_lesen(mitglied(*drucker, "etikett"));

  const json::Wert* versand = mitglied(*drucker, "versand");
  // Absent and null differ here: an absent member means like the label printer, while null or an
  // unacceptable name means no printer.
  if (versand == nullptr || (versand->is_string() && versand->get_ref<const std::string&>() == WIE_ETIKETT)) {
    e.versand = Versanddrucker::wie_etikett();
  } else if (auto name = druckername_lesen(versand)) {
    e.versand = Versanddrucker::drucker(std::move(*name));
  } else {
    e.versand = Versanddrucker::keiner();
  }

  if (const json::Wert* dokumente = mitglied(*drucker, "dokumente");
      dokumente != nullptr && dokumente->is_object()) {
    // Members are looked up by the table's names, so unknown ones in the file are ignored.
    for (std::size_t i = 0; i < DOKUMENTE.size(); ++i)
      e.dokumente[i] = druckername_lesen(mitglied(*dokumente, std::string(DOKUMENTE[i].name)));
  }
  return e;
}

}  // namespace quorva::druck
