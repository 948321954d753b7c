#include "huelle/druckerschlangen.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

namespace quorva::huelle {

Druckerschlangen::Platz::Platz(Platz&& anderer) noexcept
    : z_(std::move(anderer.z_)), absender_(std::move(anderer.absender_)), nummer_(anderer.nummer_) {
  anderer.z_.reset();
}

Druckerschlangen::Platz& Druckerschlangen::Platz::operator=(Platz&& anderer) noexcept {
  if (this != &anderer) {
    aufgeben();
    z_ = std::move(anderer.z_);
    anderer.z_.reset();
    absender_ = std::move(anderer.absender_);
    nummer_ = anderer.nummer_;
  }
  return *this;
}

void Druckerschlangen::Platz::aufgeben() {
  if (const auto z = std::move(z_)) entscheiden(z, absender_, nummer_, {}, {});
}

Druckerschlangen::Druckerschlangen() : z_(std::make_shared<Zustand>()) {}

Druckerschlangen::Platz Druckerschlangen::platz_nehmen(const std::string& absender) {
  Platz platz;
  std::lock_guard lock(z_->sperre);
  platz.z_ = z_;
  platz.absender_ = absender;
  platz.nummer_ = z_->naechste++;
  Vormerkung v;
  v.nummer = platz.nummer_;
  z_->reihen[absender].push_back(std::move(v));
  return platz;
}

bool Druckerschlangen::anstellen(const std::shared_ptr<Zustand>& z, const std::string& drucker,
                                 Schlangeneintrag& eintrag) {
  auto [it, neu] = z->schlangen.try_emplace(drucker);
  it->second.push_back(std::move(eintrag));
  if (!neu) return true;  // the printer's thread takes it in turn
  try {
    std::thread(abarbeiten, z, drucker).detach();
    ++z->laufend;
    return true;
  } catch (const std::system_error&) {
    eintrag = std::move(it->second.front());
    z->schlangen.erase(it);
    return false;
  }
}

bool Druckerschlangen::einreihen(const std::string& drucker, std::function<void()> eintrag) {
  Schlangeneintrag e{std::move(eintrag), {}};
  {
    std::lock_guard lock(z_->sperre);
    if (!z_->ende && anstellen(z_, drucker, e)) return true;
  }
  e = {};  // released outside the lock
  return false;
}

void Druckerschlangen::zulassen(const std::shared_ptr<Zustand>& z, const std::string& drucker, Schlangeneintrag eintrag,
                                std::vector<Verworfen>& verworfen) {
  if (z->ende) {
    verworfen.push_back({std::move(eintrag), VERWORFEN_ENDE});
  } else if (!anstellen(z, drucker, eintrag)) {
    verworfen.push_back({std::move(eintrag), VERWORFEN_KEIN_THREAD});
  }
}

void Druckerschlangen::einreihen(Platz platz, const std::string& drucker, Schlangeneintrag eintrag) {
  std::vector<Verworfen> verworfen;
  if (const auto z = std::move(platz.z_)) {
    entscheiden(z, platz.absender_, platz.nummer_, drucker, std::move(eintrag));
    return;
  }
  {
    // A place never taken keeps no order: the entry joins at once.
    std::lock_guard lock(z_->sperre);
    zulassen(z_, drucker, std::move(eintrag), verworfen);
  }
  verwerfen(verworfen);
}

void Druckerschlangen::entscheiden(const std::shared_ptr<Zustand>& z, const std::string& absender,
                                   std::uint64_t nummer, std::string drucker, Schlangeneintrag eintrag) {
  std::vector<Verworfen> verworfen;
  {
    std::lock_guard lock(z->sperre);
    // The sender's order holds every place not yet settled, this one among them.
    const auto it = z->reihen.find(absender);
    if (it == z->reihen.end()) return;
    auto& reihe = it->second;
    const auto platz = std::find_if(reihe.begin(), reihe.end(), [&](const Vormerkung& v) { return v.nummer == nummer; });
    if (platz != reihe.end()) {
      platz->offen = false;
      platz->drucker = std::move(drucker);
      platz->eintrag = std::move(eintrag);
    }
    while (!reihe.empty() && !reihe.front().offen) {
      auto v = std::move(reihe.front());
      reihe.pop_front();
      if (v.eintrag.ausfuehren) zulassen(z, v.drucker, std::move(v.eintrag), verworfen);
    }
    if (reihe.empty()) z->reihen.erase(it);
  }
  verwerfen(verworfen);
}

void Druckerschlangen::verwerfen(std::vector<Verworfen>& verworfen) {
  for (auto& v : verworfen) {
    if (v.eintrag.verworfen) v.eintrag.verworfen(v.grund);
    v.eintrag = {};
  }
}

void Druckerschlangen::abarbeiten(std::shared_ptr<Zustand> z, std::string drucker) {
  std::unique_lock lock(z->sperre);
  for (;;) {
    auto it = z->schlangen.find(drucker);
    if (it == z->schlangen.end() || it->second.empty()) break;
    auto eintrag = std::move(it->second.front());
    it->second.pop_front();
    lock.unlock();
    eintrag.ausfuehren();
    eintrag = {};  // released before the lock is taken again
    lock.lock();
  }
  z->schlangen.erase(drucker);
  --z->laufend;
  z->leer.notify_all();
}

void Druckerschlangen::beenden() {
  std::vector<Verworfen> verworfen;
  {
    std::lock_guard lock(z_->sperre);
    z_->ende = true;
    // The printers' threads find their queues empty after the entry they run; the map entries
    // stay until then, so einreihen never starts a second thread for a printer.
    for (auto& [name, schlange] : z_->schlangen) {
      for (auto& e : schlange) verworfen.push_back({std::exchange(e, {}), VERWORFEN_ENDE});
      schlange.clear();
    }
    // Entries waiting for their place's turn come after those in the queues. Open places stay
    // open until their calls settle them (and have their entries dropped then).
    for (auto& [absender, reihe] : z_->reihen)
      for (auto& v : reihe)
        if (!v.offen && v.eintrag.ausfuehren) verworfen.push_back({std::exchange(v.eintrag, {}), VERWORFEN_ENDE});
  }
  // The entries go outside the lock: what they hold may take locks of its own, and those that
  // are told write to the log.
  verwerfen(verworfen);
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

std::size_t Druckerschlangen::vorgemerkt() const {
  std::lock_guard lock(z_->sperre);
  std::size_t n = 0;
  for (const auto& [absender, reihe] : z_->reihen)
    n += static_cast<std::size_t>(std::count_if(reihe.begin(), reihe.end(), [](const Vormerkung& v) {
      return !v.offen && v.eintrag.ausfuehren;
    }));
  return n;
}

}  // namespace quorva::huelle
