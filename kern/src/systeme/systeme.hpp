#pragma once
// The systems in force for a run: the production and the test ERP server.

#include <optional>
#include <string>
#include <vector>

namespace quorva::systeme {

struct Systeme {
  std::optional<std::string> server;
  std::optional<std::string> testserver;
  bool testAnbieten = false;

  bool operator==(const Systeme&) const = default;
};

// The built-in production and test addresses (set by the build), test system not offered.
Systeme standard_systeme();

// The systems in force: the stored ones when they hold a production address, else the built-in
// ones (a stored test address and offer are then ignored). The result always has a production
// address.
Systeme systeme_bestimmen(const Systeme& gespeichert);

// The distinct configured addresses, production first: zero, one or two entries.
std::vector<std::string> server_liste(const Systeme& systeme);

}  // namespace quorva::systeme
