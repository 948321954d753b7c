#pragma once
// The waiting jobs of each printer. A job that finds its printer busy waits as an entry of the
// printer's queue, not as a thread: each printer with work has one thread of its own, which runs
// its entries one after another in the order they came and ends when the queue is empty. So a
// long queue for one printer holds up neither another printer nor the blocking pool.
//
// Once ended, the queues take nothing more and drop what waits without running it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quorva::huelle {

class Druckerschlangen {
 public:
  Druckerschlangen();
  Druckerschlangen(const Druckerschlangen&) = delete;
  Druckerschlangen& operator=(const Druckerschlangen&) = delete;

  // Runs the entry on the printer's thread after every earlier entry of that printer. False,
  // and the entry released unrun at once, once the queues have ended (or when no thread could
  // be started for an idle printer).
  bool einreihen(const std::string& drucker, std::function<void()> eintrag);

  // Takes nothing more from now on; the entries that wait are released unrun. What runs, runs on.
  void beenden();

  // Waits until no entry runs any more, at most until the time; true when none runs.
  bool leer_abwarten(std::chrono::steady_clock::time_point bis);

  // Entries of the printer that wait (not the one that runs), and printers whose thread runs.
  std::size_t wartend(const std::string& drucker) const;
  std::size_t laufend() const;

 private:
  struct Zustand {
    mutable std::mutex sperre;
    std::condition_variable leer;
    std::map<std::string, std::deque<std::function<void()>>> schlangen;  // an entry per busy printer
    std::size_t laufend = 0;
    bool ende = false;
  };
  static void abarbeiten(std::shared_ptr<Zustand> z, std::string drucker);

  // Shared with the printers' threads, which may outlive this object by the end of their entry.
  std::shared_ptr<Zustand> z_;
};

}  // namespace quorva::huelle
