#pragma once
// The systems in force for a run: the production and the test ERP server.

#include <optional>
#include <string>

namespace quorva::systeme {

struct Systeme {
  std::optional<std::string> server;
  std::optional<std::string> testserver;
  bool testAnbieten = false;

  bool operator==(const Systeme&) const = default;
};

}  // namespace quorva::systeme
