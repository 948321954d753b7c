#pragma once
// Waiting in a command for work on the platform's blocking pool or in a printer's queue.

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "befehle/fensteraufgaben.hpp"
#include "gemeinsam/ergebnis.hpp"

namespace quorva::befehle {

namespace intern {

// Hands the work to `starten` and waits for its result; "<was>: ..." when the work was dropped
// unrun or ended abnormally (it threw).
template <class F, class S>
auto warten_auf(std::string_view was, F arbeit, S starten) -> Ergebnis<std::invoke_result_t<F&>, std::string> {
  using E = Ergebnis<std::invoke_result_t<F&>, std::string>;
  struct Zustand {
    std::promise<E> versprechen;
    std::string was;
    bool erfuellt = false;
    ~Zustand() {
      if (!erfuellt) versprechen.set_value(fehlschlag(was + ": Aufgabe verworfen"));
    }
  };
  auto zustand = std::make_shared<Zustand>();
  zustand->was = std::string(was);
  auto antwort = zustand->versprechen.get_future();
  starten(std::function<void()>([zustand, arbeit = std::move(arbeit)]() mutable {
    try {
      zustand->versprechen.set_value(E(arbeit()));
    } catch (const std::exception& e) {
      zustand->versprechen.set_value(fehlschlag(zustand->was + ": " + e.what()));
    }
    zustand->erfuellt = true;
  }));
  // Only the work holds the state now: a pool or queue that drops it answers at once.
  zustand.reset();
  return antwort.get();
}

}  // namespace intern

// Runs the work on the blocking pool and waits for its result. An error "<was>: ..." when the
// pool dropped the work or the work ended abnormally (it threw).
template <class F>
auto blockierend_warten(const Kontext& k, std::string_view was, F arbeit)
    -> Ergebnis<std::invoke_result_t<F&>, std::string> {
  return intern::warten_auf(was, std::move(arbeit),
                            [&k](std::function<void()> f) { k.plattform.blockierend(std::move(f)); });
}

// Runs the work in the printer's queue, after the jobs before it, and waits for its result; the
// same errors, "Aufgabe verworfen" also when the shell ends before the work's turn.
template <class F>
auto in_schlange_warten(huelle::Druck& druck, const std::string& drucker, std::string_view was, F arbeit)
    -> Ergebnis<std::invoke_result_t<F&>, std::string> {
  return intern::warten_auf(was, std::move(arbeit), [&](std::function<void()> f) {
    (void)druck.schlangen.einreihen(drucker, std::move(f));
  });
}

}  // namespace quorva::befehle
