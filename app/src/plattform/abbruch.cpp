#include "plattform/abbruch.hpp"

#include <cxxabi.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>

#include <array>
#include <cinttypes>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace quorva::plattform {

namespace {

Abbruchmelder* melder = nullptr;
std::terminate_handler vorheriger_beender = nullptr;

constexpr std::array<int, 5> SIGNALE{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction vorherige_signale[SIGNALE.size()];

// A thread that has reported its fault does not report the abort that follows it.
thread_local bool gemeldet = false;

std::string thread_name() {
  char name[32] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return "?";
  return name;
}

std::string typname(const std::type_info* typ) {
  if (!typ) return "?";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> lesbar(abi::__cxa_demangle(typ->name(), nullptr, nullptr, &status),
                                                std::free);
  return status == 0 && lesbar ? std::string(lesbar.get()) : std::string(typ->name());
}

void melden(Abbruch abbruch) {
  if (gemeldet || !melder) return;
  gemeldet = true;
  abbruch.thread = thread_name();
  (*melder)(abbruch);
}

[[noreturn]] void beender() {
  melden(ausnahme_lesen(std::current_exception()));
  if (vorheriger_beender) vorheriger_beender();
  std::abort();
}

void signal_behandeln(int nummer, siginfo_t* info, void*) {
  Abbruch abbruch;
  abbruch.signal = nummer;
  abbruch.signalname = signalname(nummer);
  // A code above zero: the system raised it for a fault of this process, at that address; a
  // signal another process or the program itself sent (kill, raise, abort) has none.
  if (nummer != SIGABRT && info && info->si_code > 0)
    abbruch.adresse = reinterpret_cast<std::uintptr_t>(info->si_addr);
  melden(std::move(abbruch));
  // Hand the signal to the handler that was there before and let it take its course.
  for (std::size_t i = 0; i < SIGNALE.size(); ++i)
    if (SIGNALE[i] == nummer) ::sigaction(nummer, &vorherige_signale[i], nullptr);
  ::raise(nummer);
}

}  // namespace

Abbruch ausnahme_lesen(std::exception_ptr ausnahme) {
  Abbruch abbruch;
  if (!ausnahme) return abbruch;
  abbruch.ausnahme = typname(abi::__cxa_current_exception_type());
  try {
    std::rethrow_exception(ausnahme);
  } catch (const std::exception& e) {
    abbruch.meldung = e.what();
  } catch (...) {
  }
  return abbruch;
}

std::string signalname(int nummer) {
  // sigabbrev_np (glibc 2.32) names the signal without its "SIG" and in no language; strsignal
  // would give the description in the locale's language ("段错误" under zh_CN).
  const char* kurz = ::sigabbrev_np(nummer);
  return kurz ? std::string("SIG") + kurz : "SIG" + std::to_string(nummer);
}

std::string adresse_text(std::uintptr_t adresse) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%" PRIxPTR, adresse);
  return text;
}

std::string abbruch_beschreiben(const Abbruch& a) {
  std::string text;
  if (a.signal) {
    text = "Signal " + std::to_string(*a.signal) + " (" + a.signalname + ")";
    if (a.adresse) text += " an Adresse " + adresse_text(*a.adresse);
  } else if (!a.ausnahme) {
    text = "terminate called without an active exception";
  } else {
    text = "terminate called after throwing an instance of '" + *a.ausnahme + "'";
    if (!a.meldung.empty()) text += "\n  what():  " + a.meldung;
  }
  return text + " (Thread " + a.thread + ")";
}

void abbruch_haken_setzen(Abbruchmelder melden_fn) {
  static std::atomic<bool> gesetzt{false};
  if (gesetzt.exchange(true)) return;
  melder = new Abbruchmelder(std::move(melden_fn));
  vorheriger_beender = std::set_terminate(beender);

  // The main thread gets a stack of its own for the handler, so that an overflow is reported.
  static std::array<char, 64 * 1024> signalstapel;
  stack_t stapel{};
  stapel.ss_sp = signalstapel.data();
  stapel.ss_size = signalstapel.size();
  ::sigaltstack(&stapel, nullptr);

  struct sigaction neu {};
  neu.sa_sigaction = signal_behandeln;
  neu.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&neu.sa_mask);
  for (std::size_t i = 0; i < SIGNALE.size(); ++i) ::sigaction(SIGNALE[i], &neu, &vorherige_signale[i]);
}

}  // namespace quorva::plattform
