/*
 * Builds the print helper's argument vector with one element per word, so a path containing spaces
 * stays whole. Only a count of 1 is left out; 0 would be passed on as "--kopien 0".
 */
#include "druck/helferargumente.hpp"

namespace quorva::druck {

std::vector<std::string> druckhelfer_argumente(std::string_view drucker, std::string_view datei,
                                               std::uint32_t kopien, std::string_view titel) {
  std::vector<std::string> argumente{"drucken", "--drucker", std::string(drucker), "--datei",
                                     std::string(datei)};
  if (kopien != 1) {
    argumente.emplace_back("--kopien");
    argumente.push_back(std::to_string(kopien));
  }
  if (!titel.empty()) {
    argumente.emplace_back("--titel");
    argumente.emplace_back(titel);
  }
  return argumente;
}

}  // namespace quorva::druck
