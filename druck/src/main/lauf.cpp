#include "main/lauf.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "antwort/antwort.hpp"
#include "pdfium/pdfium.hpp"
#include "wache/wache.hpp"

namespace quorva::druckhelfer {

namespace {

// The child's message: exit code and length of the line (4 bytes each), then the line.
constexpr std::size_t KOPF = 8;

Ausgang fehler_ausgang(const Fehler& f) { return {fehler_json(f), exitcode(f.art)}; }

Ausgang intern() {
  return fehler_ausgang(fehler_aus_text(Fehlerart::intern, INTERN_TEXT));
}

Ausgang aus_ergebnis(const Ergebnis<std::string>& ergebnis) {
  if (ergebnis) return {*ergebnis, EXIT_ERFOLG};
  return fehler_ausgang(ergebnis.fehler());
}

void alles_schreiben(int fd, const char* daten, std::size_t laenge) {
  while (laenge > 0) {
    const ssize_t n = ::write(fd, daten, laenge);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    daten += n;
    laenge -= static_cast<std::size_t>(n);
  }
}

std::string nachricht(const Ausgang& a) {
  const auto code = static_cast<std::uint32_t>(a.code);
  const auto laenge = static_cast<std::uint32_t>(a.zeile.size());
  std::string n(KOPF, '\0');
  std::memcpy(n.data(), &code, 4);
  std::memcpy(n.data() + 4, &laenge, 4);
  return n + a.zeile;
}

std::optional<Ausgang> nachricht_lesen(const std::string& n) {
  if (n.size() < KOPF) return std::nullopt;
  std::uint32_t code = 0;
  std::uint32_t laenge = 0;
  std::memcpy(&code, n.data(), 4);
  std::memcpy(&laenge, n.data() + 4, 4);
  if (n.size() - KOPF != laenge) return std::nullopt;
  return Ausgang{n.substr(KOPF), static_cast<int>(code)};
}

// The child: does the work and sends its outcome; never returns. It leaves through _exit, so
// nothing of the forked copy of the caller (handlers, destructors) runs twice.
[[noreturn]] void kind(int rohr, const Arbeit& arbeit, Frist frist, std::uint64_t adressraum,
                       pid_t eltern) {
  ::prctl(PR_SET_NAME, "druck");
  // The stop request is the caller's to handle; the work itself just ends when it comes.
  sigset_t halt;
  sigemptyset(&halt);
  sigaddset(&halt, SIGTERM);
  ::sigprocmask(SIG_UNBLOCK, &halt, nullptr);
  // A caller killed from outside (the shell's own time limit) takes the work with it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != eltern) ::_exit(1);
  // The answer line is the caller's to write: nothing of the work reaches its output.
  const int leer = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (leer >= 0) {
    ::dup2(leer, STDOUT_FILENO);
    ::close(leer);
  }
  if (ADRESSRAUM_BEGRENZT) {
    const rlimit grenze{adressraum, adressraum};
    if (::setrlimit(RLIMIT_AS, &grenze) != 0) ::_exit(1);
  }
  // A document that ends the work by exhausting its memory leaves no core file of that size.
  const rlimit kein_abbild{0, 0};
  ::setrlimit(RLIMIT_CORE, &kein_abbild);
  std::optional<Ausgang> ausgang;
  try {
    ausgang = aus_ergebnis(arbeit(frist));
  } catch (...) {
    // A fault of the work: no result.
  }
  if (ausgang) {
    const std::string n = nachricht(*ausgang);
    alles_schreiben(rohr, n.data(), n.size());
  }
  ::_exit(0);
}

void abwarten(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Ausgang mit_frist_ausfuehren(Arbeit arbeit, std::chrono::milliseconds limit,
                             std::uint64_t adressraum) {
  std::atomic<std::int32_t>& seite = arbeitsseite();  // shared with the child from here
  seite.store(0);
  offener_auftrag().store(0);
  // SIGTERM (the shell ending while it prints) is read here like the deadline: the work stops
  // and the caller withdraws its open spool job. Blocked before the fork, so none is lost.
  // Checked with CUPS 2.4: a helper that SIGTERM simply ended left its job in the queue as an
  // incoming job ("job-incoming", 0 bytes) until the scheduler's own time-out.
  sigset_t halt;
  sigemptyset(&halt);
  sigaddset(&halt, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &halt, nullptr);
  const int haltsignal = ::signalfd(-1, &halt, SFD_CLOEXEC | SFD_NONBLOCK);
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) return intern();
  const Frist frist = Uhr::now() + limit;
  const pid_t eltern = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(rohr[0]);
    ::close(rohr[1]);
    return intern();
  }
  if (pid == 0) {
    ::close(rohr[0]);
    kind(rohr[1], arbeit, frist, adressraum, eltern);
  }
  ::close(rohr[1]);

  const auto ende = Uhr::now() + limit + NACHFRIST;
  std::string empfangen;
  bool beendet = false;
  bool angehalten = false;
  char puffer[4096];
  for (;;) {
    const auto rest = std::chrono::ceil<std::chrono::milliseconds>(ende - Uhr::now());
    if (rest.count() <= 0) break;
    pollfd p[2] = {{rohr[0], POLLIN, 0}, {haltsignal, POLLIN, 0}};
    const int n = ::poll(p, haltsignal >= 0 ? 2 : 1, static_cast<int>(std::min<std::int64_t>(rest.count(), 60000)));
    if (n <= 0) continue;  // interrupted or no data yet: the deadline is checked again
    if (haltsignal >= 0 && (p[1].revents & POLLIN) != 0) {
      angehalten = true;
      break;
    }
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t gelesen = ::read(rohr[0], puffer, sizeof puffer);
    if (gelesen < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (gelesen <= 0) {
      beendet = true;
      break;
    }
    empfangen.append(puffer, static_cast<std::size_t>(gelesen));
  }
  ::close(rohr[0]);
  if (haltsignal >= 0) ::close(haltsignal);

  if (!beendet) {
    ::kill(pid, SIGKILL);
    abwarten(pid);
    if (angehalten) return fehler_ausgang(fehler_aus_text(Fehlerart::druck, ANGEHALTEN_TEXT));
    return fehler_ausgang(fehler_aus_text(Fehlerart::zeitlimit, ZEITLIMIT_TEXT));
  }
  abwarten(pid);
  if (auto a = nachricht_lesen(empfangen)) return *a;
  if (const std::int32_t s = seite.load(); s > 0) {
    return fehler_ausgang(seite_nicht_lesbar(s));
  }
  return intern();
}

}  // namespace quorva::druckhelfer
