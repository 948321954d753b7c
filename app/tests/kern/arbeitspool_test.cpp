#include "plattform/arbeitspool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

using namespace quorva::plattform;

namespace {

TEST(Arbeitspool, AlleArbeitLaeuftAufDenFestenThreads) {
  std::atomic<int> erledigt{0};
  std::mutex sperre;
  std::set<std::thread::id> threads;
  {
    Arbeitspool pool(3);
    for (int i = 0; i < 200; ++i)
      ASSERT_TRUE(pool.einreihen([&] {
        {
          std::lock_guard lock(sperre);
          threads.insert(std::this_thread::get_id());
        }
        ++erledigt;
      }));
  }  // the destructor finishes what was queued
  EXPECT_EQ(erledigt.load(), 200);
  EXPECT_LE(threads.size(), 3u);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

}  // namespace
