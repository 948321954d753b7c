/*
 * Eight threads replace one file through atomar_schreiben while a reader thread keeps reading it,
 * and each read must show one writer's complete content. The main thread writes a first version
 * before starting them, joins the writers, then sets fertig to stop the reader, and checks the
 * counters and the folder last.
 */
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dateien/dateien.hpp"

namespace quorva::dateien {
namespace {

namespace fs = std::filesystem;

TEST(AtomarNebenlaeufig, ManyWritersOfOneTargetNeverTearIt) {
  const fs::path ordner = fs::temp_directory_path() / ("atomar-" + std::to_string(::getpid()));
  fs::remove_all(ordner);
  fs::create_directories(ordner);
  const fs::path ziel = ordner / "anmeldung.json";
  constexpr int schreiber = 8;
  constexpr std::size_t laenge = 40000;
  // ASSERT_TRUE leaves the test at once on failure. That works here because no thread runs yet;
  // destroying a joinable std::thread would end the process.
  ASSERT_TRUE(atomar_schreiben(ziel, std::string(laenge, 'A')).ok());

  std::atomic<bool> fertig{false};
  std::atomic<int> fehler{0};
  std::atomic<int> zerrissen{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < schreiber; ++t) {
    threads.emplace_back([&, t] {
      const std::string inhalt(laenge + static_cast<std::size_t>(t), static_cast<char>('B' + t));
      for (int i = 0; i < 60; ++i) {
        if (!atomar_schreiben(ziel, inhalt).ok()) ++fehler;
      }
    });
  }
  std::thread leser([&] {
    while (!fertig) {
      std::ifstream f(ziel, std::ios::binary);
      const std::string s((std::istreambuf_iterator<char>(f)), {});
      // The first letter fixes the expected length: 'D' belongs to writer 2 and needs 40002 bytes,
      // 'A' is the first version with 40000. An empty read already fails the size test.
      const bool ganz = s.size() >= laenge && s.size() < laenge + schreiber &&
                        s.find_first_not_of(s[0]) == std::string::npos &&
                        s.size() == laenge + static_cast<std::size_t>(s[0] == 'A' ? 0 : s[0] - 'B');
      if (!ganz) ++zerrissen;
    }
  });
  for (auto& t : threads) t.join();
  fertig = true;
  leser.join();

  EXPECT_EQ(fehler, 0);
  EXPECT_EQ(zerrissen, 0);
  // A temporary file left behind by a write would show up as a second entry.
  std::vector<fs::path> rest;
  for (const auto& e : fs::directory_iterator(ordner)) rest.push_back(e.path().filename());
  EXPECT_EQ(rest, std::vector<fs::path>{"anmeldung.json"});
  fs::remove_all(ordner);
}

}  // namespace
}  // namespace quorva::dateien
