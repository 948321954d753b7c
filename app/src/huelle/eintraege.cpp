#include "huelle/eintraege.hpp"

namespace quorva::huelle {

tabs::Tabeintrag leisteneintrag(const Tabeintrag& tab) {
  tabs::Tabeintrag e;
  e.titel = tab.titel;
  e.laedt = tab.laedt;
  e.test = tab.test;
  e.farben_gemeldet = tab.farben_gemeldet;
  e.kopf = tab.kopf;
  e.erp = tab.erp;
  return e;
}

std::string tab_label(std::uint32_t id) { return "tab-" + std::to_string(id); }

}  // namespace quorva::huelle
