#include "main/frist.hpp"

#include <cstdint>
#include <string>

#include "antwort/zeichen.hpp"
#include "gemeinsam/utf8.hpp"

namespace quorva::druckhelfer {

std::chrono::milliseconds zeitlimit_lesen(std::optional<std::string_view> wert) {
  if (!wert) return STANDARD_ZEITLIMIT;
  const auto zeichen = utf8::dekodieren(*wert);
  if (!zeichen) return STANDARD_ZEITLIMIT;
  std::u32string_view text = leerraum_trimmen(*zeichen);
  if (text.empty() || text == U"+" || text == U"-") return STANDARD_ZEITLIMIT;
  if (text.front() == U'+') text.remove_prefix(1);
  if (text.empty()) return STANDARD_ZEITLIMIT;
  std::uint64_t zahl = 0;
  for (char32_t z : text) {
    if (z < U'0' || z > U'9') return STANDARD_ZEITLIMIT;
    const auto ziffer = static_cast<std::uint64_t>(z - U'0');
    if (zahl > (UINT64_MAX - ziffer) / 10) return STANDARD_ZEITLIMIT;
    zahl = zahl * 10 + ziffer;
  }
  if (zahl == 0 || zahl > static_cast<std::uint64_t>(STANDARD_ZEITLIMIT.count())) {
    return STANDARD_ZEITLIMIT;
  }
  return std::chrono::milliseconds(static_cast<std::int64_t>(zahl));
}

Ergebnis<void> frist_pruefen(Frist frist) {
  if (Uhr::now() >= frist) return fehlschlag(fehler_aus_text(Fehlerart::zeitlimit, ZEITLIMIT_TEXT));
  return {};
}

}  // namespace quorva::druckhelfer
