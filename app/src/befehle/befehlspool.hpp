#pragma once
// The task pool of the commands, separate from the platform's blocking pool. A command may
// wait for blocking work or for the main thread, so a task never waits for a free thread
// behind waiting tasks: a task that finds no idle thread gets a new one, up to a generous
// bound. Threads stay for later tasks; the pool ends them when it goes.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorva::befehle {

class Befehlspool {
 public:
  // At most `hoechstens` threads; beyond that tasks wait in order.
  explicit Befehlspool(std::size_t hoechstens = 64);
  // Lets the queued and running tasks finish, then joins the threads.
  ~Befehlspool();
  Befehlspool(const Befehlspool&) = delete;
  Befehlspool& operator=(const Befehlspool&) = delete;

  // Starts the task; nobody waits for it. False once the pool is ending (the task is dropped).
  bool starten(std::function<void()> aufgabe);

  // Threads started so far (for tests).
  std::size_t threads() const;

 private:
  void arbeiten();

  const std::size_t hoechstens_;
  mutable std::mutex sperre_;
  std::condition_variable signal_;
  std::deque<std::function<void()>> warteschlange_;
  std::size_t frei_ = 0;  // threads waiting for a task
  bool ende_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quorva::befehle
