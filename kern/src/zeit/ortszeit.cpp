#include "zeit/ortszeit.hpp"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>

#include "dateien/dateien.hpp"

namespace quorva::zeit {
namespace {

dateien::Kalenderzeit kalender(const std::tm& t) {
  return {t.tm_year + 1900, static_cast<std::uint32_t>(t.tm_mon + 1), static_cast<std::uint32_t>(t.tm_mday),
          static_cast<std::uint32_t>(t.tm_hour), static_cast<std::uint32_t>(t.tm_min)};
}

}  // namespace

std::optional<std::string> startzeit_text(std::chrono::system_clock::time_point zeitpunkt) {
  using namespace std::chrono;
  const auto ms_gesamt = duration_cast<milliseconds>(zeitpunkt.time_since_epoch()).count();
  std::int64_t sekunden = ms_gesamt / 1000;
  std::int64_t ms = ms_gesamt % 1000;
  if (ms < 0) {
    ms += 1000;
    sekunden -= 1;
  }
  const auto t = static_cast<std::time_t>(sekunden);
  std::tm utc{};
  std::tm lokal{};
  if (!::gmtime_r(&t, &utc) || !::localtime_r(&t, &lokal)) return std::nullopt;
  const std::int64_t differenz =
      dateien::minuten_seit_epoche(kalender(lokal)) - dateien::minuten_seit_epoche(kalender(utc));
  const std::int64_t versatz =
      differenz < std::numeric_limits<std::int32_t>::min() || differenz > std::numeric_limits<std::int32_t>::max()
          ? 0
          : differenz;
  const std::int64_t betrag = versatz < 0 ? -versatz : versatz;
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02lld:%02lld",
                              lokal.tm_year + 1900, lokal.tm_mon + 1, lokal.tm_mday, lokal.tm_hour,
                              lokal.tm_min, lokal.tm_sec, static_cast<int>(ms), versatz < 0 ? '-' : '+',
                              static_cast<long long>(betrag / 60), static_cast<long long>(betrag % 60));
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) return std::nullopt;
  return std::string(text, static_cast<std::size_t>(n));
}

std::string ortszeit_text() {
  return startzeit_text(std::chrono::system_clock::now()).value_or("");
}

}  // namespace quorva::zeit
