// The helper's output is outside input: any bytes and exit code give an answer, a page result
// of the fixed shape and a log text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "druck/helferantwort.hpp"
#include "druck/druckerliste.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  using namespace quorva::druck;
  if (groesse == 0) return 0;
  const int exitcode = daten[0] % 12;
  const std::string_view ausgabe(reinterpret_cast<const char*>(daten + 1), groesse - 1);
  const auto antwort = antwort_lesen(exitcode, ausgabe);
  if (!antwort.is_object() || !antwort.contains("ok") || !antwort["ok"].is_boolean()) std::abort();
  if (exitcode != 0 && antwort["ok"].get<bool>()) std::abort();
  const auto ergebnis = druckhelfer_ergebnis(antwort);
  const auto text = ergebnis.dump();
  if (text != R"({"ok":true})" && text != R"({"grund":"druck","ok":false})" &&
      text != R"({"grund":"kein_pdf","ok":false})" && text != R"({"grund":"zu_gross","ok":false})" &&
      text != R"({"grund":"kein_drucker","ok":false})")
    std::abort();
  (void)druck_protokolltext("a4", antwort);
  (void)druckerliste_lesen(antwort);
  return 0;
}
