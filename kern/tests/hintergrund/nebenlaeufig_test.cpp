// Two searches for one file at the same time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "attrappe.hpp"
#include "hintergrund/bild.hpp"
#include "hintergrund/suche.hpp"

namespace quorva::hintergrund {
namespace {

TEST(SucheNebenlaeufig, TwoSearchesRunOneAfterTheOtherAndLeaveOneWholePicture) {
  const auto ordner = std::filesystem::temp_directory_path() /
                      ("hintergrund-zwei-" + std::to_string(::getpid()));
  // The folder name carries the process id, so a folder already there can only be a leftover from
  // an earlier process with the same id.
  std::filesystem::remove_all(ordner);
  std::filesystem::create_directories(ordner);
  const auto datei = ordner / std::string(DATEINAME);

  // Two servers' worth of large, different pictures, so that unserialised writes would show.
  const std::string gross_a = test::PNG_A + std::string(2 * 1024 * 1024, 'a');
  const std::string gross_b = test::PNG_B + std::string(3 * 1024 * 1024, 'b');
  test::Netz netz_a, netz_b;
  test::erp_server(netz_a, "https://a.example", gross_a);
  // Both fakes answer under the same address, so the picture's bytes alone tell which search
  // produced a result.
  test::erp_server(netz_b, "https://a.example", gross_b);

  // Counts the searches that are between their page fetch and the end of their picture fetch.
  std::atomic<int> aktiv{0};
  std::atomic<bool> ueberlappt{false};
  auto langsam = [&](test::Netz& netz) -> HttpGetBegrenzt {
    return [&, get = netz.get()](std::string_view url, std::chrono::nanoseconds z, std::size_t g) {
      if (url.ends_with("/")) {
        // fetch_add returns the value before the addition, so anything but 0 means the other
        // search is still under way.
        if (aktiv.fetch_add(1) != 0) ueberlappt = true;
      }
      // The pause stretches each fetch, giving two unserialised searches ample time to overlap.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      auto antwort = get(url, z, g);
      // Taken back after get has returned, so the picture fetch itself still counts as active.
      if (url.ends_with(".png")) aktiv.fetch_sub(1);
      return antwort;
    };
  };

  // The file stays between rounds, so from the second round on both searches meet a stored
  // picture.
  for (int runde = 0; runde < 5; ++runde) {
    std::optional<std::string> ergebnis_a, ergebnis_b;
    std::thread t1([&] { ergebnis_a = hintergrund_suchen({"https://a.example"}, datei, langsam(netz_a)); });
    std::thread t2([&] { ergebnis_b = hintergrund_suchen({"https://a.example"}, datei, langsam(netz_b)); });
    t1.join();
    t2.join();
    EXPECT_EQ(ergebnis_a, gross_a);
    EXPECT_EQ(ergebnis_b, gross_b);
    const auto gespeichert = bild_lesen(datei);
    ASSERT_TRUE(gespeichert);
    // The order of the threads is open, so either picture may be the last one stored, but it has
    // to be whole.
    EXPECT_TRUE(*gespeichert == gross_a || *gespeichert == gross_b);
  }
  EXPECT_FALSE(ueberlappt);
  std::filesystem::remove_all(ordner);
}

}  // namespace
}  // namespace quorva::hintergrund
