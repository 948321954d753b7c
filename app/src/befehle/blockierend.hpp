#pragma once
// Waiting in a command for work on the platform's blocking pool.

#include <exception>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "befehle/fensteraufgaben.hpp"
#include "gemeinsam/ergebnis.hpp"

namespace quorva::befehle {

// Runs the work on the blocking pool and waits for its result. An error "<was>: ..." when the
// pool dropped the work or the work ended abnormally (it threw).
template <class F>
auto blockierend_warten(const Kontext& k, std::string_view was, F arbeit)
    -> Ergebnis<std::invoke_result_t<F&>, std::string> {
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
  k.plattform.blockierend([zustand, arbeit = std::move(arbeit)]() mutable {
    try {
      zustand->versprechen.set_value(E(arbeit()));
    } catch (const std::exception& e) {
      zustand->versprechen.set_value(fehlschlag(zustand->was + ": " + e.what()));
    }
    zustand->erfuellt = true;
  });
  // Only the work holds the state now: a pool that drops it answers at once.
  zustand.reset();
  return antwort.get();
}

}  // namespace quorva::befehle
