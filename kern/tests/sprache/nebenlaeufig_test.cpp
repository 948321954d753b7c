#include "sprache/tabelle.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quorva::sprache {
namespace {

// Many threads asking at once: the table is built once and every thread reads the same texts.
TEST(TexteNebenlaeufig, ErsteAbfragenAusVielenThreads) {
  constexpr int ANZAHL = 8;
  std::atomic<bool> los{false};
  std::vector<std::string> ergebnisse(ANZAHL);
  std::vector<const Texte*> tabellen(ANZAHL);
  std::vector<std::thread> threads;
  for (int i = 0; i < ANZAHL; ++i) {
    threads.emplace_back([&, i] {
      while (!los.load()) std::this_thread::yield();
      ergebnisse[i] = text_holen(i % 2 == 0 ? "de" : "fr", "titel.test", {{"titel", "Kunden"}});
      tabellen[i] = &texte_laden();
    });
  }
  los.store(true);
  for (auto& t : threads) t.join();
  for (int i = 0; i < ANZAHL; ++i) {
    EXPECT_EQ(ergebnisse[i], "Kunden (Test)");
    EXPECT_EQ(tabellen[i], tabellen[0]);
  }
}

}  // namespace
}  // namespace quorva::sprache
