#include "plattform/abbruch.hpp"

#include <cxxabi.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>

#include <array>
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

void melden(const std::string& beschreibung) {
  if (gemeldet || !melder) return;
  gemeldet = true;
  (*melder)(beschreibung + " (Thread " + thread_name() + ")");
}

[[noreturn]] void beender() {
  melden(ausnahme_beschreiben(std::current_exception()));
  if (vorheriger_beender) vorheriger_beender();
  std::abort();
}

void signal_behandeln(int nummer, siginfo_t* info, void*) {
  std::string beschreibung = "Signal " + std::to_string(nummer) + " (" + ::strsignal(nummer) + ")";
  if (nummer != SIGABRT && info) {
    char adresse[32];
    std::snprintf(adresse, sizeof adresse, "%p", info->si_addr);
    beschreibung += " an Adresse ";
    beschreibung += adresse;
  }
  melden(beschreibung);
  // Hand the signal to the handler that was there before and let it take its course.
  for (std::size_t i = 0; i < SIGNALE.size(); ++i)
    if (SIGNALE[i] == nummer) ::sigaction(nummer, &vorherige_signale[i], nullptr);
  ::raise(nummer);
}

}  // namespace

std::string ausnahme_beschreiben(std::exception_ptr ausnahme) {
  if (!ausnahme) return "terminate called without an active exception";
  std::string text = "terminate called after throwing an instance of '" +
                     typname(abi::__cxa_current_exception_type()) + "'";
  try {
    std::rethrow_exception(ausnahme);
  } catch (const std::exception& e) {
    text += "\n  what():  ";
    text += e.what();
  } catch (...) {
  }
  return text;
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
