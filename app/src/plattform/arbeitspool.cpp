#include "plattform/arbeitspool.hpp"

namespace quorva::plattform {

Arbeitspool::Arbeitspool(std::size_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { arbeiten(); });
}

Arbeitspool::~Arbeitspool() {
  {
    std::lock_guard lock(sperre_);
    ende_ = true;
  }
  signal_.notify_all();
  for (auto& t : threads_) t.join();
}

bool Arbeitspool::einreihen(std::function<void()> arbeit) {
  {
    std::lock_guard lock(sperre_);
    if (ende_) return false;
    warteschlange_.push_back(std::move(arbeit));
  }
  signal_.notify_one();
  return true;
}

void Arbeitspool::arbeiten() {
  for (;;) {
    std::function<void()> arbeit;
    {
      std::unique_lock lock(sperre_);
      signal_.wait(lock, [this] { return ende_ || !warteschlange_.empty(); });
      if (warteschlange_.empty()) return;
      arbeit = std::move(warteschlange_.front());
      warteschlange_.pop_front();
    }
    arbeit();
  }
}

}  // namespace quorva::plattform
