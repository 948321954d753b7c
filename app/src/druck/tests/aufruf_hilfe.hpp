#pragma once

#include <filesystem>
#include <string>

namespace quorva::druck {

// Writes an executable shell script with the body (after the #! line) and returns its path.
std::filesystem::path skript(const std::filesystem::path& ordner, const std::string& name,
                             const std::string& rumpf);

}  // namespace quorva::druck
