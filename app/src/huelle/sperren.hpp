#pragma once
// Access to data behind a lock, and the check of the shell's lock rules: no thread holds two
// of the shell state's locks at once, and a printer's lock is never taken while the print
// state's lock or the file lock is held. A broken rule is a program fault and stops a debug
// build at once.

#include <cassert>
#include <cstdint>
#include <mutex>

namespace quorva::huelle {

// The locks whose order is checked.
enum class Sperre : std::uint8_t {
  haupt = 1,       // the shell state's main lock
  update = 2,      // the update state
  schliessen = 4,  // the close register
  datei = 8,       // the file lock
  druck = 16,      // the print state's lock
};

inline constexpr std::uint8_t HUELLE_SPERREN = 1 | 2 | 4 | 8;

namespace intern {
// The locks of the rule set that this thread holds, and how many printer locks.
inline thread_local std::uint8_t gehaltene_sperren = 0;
inline thread_local std::uint32_t gehaltene_druckersperren = 0;
}  // namespace intern

// Whether this thread holds the lock (for tests and assertions).
inline bool gehalten(Sperre s) {
  return (intern::gehaltene_sperren & static_cast<std::uint8_t>(s)) != 0;
}

// Marks a lock as held by this thread for as long as the mark lives; checks the rules first.
class SperrMarke {
 public:
  explicit SperrMarke(Sperre s) : bit_(static_cast<std::uint8_t>(s)) {
    if (bit_ & HUELLE_SPERREN) {
      // One of the shell state's locks at a time.
      assert((intern::gehaltene_sperren & HUELLE_SPERREN) == 0);
    }
    assert((intern::gehaltene_sperren & bit_) == 0);
    intern::gehaltene_sperren |= bit_;
  }
  ~SperrMarke() { intern::gehaltene_sperren &= static_cast<std::uint8_t>(~bit_); }
  SperrMarke(const SperrMarke&) = delete;
  SperrMarke& operator=(const SperrMarke&) = delete;

 private:
  std::uint8_t bit_;
};

// Access to T while its lock is held; the lock is released when the access goes. The rules
// are checked before the lock is taken.
template <class T>
class Zugriff {
 public:
  Zugriff(std::mutex& m, T& daten, Sperre art) : marke_(art), sperre_(m), daten_(&daten) {}
  Zugriff(const Zugriff&) = delete;
  Zugriff& operator=(const Zugriff&) = delete;

  T& operator*() const { return *daten_; }
  T* operator->() const { return daten_; }

 private:
  SperrMarke marke_;
  std::unique_lock<std::mutex> sperre_;
  T* daten_;
};

// The lock of one printer: a job to that printer holds it from writing its file until its
// result is logged. It may not be taken while the print state's lock or the file lock is held.
class Druckersperre {
 public:
  void lock() {
    assert(!gehalten(Sperre::druck) && !gehalten(Sperre::datei));
    m_.lock();
    ++intern::gehaltene_druckersperren;
  }
  void unlock() {
    --intern::gehaltene_druckersperren;
    m_.unlock();
  }

 private:
  std::mutex m_;
};

}  // namespace quorva::huelle
