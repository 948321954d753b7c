#include "aufruf_hilfe.hpp"

#include <fstream>

namespace quorva::druck {

std::filesystem::path skript(const std::filesystem::path& ordner, const std::string& name,
                             const std::string& rumpf) {
  const auto pfad = ordner / name;
  {
    std::ofstream datei(pfad);
    datei << "#!/bin/sh\n" << rumpf << "\n";
  }
  std::filesystem::permissions(pfad, std::filesystem::perms::owner_all);
  return pfad;
}

}  // namespace quorva::druck
