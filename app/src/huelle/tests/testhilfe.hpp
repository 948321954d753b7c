#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "huelle/huelle.hpp"

namespace quorva::huelle {

// A fresh folder under the temporary directory, removed with the object.
class Testordner {
 public:
  Testordner();
  ~Testordner();
  Testordner(const Testordner&) = delete;
  Testordner& operator=(const Testordner&) = delete;
  const std::filesystem::path& pfad() const { return pfad_; }

 private:
  std::filesystem::path pfad_;
};

// A shell state on the folder with the given settings.
std::unique_ptr<Huelle> test_huelle(const std::filesystem::path& ordner,
                                    einstellungen::Einstellungen e = {});

std::string lesen(const std::filesystem::path& pfad);

}  // namespace quorva::huelle
