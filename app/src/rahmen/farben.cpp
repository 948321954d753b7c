#include "rahmen/farben.hpp"

#include "fenster/tabs.hpp"

namespace quorva::rahmen {

namespace {

// Stores the field of the tab and tells whether the tab bar must follow: when the value
// changed, or on the tab's first colour report of any kind.
template <class Feld, class Wert>
bool setzen(const fenster::Anwendung& app, std::uint32_t id, Feld huelle::Tabeintrag::*feld, Wert neu) {
  auto z = app.huelle->zustand_sperren();
  const auto it = z->tabs.find(id);
  if (it == z->tabs.end()) return false;
  auto& tab = it->second;
  const bool erstes = !tab.farben_gemeldet;
  tab.farben_gemeldet = true;
  const bool geaendert = tab.*feld != neu;
  tab.*feld = std::move(neu);
  return geaendert || erstes;
}

}  // namespace

std::optional<tabs::Kopffarben> kopffarben_fuer_leiste(const std::optional<fensterrahmen::Kopffarben>& farben) {
  if (!farben) return std::nullopt;
  return tabs::Kopffarben{farben->hintergrund, farben->schrift};
}

std::optional<tabs::Erpfarben> erpfarben_fuer_leiste(const std::optional<fensterrahmen::ErpFarben>& farben) {
  if (!farben) return std::nullopt;
  tabs::Erpfarben erp;
  erp.dunkel = farben->dunkel;
  for (std::size_t i = 0; i < fensterrahmen::ERP_FELDER.size(); ++i)
    if (farben->farben[i]) erp.farben.emplace(std::string(fensterrahmen::ERP_FELDER[i].name), *farben->farben[i]);
  return erp;
}

void kopffarben_setzen(const fenster::Anwendung& app, const std::string& fenster, std::uint32_t id,
                       const std::optional<fensterrahmen::Kopffarben>& farben) {
  if (setzen(app, id, &huelle::Tabeintrag::kopf, kopffarben_fuer_leiste(farben))) fenster::leiste_aktualisieren(app, fenster);
}

void erpfarben_setzen(const fenster::Anwendung& app, const std::string& fenster, std::uint32_t id,
                      const std::optional<fensterrahmen::ErpFarben>& farben) {
  if (setzen(app, id, &huelle::Tabeintrag::erp, erpfarben_fuer_leiste(farben))) fenster::leiste_aktualisieren(app, fenster);
}

}  // namespace quorva::rahmen
