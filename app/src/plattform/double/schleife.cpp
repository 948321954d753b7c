// The double's event loop: posted closures run when the test pumps them.
#include <chrono>

#include "plattform/double.hpp"
#include "plattform/double/intern.hpp"

namespace quorva::plattform {

std::size_t PlattformDouble::abarbeiten() {
  std::size_t gelaufen = 0;
  for (;;) {
    std::function<void()> aufgabe;
    {
      std::lock_guard lock(postkasten_->sperre);
      if (postkasten_->gepostet.empty()) return gelaufen;
      aufgabe = std::move(postkasten_->gepostet.front());
      postkasten_->gepostet.pop_front();
    }
    aufgabe();
    ++gelaufen;
  }
}

void PlattformDouble::schleife_beendet() {
  std::deque<std::function<void()>> verworfen;
  {
    std::lock_guard lock(postkasten_->sperre);
    postkasten_->beendet = true;
    verworfen.swap(postkasten_->gepostet);
  }
  // Destroyed outside the lock: a dropped question answers "none" from its destructor.
}

void PlattformDouble::posten(std::function<void()> aufgabe) { postkasten_->posten(std::move(aufgabe)); }

bool PlattformDouble::ist_hauptthread() const { return std::this_thread::get_id() == hauptthread_; }

Posthandle PlattformDouble::posthandle() const { return Posthandle(postkasten_); }

void PlattformDouble::laufen(std::function<void(Laufereignis)> ereignis) {
  notieren("laufen");
  laeuft_ = true;
  if (ereignis) ereignis(Laufereignis::bereit);
  while (laeuft_) {
    if (abarbeiten() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (ereignis) ereignis(Laufereignis::ende);
  schleife_beendet();
}

void PlattformDouble::beenden() {
  notieren("beenden");
  laeuft_ = false;
}

}  // namespace quorva::plattform
