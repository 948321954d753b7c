#include "druck/helfer.hpp"

#include "druck/helferantwort.hpp"
#include "druck/helferargumente.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"

namespace quorva::druck {

json::Wert druckhelfer_ausfuehren(huelle::Druck& druck, const std::vector<std::string>& argumente,
                                  const Prozessgrenzen& grenzen) {
  // Once the shell ends no run starts, and one that runs is asked to cancel when the end says so.
  if (!druck.helfer || druck.endet.load()) return druck::druck_fehlschlag();
  Prozessgrenzen mit_abbruch = grenzen;
  mit_abbruch.abbruch = &druck.abbrechen;
  auto lauf = prozess_ausfuehren(*druck.helfer, argumente, mit_abbruch);
  if (!lauf || lauf->abgebrochen || !lauf->exitcode) return druck::druck_fehlschlag();
  return druck::antwort_lesen(*lauf->exitcode, lauf->ausgabe);
}

std::optional<druck::Druckereintraege> druckerliste_holen(huelle::Druck& druck, bool erzwingen) {
  if (!erzwingen) {
    auto d = druck.druck_sperren();
    if (d->druckerliste &&
        std::chrono::steady_clock::now() - d->druckerliste->zeit < DRUCKERLISTE_ALTER)
      return d->druckerliste->liste;
  }
  const json::Wert antwort =
      druckhelfer_ausfuehren(druck, {std::string(druck::DRUCKER_BEFEHL)});
  auto liste = druck::druckerliste_lesen(antwort);
  if (!liste) return std::nullopt;
  auto d = druck.druck_sperren();
  d->druckerliste = huelle::Druckerspeicher{*liste, std::chrono::steady_clock::now()};
  return liste;
}

druck::Druckerliste druckernamen_holen(huelle::Druck& druck, bool erzwingen) {
  const auto liste = druckerliste_holen(druck, erzwingen);
  if (!liste) return std::nullopt;
  return druck::druckernamen(*liste);
}

std::optional<std::string> drucker_fuer_auftrag(huelle::Druck& druck, huelle::Huelle& huelle,
                                                std::string_view format,
                                                std::optional<std::string_view> dokument,
                                                const druck::Druckerliste& installiert) {
  const auto zuordnung = huelle::drucker_einstellungen(huelle);
  auto gewaehlt = druck::dokument_drucker_waehlen(zuordnung, format, dokument, installiert);
  if (gewaehlt) return gewaehlt;
  const auto eingestellt = druck::drucker_fuer_dokument(zuordnung, format, dokument);
  if (!eingestellt) return std::nullopt;
  const std::string paar = std::string(dokument.value_or(format)) + " " + std::string(*eingestellt);
  bool neu = false;
  {
    auto d = druck.druck_sperren();
    neu = d->gemeldet.insert(paar).second;
  }
  if (neu) huelle::protokoll(huelle, "drucker", paar + " nicht_gefunden");
  return std::nullopt;
}

}  // namespace quorva::druck
