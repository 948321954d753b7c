#include "befehle/befehlspool.hpp"

namespace quorva::befehle {

Befehlspool::Befehlspool(std::size_t hoechstens) : hoechstens_(hoechstens == 0 ? 1 : hoechstens) {}

Befehlspool::~Befehlspool() {
  {
    std::lock_guard lock(sperre_);
    ende_ = true;
  }
  signal_.notify_all();
  for (auto& t : threads_) t.join();
}

bool Befehlspool::starten(std::function<void()> aufgabe) {
  {
    std::lock_guard lock(sperre_);
    if (ende_) return false;
    warteschlange_.push_back(std::move(aufgabe));
    // Every queued task beyond the idle threads needs a thread of its own.
    if (warteschlange_.size() > frei_ && threads_.size() < hoechstens_) threads_.emplace_back([this] { arbeiten(); });
  }
  signal_.notify_one();
  return true;
}

std::size_t Befehlspool::threads() const {
  std::lock_guard lock(sperre_);
  return threads_.size();
}

void Befehlspool::arbeiten() {
  std::unique_lock lock(sperre_);
  for (;;) {
    ++frei_;
    signal_.wait(lock, [this] { return ende_ || !warteschlange_.empty(); });
    --frei_;
    if (warteschlange_.empty()) return;
    auto aufgabe = std::move(warteschlange_.front());
    warteschlange_.pop_front();
    lock.unlock();
    aufgabe();
    aufgabe = nullptr;  // released before the lock is taken again
    lock.lock();
  }
}

}  // namespace quorva::befehle
