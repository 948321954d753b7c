#pragma once
// The run frame: one piece of work in a child process of its own, bounded in memory, while the
// calling process waits with a deadline; the answer line and exit code of every outcome.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "antwort/fehler.hpp"
#include "main/frist.hpp"

namespace quorva::druckhelfer {

struct Ausgang {
  std::string zeile;  // the answer line, without line end
  int code = 0;
};

using Arbeit = std::function<Ergebnis<std::string>(Frist)>;

inline constexpr std::string_view ANGEHALTEN_TEXT = "Druck abgebrochen (SIGTERM)";

// The address space the work may take. Ordinary documents take 16 to 21 MB of memory; a PDF whose
// content inflates beyond this ends its work instead of the machine's memory.
inline constexpr std::uint64_t ADRESSRAUM = std::uint64_t{1} << 30;

// The sanitizers reserve terabytes of shadow address space, so their builds set no limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool ADRESSRAUM_BEGRENZT = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
inline constexpr bool ADRESSRAUM_BEGRENZT = false;
#else
inline constexpr bool ADRESSRAUM_BEGRENZT = true;
#endif
#else
inline constexpr bool ADRESSRAUM_BEGRENZT = true;
#endif

// Runs the work with the deadline now + limit in a forked child process named "druck", its
// address space limited to `adressraum` bytes, and waits limit + NACHFRIST for its result. The
// calling process must have no other threads. A child that is still running then is killed;
// one that dies without a result (a fault, or PDFium ending it when memory ran out) is answered
// `kein_pdf` "Seite <n> nicht lesbar" when it died while PDFium worked on page n, else `intern`.
// Either way the child is reaped before the answer. SIGTERM, blocked from here on and read
// beside the child's result, ends the wait like the deadline: the child is killed and the answer
// is `druck` ANGEHALTEN_TEXT.
Ausgang mit_frist_ausfuehren(Arbeit arbeit, std::chrono::milliseconds limit,
                             std::uint64_t adressraum = ADRESSRAUM);

}  // namespace quorva::druckhelfer
