#pragma once
// A fixed pool of worker threads for blocking work (print jobs, printer lists, installs).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorva::plattform {

class Arbeitspool {
 public:
  explicit Arbeitspool(std::size_t threads);
  // Finishes the queued work, then joins the threads.
  ~Arbeitspool();
  Arbeitspool(const Arbeitspool&) = delete;
  Arbeitspool& operator=(const Arbeitspool&) = delete;

  // Queues the work; false once the pool is shutting down (the work is dropped).
  bool einreihen(std::function<void()> arbeit);

 private:
  void arbeiten();

  std::mutex sperre_;
  std::condition_variable signal_;
  std::deque<std::function<void()>> warteschlange_;
  bool ende_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quorva::plattform
