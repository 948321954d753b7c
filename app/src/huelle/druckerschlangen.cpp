#include "huelle/druckerschlangen.hpp"

#include <system_error>
#include <thread>

namespace quorva::huelle {

Druckerschlangen::Druckerschlangen() : z_(std::make_shared<Zustand>()) {}

bool Druckerschlangen::einreihen(const std::string& drucker, std::function<void()> eintrag) {
  {
    std::lock_guard lock(z_->sperre);
    if (!z_->ende) {
      auto [it, neu] = z_->schlangen.try_emplace(drucker);
      it->second.push_back(std::move(eintrag));
      if (!neu) return true;  // the printer's thread takes it in turn
      try {
        std::thread(abarbeiten, z_, drucker).detach();
        ++z_->laufend;
        return true;
      } catch (const std::system_error&) {
        // No thread to be had: the entry is refused like one after the end.
        eintrag = std::move(it->second.front());
        z_->schlangen.erase(it);
      }
    }
  }
  eintrag = nullptr;  // released outside the lock
  return false;
}

void Druckerschlangen::abarbeiten(std::shared_ptr<Zustand> z, std::string drucker) {
  std::unique_lock lock(z->sperre);
  for (;;) {
    auto it = z->schlangen.find(drucker);
    if (it == z->schlangen.end() || it->second.empty()) break;
    auto eintrag = std::move(it->second.front());
    it->second.pop_front();
    lock.unlock();
    eintrag();
    eintrag = nullptr;  // released before the lock is taken again
    lock.lock();
  }
  z->schlangen.erase(drucker);
  --z->laufend;
  z->leer.notify_all();
}

void Druckerschlangen::beenden() {
  std::map<std::string, std::deque<std::function<void()>>> verworfen;
  {
    std::lock_guard lock(z_->sperre);
    z_->ende = true;
    // The printers' threads find their queues empty after the entry they run; the map entries
    // stay until then, so einreihen never starts a second thread for a printer.
    for (auto& [name, schlange] : z_->schlangen) verworfen[name].swap(schlange);
  }
  // The entries go outside the lock: what they hold may take locks of its own.
}

bool Druckerschlangen::leer_abwarten(std::chrono::steady_clock::time_point bis) {
  std::unique_lock lock(z_->sperre);
  return z_->leer.wait_until(lock, bis, [&] { return z_->laufend == 0; });
}

std::size_t Druckerschlangen::wartend(const std::string& drucker) const {
  std::lock_guard lock(z_->sperre);
  const auto it = z_->schlangen.find(drucker);
  return it == z_->schlangen.end() ? 0 : it->second.size();
}

std::size_t Druckerschlangen::laufend() const {
  std::lock_guard lock(z_->sperre);
  return z_->laufend;
}

}  // namespace quorva::huelle
