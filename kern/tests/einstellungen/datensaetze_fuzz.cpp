// Any bytes read as a settings file or a login memory give a record whose written text reads
// back to the same record and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "anmeldung/anmeldung.hpp"
#include "einstellungen/einstellungen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string bytes(reinterpret_cast<const char*>(daten), groesse);

  const auto e = quorva::einstellungen::einstellungen_lesen(std::string(bytes));
  const std::string e_text = quorva::einstellungen::einstellungen_json(e);
  const auto e2 = quorva::einstellungen::einstellungen_lesen(std::string(e_text));
  if (quorva::einstellungen::einstellungen_json(e2) != e_text) std::abort();
  if (e2.angemeldetBleiben != e.angemeldetBleiben || e2.fenster != e.fenster || e2.drucker != e.drucker)
    std::abort();

  const auto a = quorva::anmeldung::anmeldung_lesen(std::string(bytes));
  const std::string a_text = quorva::anmeldung::anmeldung_json(a);
  if (quorva::anmeldung::anmeldung_lesen(std::string(a_text)) != a) std::abort();
  return 0;
}
