#include "main/lauf.hpp"

#include <pthread.h>

#include <future>
#include <system_error>
#include <thread>

#include "antwort/antwort.hpp"

namespace quorva::druckhelfer {

namespace {

Ausgang intern() {
  const Fehler f = fehler_aus_text(Fehlerart::intern, "interner Fehler im Druckhelfer");
  return {fehler_json(f), exitcode(f.art)};
}

Ausgang aus_ergebnis(const Ergebnis<std::string>& ergebnis) {
  if (ergebnis) return {*ergebnis, EXIT_ERFOLG};
  return {fehler_json(ergebnis.fehler()), exitcode(ergebnis.fehler().art)};
}

}  // namespace

Ausgang mit_frist_ausfuehren(Arbeit arbeit, std::chrono::milliseconds limit) {
  std::promise<Ergebnis<std::string>> versprechen;
  std::future<Ergebnis<std::string>> ergebnis = versprechen.get_future();
  const Frist frist = Uhr::now() + limit;
  try {
    std::thread arbeiter([kanal = std::move(versprechen), arbeit = std::move(arbeit), frist]() mutable {
      ::pthread_setname_np(::pthread_self(), "druck");
      // A fault of the work leaves the channel without a result (broken promise).
      try {
        kanal.set_value(arbeit(frist));
      } catch (...) {
      }
    });
    arbeiter.detach();
  } catch (const std::system_error&) {
    return intern();
  }

  if (ergebnis.wait_until(Uhr::now() + limit + NACHFRIST) != std::future_status::ready) {
    const Fehler f = fehler_aus_text(Fehlerart::zeitlimit, ZEITLIMIT_TEXT);
    return {fehler_json(f), exitcode(f.art)};
  }
  try {
    return aus_ergebnis(ergebnis.get());
  } catch (const std::future_error&) {
    return intern();
  }
}

}  // namespace quorva::druckhelfer
