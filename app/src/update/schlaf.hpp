#pragma once
// A sleep that another thread can end early, for the background loops.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorva::update {

class Schlaf {
 public:
  // Sleeps for the duration; false when the sleep was stopped (now or earlier).
  bool schlafen(std::chrono::nanoseconds dauer) {
    std::unique_lock<std::mutex> sperre(m_);
    return !cv_.wait_for(sperre, dauer, [this] { return gestoppt_; });
  }

  // Ends the running sleep and every later one at once.
  void stoppen() {
    {
      std::lock_guard<std::mutex> sperre(m_);
      gestoppt_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool gestoppt_ = false;
};

}  // namespace quorva::update
