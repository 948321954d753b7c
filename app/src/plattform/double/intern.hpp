#pragma once
// Shared between the double's files: its post box.

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "plattform/double.hpp"

namespace quorva::plattform {

// The closures posted and not yet run. Shared with every posting handle, so that a handle
// outlives the double: once the loop has ended (or the double is gone) posts are dropped.
struct PlattformDouble::Postkasten : Postziel {
  std::mutex sperre;
  std::deque<std::function<void()>> gepostet;
  bool beendet = false;
  std::thread::id hauptthread;

  bool posten(std::function<void()> aufgabe) override {
    std::unique_lock lock(sperre);
    if (beendet) {
      lock.unlock();
      return false;  // dropped unrun, released outside the lock
    }
    gepostet.push_back(std::move(aufgabe));
    return true;
  }
  bool ist_hauptthread() const override { return std::this_thread::get_id() == hauptthread; }
};

}  // namespace quorva::plattform
