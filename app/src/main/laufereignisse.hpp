#pragma once
// Glue between the event loop and the shell's own steps: the one-shot slot that several paths
// race to run, the sleepers and continuations that run it, the run-event callback and the
// callback of a second start.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plattform/plattform.hpp"

namespace quorva::main {

// A shared cell holding one callback; whichever path takes it out first runs it, every other
// path finds it empty. Copies share the cell.
class Einmalplatz {
 public:
  explicit Einmalplatz(std::function<void()> rueckruf);

  // Takes the callback out (under the lock) and runs it (outside the lock). False when the cell
  // was already empty. A callback that throws has already left the cell.
  bool ausfuehren() const;

 private:
  struct Zelle {
    std::mutex sperre;
    std::function<void()> rueckruf;
  };
  std::shared_ptr<Zelle> zelle_;
};

// Posts the run of the slot to the main thread; dropped when the loop has ended.
void einmal_rueckruf(plattform::Plattform& plattform, Einmalplatz platz);
void einmal_rueckruf(const plattform::Posthandle& post, Einmalplatz platz);

// A detached worker that sleeps the duration and then posts the run of the slot through the
// platform's posting handle (the platform need not outlive it).
void nach_wartezeit(plattform::Plattform& plattform, Einmalplatz platz, std::chrono::nanoseconds dauer);

// nach_wartezeit with 3 s: the latest moment for the first page.
void nach_drei_sekunden(plattform::Plattform& plattform, Einmalplatz platz);

// The completion of the start's session-cookie sweep: runs the slot at once (on the sweep's
// thread), then, when sessions were removed, logs them out on a detached worker with 5 s.
template <class Cookies, class Abmelden>
void start_fortsetzung(const Einmalplatz& platz, Cookies entfernt, Abmelden abmelden) {
  platz.ausfuehren();
  if (entfernt.empty()) return;
  std::thread([entfernt = std::move(entfernt), abmelden = std::move(abmelden)]() mutable {
    abmelden(entfernt, std::chrono::seconds(5));
  }).detach();
}

// The completion of the quit's sweep: logs the sessions out on a worker with 2 s, then posts
// the run of the slot (through the posting handle: the platform need not outlive the worker).
template <class Cookies, class Abmelden>
void beenden_fortsetzung(plattform::Plattform& plattform, Einmalplatz platz, Cookies entfernt, Abmelden abmelden) {
  std::thread([post = plattform.posthandle(), platz = std::move(platz), entfernt = std::move(entfernt),
               abmelden = std::move(abmelden)]() mutable {
    abmelden(entfernt, std::chrono::seconds(2));
    einmal_rueckruf(post, platz);
  }).detach();
}

// The run-event callback: at the exit of the loop it writes the start record through the
// writer that the shell state registers (none registered: nothing happens).
class Laufereignisse {
 public:
  void startprotokoll_setzen(std::function<void()> schreiben);
  void operator()(plattform::Laufereignis ereignis) const;

 private:
  mutable std::mutex sperre_;
  std::function<void()> startprotokoll_;
};

// The callback of the single-instance guard: the second start's arguments and folder are
// ignored; the running shell's window is brought forward.
void zweite_instanz(const std::vector<std::string>& argumente, const std::string& ordner,
                    const std::function<void()>& fenster_nach_vorn);

}  // namespace quorva::main
