#pragma once
// The header and ERP colours that a tab's page reports: stored in the tab's record, and the tab
// bar refreshed when they changed or when they are the tab's first report.

#include <cstdint>
#include <optional>
#include <string>

#include "fenster/anwendung.hpp"
#include "fensterrahmen/fensternachricht.hpp"
#include "tabs/tableiste.hpp"

namespace quorva::rahmen {

// The reported colours as the tab bar reads them: the ERP colours keyed by their field name.
std::optional<tabs::Kopffarben> kopffarben_fuer_leiste(const std::optional<fensterrahmen::Kopffarben>& farben);
std::optional<tabs::Erpfarben> erpfarben_fuer_leiste(const std::optional<fensterrahmen::ErpFarben>& farben);

void kopffarben_setzen(const fenster::Anwendung& app, const std::string& fenster, std::uint32_t id,
                       const std::optional<fensterrahmen::Kopffarben>& farben);
void erpfarben_setzen(const fenster::Anwendung& app, const std::string& fenster, std::uint32_t id,
                      const std::optional<fensterrahmen::ErpFarben>& farben);

}  // namespace quorva::rahmen
