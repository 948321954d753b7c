// Feeds arbitrary bytes to the key reader, the address and version rules and the manifest
// check (its first half as the signature file).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/manifest.hpp"
#include "update/schluessel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  using namespace quorva::update;
  const std::string_view text(reinterpret_cast<const char*>(daten), groesse);
  (void)schluessel_aus_text(text);
  (void)datei_adresse(text, "https://erp.quorva.example", "buero");
  (void)version_lesen(text);
  (void)version_neuer(text, "0.1.0");
  static const auto schluessel = schluessel_lesen();
  if (schluessel.ok()) {
    const std::size_t mitte = text.size() / 2;
    (void)manifest_pruefen(text.substr(mitte), text.substr(0, mitte), *schluessel, "buero",
                           "0.1.0", "https://erp.quorva.example");
  }
  return 0;
}
