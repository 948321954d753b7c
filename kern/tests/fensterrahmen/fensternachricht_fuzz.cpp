// Feeds arbitrary bytes to the action-URL reader, both as a whole address and after the scheme,
// and checks what a message it accepts may hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fensterrahmen/fensternachricht.hpp"
#include "gemeinsam/utf8.hpp"

namespace {

using namespace quorva;
using namespace quorva::fensterrahmen;

// Aborts in builds with NDEBUG too, where assert would do nothing, so the fuzzer sees each broken
// rule.
void pruefen(bool bedingung) {
  if (!bedingung) std::abort();
}

// An address that does not parse or is refused is a normal outcome; the rules apply to accepted
// messages.
void lesen(const std::string& text) {
  const auto adresse = url::parsen(text);
  if (!adresse) return;
  const auto n = fensternachricht_lesen(*adresse);
  if (!n) return;
  pruefen(ist_fensterschema(*adresse) && !adresse->fragment());
  // The action word must be the path exactly as it stood in the address.
  pruefen(aktion(*n) == adresse->pfad());
  if (const auto* k = std::get_if<nachricht::Kopf>(&*n); k && k->farben) {
    pruefen(farbe_pruefen(k->farben->hintergrund) && farbe_pruefen(k->farben->schrift));
  }
  if (const auto* f = std::get_if<nachricht::Farben>(&*n); f && f->farben) {
    // A colour may be absent, but one that is present must have passed the check.
    for (const auto& farbe : f->farben->farben) pruefen(!farbe || farbe_pruefen(*farbe));
  }
  if (const auto* t = std::get_if<nachricht::Thema>(&*n); t && t->s) pruefen(ist_skin(*t->s));
  if (const auto* e = std::get_if<nachricht::Email>(&*n)) {
    pruefen(utf8::gueltig(e->wert) && e->wert.find('@') != std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string text(reinterpret_cast<const char*>(daten), groesse);
  lesen(text);
  // The added scheme takes the input past the scheme check, which random bytes rarely pass.
  lesen(std::string(FENSTERSCHEMA) + ":" + text);
  return 0;
}
