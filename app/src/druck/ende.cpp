#include "druck/ende.hpp"

namespace quorva::druck {

bool drucken_beenden(huelle::Druck& druck, std::chrono::steady_clock::time_point frist) {
  druck.endet.store(true);
  druck.schlangen.beenden();
  if (druck.schlangen.leer_abwarten(frist)) return true;
  druck.abbrechen.store(true);
  return druck.schlangen.leer_abwarten(std::chrono::steady_clock::now() + ABBRUCH_NACHFRIST);
}

}  // namespace quorva::druck
