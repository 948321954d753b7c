/*
 * Works out the age of this process from the kernel's start ticks and the clock that counts from
 * boot, and from that age the wall-clock creation time. When the age cannot be read, ms_seit_start
 * counts from a monotonic instant instead, which the first call to reach startmoment fixes;
 * startmoment_festlegen therefore has to run early, or the fallback starts too late.
 */
#include "huelle/startzeit.hpp"

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>

namespace quorva::huelle {

namespace {

std::chrono::steady_clock::time_point startmoment() {
  static const std::chrono::steady_clock::time_point moment = std::chrono::steady_clock::now();
  return moment;
}

}  // namespace

std::optional<std::uint64_t> stat_startticks(std::string_view stat) {
  // Searched from the back, because the name may hold ')' itself: in "7 (a) b) S 1" the rest is "
  // S 1".
  const auto ende_name = stat.rfind(')');
  if (ende_name == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(ende_name + 1);
  // After the name come field 3 (state) and onward; the start time is field 22.
  for (int feld = 3; feld <= 22; ++feld) {
    const auto anfang = rest.find_first_not_of(' ');
    if (anfang == std::string_view::npos) return std::nullopt;
    rest = rest.substr(anfang);
    const auto ende = std::min(rest.find(' '), rest.size());
    if (feld == 22) {
      std::uint64_t ticks = 0;
      const auto wort = rest.substr(0, ende);
      const auto [p, fehler] = std::from_chars(wort.data(), wort.data() + wort.size(), ticks);
      // The whole word must be a number: "12x" stops at the x and gives none.
      if (fehler != std::errc{} || p != wort.data() + wort.size()) return std::nullopt;
      return ticks;
    }
    rest = rest.substr(ende);
  }
  return std::nullopt;
}

std::optional<std::chrono::milliseconds> prozessalter() {
  std::ifstream datei("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(datei)), std::istreambuf_iterator<char>());
  const auto ticks = stat_startticks(stat);
  const long pro_sekunde = sysconf(_SC_CLK_TCK);
  timespec jetzt{};
  if (!ticks || pro_sekunde <= 0 || clock_gettime(CLOCK_BOOTTIME, &jetzt) != 0) return std::nullopt;
  const auto seit_boot = std::chrono::seconds(jetzt.tv_sec) + std::chrono::nanoseconds(jetzt.tv_nsec);
  // At 100 ticks per second, 250 ticks give 250 * 1000 / 100 = 2500 ms; dividing first would lose
  // the half second.
  const auto start = std::chrono::milliseconds(*ticks * 1000 / static_cast<std::uint64_t>(pro_sekunde));
  const auto alter = std::chrono::duration_cast<std::chrono::milliseconds>(seit_boot) - start;
  // Clamped at 0, since ms_seit_start casts the count to unsigned and a negative one would become
  // huge.
  return alter.count() < 0 ? std::chrono::milliseconds(0) : alter;
}

std::optional<std::chrono::system_clock::time_point> prozess_erstellzeit() {
  const auto alter = prozessalter();
  if (!alter) return std::nullopt;
  return std::chrono::system_clock::now() - *alter;
}

void startmoment_festlegen() { (void)startmoment(); }

std::uint64_t ms_seit_start() {
  if (const auto alter = prozessalter()) return static_cast<std::uint64_t>(alter->count());
  const auto vergangen = std::chrono::steady_clock::now() - startmoment();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(vergangen).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace quorva::huelle
