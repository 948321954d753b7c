#pragma once
// A process-wide cell that is written at most once and read by any thread without a lock.

#include <atomic>
#include <memory>
#include <optional>

namespace quorva::main {

template <class T>
class Einmalzelle {
 public:
  Einmalzelle() = default;
  Einmalzelle(const Einmalzelle&) = delete;
  Einmalzelle& operator=(const Einmalzelle&) = delete;
  ~Einmalzelle() { delete wert_.load(); }

  // Stores the value when the cell is empty; false (and the value discarded) otherwise.
  bool setzen(T wert) {
    auto neu = std::make_unique<T>(std::move(wert));
    T* leer = nullptr;
    if (!wert_.compare_exchange_strong(leer, neu.get(), std::memory_order_acq_rel)) return false;
    neu.release();
    return true;
  }

  // The stored value, or nullptr while the cell is empty.
  const T* lesen() const { return wert_.load(std::memory_order_acquire); }

 private:
  std::atomic<T*> wert_{nullptr};
};

}  // namespace quorva::main
