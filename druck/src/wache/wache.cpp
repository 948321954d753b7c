#include "wache/wache.hpp"

#include <sys/mman.h>

#include <new>

namespace quorva::druckhelfer {

namespace {

static_assert(std::atomic<std::int32_t>::is_always_lock_free,
              "another process reads the marks: they must need no lock");

struct Wache {
  std::atomic<std::int32_t> seite{0};
  std::atomic<std::int32_t> auftrag{0};
};

Wache& wache() {
  static Wache* const w = [] {
    void* speicher = ::mmap(nullptr, sizeof(Wache), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // Without shared memory the marks stay in this process: a death is then an internal error.
    static Wache eigene;
    if (speicher == MAP_FAILED) return &eigene;
    return new (speicher) Wache;
  }();
  return *w;
}

std::atomic<std::int32_t>* umgeleitet = nullptr;

}  // namespace

std::atomic<std::int32_t>& arbeitsseite() {
  return umgeleitet != nullptr ? *umgeleitet : wache().seite;
}

void arbeitsseite_umleiten(std::atomic<std::int32_t>& marke) { umgeleitet = &marke; }

std::atomic<std::int32_t>& offener_auftrag() { return wache().auftrag; }

}  // namespace quorva::druckhelfer
