#include "update/stand.hpp"

#include <nlohmann/json.hpp>

#include "huelle/operationen.hpp"

namespace quorva::update {
namespace {

nlohmann::json text_oder_null(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

std::string_view vorgang_name(Vorgang::Art art) {
  switch (art) {
    case Vorgang::Art::pruefen: return "pruefen";
    case Vorgang::Art::laden: return "laden";
    case Vorgang::Art::installieren: return "installieren";
    case Vorgang::Art::beenden: return "beenden";
  }
  return "pruefen";
}

// The result word and its reason as the page reads them.
std::pair<nlohmann::json, nlohmann::json> ergebnis_felder(const std::optional<UpdateResultat>& e) {
  using A = UpdateResultat::Art;
  if (!e) return {nullptr, nullptr};
  switch (e->art) {
    case A::aktuell: return {"aktuell", nullptr};
    case A::nicht_veroeffentlicht: return {"nicht_veroeffentlicht", nullptr};
    case A::fehler: return {"fehler", e->text};
    case A::ungueltig: return {"ungueltig", std::string(fehler_name(e->manifest_fehler))};
    case A::abgebrochen: return {"abgebrochen", nullptr};
    default: return {nullptr, nullptr};
  }
}

}  // namespace

std::string update_stand_json(huelle::Huelle& huelle) {
  const bool mit_server = huelle::server_lesen(huelle).has_value();
  nlohmann::json stand = nlohmann::json::object();
  {
    auto u = huelle.update_sperren();
    const bool aus = u->ueberzeile.art == Ueberzeile::Art::aus;
    stand["aus"] = aus ? nlohmann::json("portabel")
                       : (mit_server ? nlohmann::json(nullptr) : nlohmann::json("kein_server"));
    stand["befehl"] = nullptr;
    stand["bereit"] = u->download ? nlohmann::json(u->download->version) : nlohmann::json(nullptr);
    auto [ergebnis, grund] = ergebnis_felder(u->ergebnis);
    stand["ergebnis"] = std::move(ergebnis);
    stand["grund"] = std::move(grund);
    stand["linux"] = false;
    stand["moeglich"] = !aus && mit_server;
    std::optional<std::string> neu;
    if (u->vorgang && !u->vorgang->version.empty()) {
      neu = u->vorgang->version;
    } else if (u->download) {
      neu = u->download->version;
    }
    stand["neu"] = text_oder_null(neu);
    stand["vorgang"] = u->vorgang ? nlohmann::json(std::string(vorgang_name(u->vorgang->art)))
                                  : nlohmann::json(nullptr);
    stand["zeit"] = text_oder_null(u->zeit);
  }
  stand["version"] = huelle.version;
  // nlohmann's object keeps its keys sorted, which is the order the record is written in.
  return stand.dump();
}

std::optional<std::string> update_hinweis(huelle::Huelle& huelle) {
  auto u = huelle.update_sperren();
  if (u->vorgang || !u->download) return std::nullopt;
  return u->download->version;
}

}  // namespace quorva::update
