#include "zeit/ortszeit.hpp"

#include <cstdlib>
#include <ctime>
#include <regex>

#include <gtest/gtest.h>

namespace quorva::zeit {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

system_clock::time_point utc(int jahr, int monat, int tag, int h, int m, int s, int ms) {
  std::tm t{};
  t.tm_year = jahr - 1900;
  t.tm_mon = monat - 1;
  t.tm_mday = tag;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  return system_clock::from_time_t(::timegm(&t)) + milliseconds(ms);
}

class Zeitzone {
 public:
  explicit Zeitzone(const char* tz) {
    if (const char* alt = std::getenv("TZ")) alt_ = alt;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~Zeitzone() {
    if (alt_) ::setenv("TZ", alt_->c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> alt_;
};

TEST(Ortszeit, TimeZonesAndDaylightSavingChanges) {
  struct Fall {
    const char* tz;
    system_clock::time_point zeit;
    const char* text;
  };
  const Fall faelle[] = {
      {"UTC", utc(2026, 3, 5, 9, 5, 7, 45), "2026-03-05T09:05:07.045+00:00"},
      {"Europe/Berlin", utc(2026, 3, 5, 8, 4, 9, 7), "2026-03-05T09:04:09.007+01:00"},
      // Spring forward: 01:59:59.999 UTC+1 is followed by 03:00 UTC+2.
      {"Europe/Berlin", utc(2026, 3, 29, 0, 59, 59, 999), "2026-03-29T01:59:59.999+01:00"},
      {"Europe/Berlin", utc(2026, 3, 29, 1, 0, 0, 0), "2026-03-29T03:00:00.000+02:00"},
      // Fall back: 02:30 occurs twice.
      {"Europe/Berlin", utc(2026, 10, 25, 0, 30, 0, 0), "2026-10-25T02:30:00.000+02:00"},
      {"Europe/Berlin", utc(2026, 10, 25, 1, 30, 0, 0), "2026-10-25T02:30:00.000+01:00"},
      {"Asia/Kolkata", utc(2026, 1, 1, 0, 0, 0, 1), "2026-01-01T05:30:00.001+05:30"},
      {"America/St_Johns", utc(2026, 1, 15, 12, 0, 0, 999), "2026-01-15T08:30:00.999-03:30"},
      {"America/St_Johns", utc(2026, 7, 15, 12, 0, 0, 0), "2026-07-15T09:30:00.000-02:30"},
      // Across midnight and the year boundary into the previous day.
      {"America/St_Johns", utc(2027, 1, 1, 2, 0, 0, 0), "2026-12-31T22:30:00.000-03:30"},
      {"UTC", utc(1969, 12, 31, 23, 59, 59, 500), "1969-12-31T23:59:59.500+00:00"},
  };
  for (const auto& f : faelle) {
    Zeitzone zone(f.tz);
    EXPECT_EQ(startzeit_text(f.zeit).value_or("<keiner>"), f.text) << f.tz;
  }
}

TEST(Ortszeit, NowHasTheForm) {
  Zeitzone zone("Europe/Berlin");
  EXPECT_TRUE(std::regex_match(ortszeit_text(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")));
}

}  // namespace
}  // namespace quorva::zeit
