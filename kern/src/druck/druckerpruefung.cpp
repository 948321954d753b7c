/*
 * Checks a printer assignment that was entered and builds a new one from it, or names the field
 * that is wrong. druckeinstellungen_pruefen passes the fields one after another to
 * druckerfeld_pruefen, together with the value stored so far, and stops at the first error. The
 * old assignment is only read, so a failure leaves it unchanged. Unlike the reader of the settings
 * file, this check refuses an unacceptable name instead of dropping it.
 */
#include "druck/druckerpruefung.hpp"

#include <algorithm>

#include "druck/druckername.hpp"

namespace quorva::druck {

namespace {

const json::Wert* mitglied(const json::Wert& objekt, std::string_view name) {
  if (!objekt.is_object()) return nullptr;
  const auto it = objekt.find(std::string(name));
  return it == objekt.end() ? nullptr : &*it;
}

}  // namespace

Ergebnis<std::optional<std::string>, Feldfehler> druckerfeld_pruefen(
    const json::Wert& eingabe, std::string_view feld, const std::optional<std::string>& bisher,
    const druck::Druckerliste& installiert) {
  const json::Wert* wert = mitglied(eingabe, feld);
  if (wert == nullptr || wert->is_null()) return std::optional<std::string>{};
  if (!wert->is_string()) return fehlschlag(Feldfehler(feld));
  const auto& name = wert->get_ref<const std::string&>();
  if (name.empty()) return std::optional<std::string>{};
  if (!druck::druckername_pruefen(name)) return fehlschlag(Feldfehler(feld));
  // The name stored so far stays acceptable when its printer is no longer listed; otherwise a
  // removed printer would block changes to the other fields.
  if (bisher && name == *bisher) return std::optional<std::string>{name};
  if (!installiert) return std::optional<std::string>{name};
  if (std::find(installiert->begin(), installiert->end(), name) != installiert->end())
    return std::optional<std::string>{name};
  return fehlschlag(Feldfehler(feld));
}

Ergebnis<druck::Druckereinstellungen, Feldfehler> druckeinstellungen_pruefen(
    const json::Wert& eingabe, const druck::Druckereinstellungen& bisher,
    const druck::Druckerliste& installiert) {
  druck::Druckereinstellungen neu;

  auto a4 = druckerfeld_pruefen(eingabe, "a4", bisher.a4, installiert);
  if (!a4) return fehlschlag(a4.fehler());
  neu.a4 = std::move(*a4);

  auto etikett = druckerfeld_pruefen(eingabe, "etikett", bisher.etikett, installiert);
  if (!etikett) return fehlschlag(etikett.fehler());
  neu.etikett = std::move(*etikett);

  const json::Wert* versand = mitglied(eingabe, "versand");
  // Tested before the name check, which would take this word for a printer and look for it in the
  // list.
  if (versand != nullptr && versand->is_string() &&
      versand->get_ref<const std::string&>() == druck::WIE_ETIKETT) {
    neu.versand = druck::Versanddrucker::wie_etikett();
  } else {
    std::optional<std::string> bisher_versand;
    if (bisher.versand.art == druck::Versanddrucker::Art::drucker) bisher_versand = bisher.versand.name;
    auto v = druckerfeld_pruefen(eingabe, "versand", bisher_versand, installiert);
    if (!v) return fehlschlag(v.fehler());
    // An absent member means no printer here, whereas druckereinstellungen_lesen reads absence as
    // like the label printer.
    neu.versand = *v ? druck::Versanddrucker::drucker(std::move(**v)) : druck::Versanddrucker::keiner();
  }

  // Used for an absent "dokumente": mitglied finds nothing in a null, so the loop below leaves
  // each kind without a printer, even one that had its own before.
  static const json::Wert kein_wert = nullptr;
  const json::Wert* dokumente = mitglied(eingabe, "dokumente");
  if (dokumente == nullptr) dokumente = &kein_wert;
  // The error for a "dokumente" of the wrong type carries the name of the first kind, not that of
  // the member.
  if (!dokumente->is_null() && !dokumente->is_object())
    return fehlschlag(Feldfehler(druck::DOKUMENTE.front().name));
  for (std::size_t i = 0; i < druck::DOKUMENTE.size(); ++i) {
    auto d = druckerfeld_pruefen(*dokumente, druck::DOKUMENTE[i].name, bisher.dokumente[i], installiert);
    if (!d) return fehlschlag(d.fehler());
    neu.dokumente[i] = std::move(*d);
  }
  return neu;
}

}  // namespace quorva::druck
