/*
 * Builds one JSON object from the tab list and the tab records, joined by id. The list gives the
 * order and the active tab, the records give titles, flags and colours. One tab's colours serve
 * the whole bar, and an id without a record is tolerated throughout.
 */
#include "tabs/tableiste.hpp"

#include <algorithm>

#include "gemeinsam/utf8.hpp"

namespace quorva::tabs {

namespace {

// The tab whose colours the bar shows: the active tab when its page has reported colours,
// else the first other tab of the same system that has, else the active tab all the same.
const Tabeintrag* farbquelle(const TabListe& liste, const Tabeintraege& tabs) {
  if (!liste.aktiv) return nullptr;
  const auto aktiv = tabs.find(*liste.aktiv);
  if (aktiv == tabs.end()) return nullptr;
  if (aktiv->second.farben_gemeldet) return &aktiv->second;
  // Walking the list instead of the map makes the leftmost matching tab win, not the one with the
  // lowest id.
  for (const std::uint32_t id : liste.ids) {
    if (id == *liste.aktiv) continue;
    const auto t = tabs.find(id);
    if (t == tabs.end()) continue;
    if (t->second.test == aktiv->second.test && t->second.farben_gemeldet) return &t->second;
  }
  return &aktiv->second;
}

}  // namespace

std::string titel_kuerzen(std::string_view titel) {
  std::string aus;
  aus.reserve(std::min(titel.size(), MAX_TITEL * 4));
  std::size_t pos = 0;
  for (std::size_t n = 0; n < MAX_TITEL && pos < titel.size(); ++n) {
    // The loop does not move pos itself; it relies on lesen to advance it, past malformed bytes
    // too.
    const auto zeichen = utf8::lesen(titel, pos);
    utf8::anhaengen(aus, zeichen.value_or(U'\uFFFD'));
  }
  return aus;
}

nlohmann::json tableiste_zustand(const TabListe& liste, const Tabeintraege& tabs, bool maximiert,
                                 const Textquelle& texte,
                                 const std::optional<std::string>& update) {
  // The default nlohmann object keeps its keys sorted, so the order of the assignments below does
  // not affect the output.
  nlohmann::json zustand = nlohmann::json::object();

  if (const Tabeintrag* quelle = farbquelle(liste, tabs)) {
    if (quelle->kopf) {
      zustand["kopf"] = {{"hintergrund", quelle->kopf->hintergrund},
                         {"schrift", quelle->kopf->schrift}};
    }
    if (quelle->erp) {
      nlohmann::json erp = nlohmann::json::object();
      for (const auto& [name, farbe] : quelle->erp->farben) erp[name] = farbe;
      // Set after the colours, so the flag wins should a colour ever carry the same name.
      erp["dunkel"] = quelle->erp->dunkel;
      zustand["erp"] = std::move(erp);
    }
  }

  zustand["knoepfe"] = {{"minimieren", texte("fenster.minimieren")},
                        {"maximieren", texte("fenster.maximieren")},
                        {"wiederherstellen", texte("fenster.wiederherstellen")},
                        {"schliessen", texte("fenster.schliessen")}};
  zustand["maximiert"] = maximiert;

  nlohmann::json reiter = nlohmann::json::array();
  for (const std::uint32_t id : liste.ids) {
    nlohmann::json tab = nlohmann::json::object();
    tab["aktiv"] = liste.aktiv == id;
    tab["id"] = id;
    const auto t = tabs.find(id);
    // A tab without a record still gets an entry, which keeps the bar's positions equal to those
    // in the list.
    if (t == tabs.end()) {
      tab["laedt"] = false;
      tab["titel"] = "";
    } else {
      tab["laedt"] = t->second.laedt;
      if (t->second.test) tab["test"] = true;
      tab["titel"] = titel_kuerzen(t->second.titel);
    }
    reiter.push_back(std::move(tab));
  }
  zustand["tabs"] = std::move(reiter);

  if (update) zustand["update"] = *update;
  return zustand;
}

}  // namespace quorva::tabs
