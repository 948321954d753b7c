#include "update/installer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

extern char** environ;

namespace quorva::update {
namespace {

constexpr std::string_view PKEXEC = "pkexec";
// How long the waiting step waits for the shell that asked for the install to end before it
// starts the shell again all the same (a second start then hands over to the running one).
constexpr int SHELL_ENDE_MS = 30000;

// The short description of an error number, as the log line names it.
std::string fehler_text(int nummer) {
  switch (nummer) {
    case ENOENT: return "entity not found";
    case EACCES:
    case EPERM: return "permission denied";
    case ETXTBSY: return "executable file busy";
    case ENOEXEC: return "invalid executable";
    case ENOMEM:
    case EAGAIN: return "out of memory";
    default: return std::strerror(nummer);
  }
}

// The program's path on the PATH, as execvp would find it; none when it is nowhere.
std::optional<std::string> auf_pfad_suchen(std::string_view name) {
  const char* pfad = std::getenv("PATH");
  std::string_view rest = pfad && *pfad ? pfad : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    const std::size_t doppelpunkt = rest.find(':');
    std::string ordner(rest.substr(0, doppelpunkt));
    if (ordner.empty()) ordner = ".";
    const std::string kandidat = ordner + "/" + std::string(name);
    if (::access(kandidat.c_str(), X_OK) == 0) return kandidat;
    if (doppelpunkt == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(doppelpunkt + 1);
  }
}

// From here to the exec only async-signal-safe calls: the shell has many threads.
void schreibe_fehler(int fd, int nummer) {
  while (::write(fd, &nummer, sizeof nummer) < 0 && errno == EINTR) {
  }
}

// The highest descriptor number to close one by one where close_range is refused (an old kernel
// or a seccomp filter); found before the fork.
int deskriptor_grenze() {
  const long n = ::sysconf(_SC_OPEN_MAX);
  return n > 0 && n < 65536 ? static_cast<int>(n) : 65536;
}

void bereich_schliessen(unsigned int von, unsigned int bis, int grenze) {
  if (von > bis) return;
  if (::syscall(SYS_close_range, von, bis, 0) == 0) return;
  for (unsigned int fd = von; fd <= bis && fd < static_cast<unsigned int>(grenze); ++fd) {
    ::close(static_cast<int>(fd));
  }
}

// Closes every descriptor from 3 on except the ones given (each may be -1).
void fremde_schliessen(int a, int b, int c, int grenze) {
  int behalten[3] = {a, b, c};
  // Sort the three so the gaps between them can be closed in ranges.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (behalten[j] < behalten[i]) std::swap(behalten[i], behalten[j]);
  unsigned int von = 3;
  for (int fd : behalten) {
    if (fd < static_cast<int>(von)) continue;
    if (static_cast<unsigned int>(fd) > von) {
      bereich_schliessen(von, static_cast<unsigned int>(fd) - 1, grenze);
    }
    von = static_cast<unsigned int>(fd) + 1;
  }
  bereich_schliessen(von, ~0U, grenze);
}

void signale_zuruecksetzen() {
  sigset_t leer;
  sigemptyset(&leer);
  ::sigprocmask(SIG_SETMASK, &leer, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int s : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGTERM, SIGQUIT}) ::sigaction(s, &standard, nullptr);
}

pid_t warten(pid_t kind, int* status) {
  pid_t r;
  while ((r = ::waitpid(kind, status, 0)) < 0 && errno == EINTR) {
  }
  return r;
}

}  // namespace

std::vector<std::string> installer_befehl(const std::filesystem::path& paket) {
  return {std::string(PKEXEC), "apt-get", "install", "--yes", paket.string()};
}

Ergebnis<void, std::string> installer_starten(const Installerstart& start) {
  const auto pkexec = auf_pfad_suchen(PKEXEC);
  if (!pkexec) return fehlschlag(fehler_text(ENOENT));
  const std::vector<std::string> befehl = installer_befehl(start.paket);
  std::vector<char*> argv;
  for (const std::string& teil : befehl) argv.push_back(const_cast<char*>(teil.c_str()));
  argv.push_back(nullptr);
  const std::string programm = start.programm.string();
  char* neu_argv[] = {const_cast<char*>(programm.c_str()), nullptr};
  char** umgebung = environ;
  const int grenze = deskriptor_grenze();

  // The waiting step watches the shell through a descriptor of its process, so it knows when
  // the shell has ended even though it is no child of it.
  int shell_fd = -1;
  if (start.neustart) {
    shell_fd = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
    if (shell_fd < 0) return fehlschlag(fehler_text(errno));
  }
  // Reports a failed exec of pkexec back; closed by every successful exec.
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) {
    const int e = errno;
    if (shell_fd >= 0) ::close(shell_fd);
    return fehlschlag(fehler_text(e));
  }

  const pid_t erster = ::fork();
  if (erster == 0) {
    // A new session; the second fork leaves a process that is not its leader, so it can never
    // take a controlling terminal, and whose parent is not the shell.
    ::setsid();
    signale_zuruecksetzen();
    const pid_t zweiter = ::fork();
    if (zweiter != 0) {
      if (zweiter < 0) schreibe_fehler(rohr[1], errno);
      ::_exit(0);
    }
    fremde_schliessen(rohr[1], shell_fd, -1, grenze);
    if (!start.neustart) {
      ::execve(pkexec->c_str(), argv.data(), umgebung);
      schreibe_fehler(rohr[1], errno);
      ::_exit(127);
    }
    // The waiting step: run the install, wait for it and for the shell's end, start the shell.
    int eigenes[2];
    if (::pipe2(eigenes, O_CLOEXEC) != 0) {
      schreibe_fehler(rohr[1], errno);
      ::_exit(127);
    }
    const pid_t install = ::fork();
    if (install == 0) {
      ::close(shell_fd);
      ::execve(pkexec->c_str(), argv.data(), umgebung);
      const int e = errno;
      schreibe_fehler(rohr[1], e);
      schreibe_fehler(eigenes[1], e);
      ::_exit(127);
    }
    if (install < 0) schreibe_fehler(rohr[1], errno);
    ::close(rohr[1]);
    ::close(eigenes[1]);
    if (install < 0) ::_exit(127);
    int status = 0;
    warten(install, &status);
    int gescheitert = 0;
    const ssize_t n = ::read(eigenes[0], &gescheitert, sizeof gescheitert);
    ::close(eigenes[0]);
    // pkexec never ran: nothing was installed and nothing is restarted.
    if (n > 0) ::_exit(127);
    pollfd p{shell_fd, POLLIN, 0};
    while (::poll(&p, 1, SHELL_ENDE_MS) < 0 && errno == EINTR) {
    }
    ::close(shell_fd);
    ::execve(programm.c_str(), neu_argv, umgebung);
    ::_exit(127);
  }

  const int fork_fehler = erster < 0 ? errno : 0;
  ::close(rohr[1]);
  if (shell_fd >= 0) ::close(shell_fd);
  if (erster < 0) {
    ::close(rohr[0]);
    return fehlschlag(fehler_text(fork_fehler));
  }
  int status = 0;
  warten(erster, &status);
  // EOF once pkexec runs (or the waiting step has started it): every write end is closed then.
  int nummer = 0;
  ssize_t n;
  while ((n = ::read(rohr[0], &nummer, sizeof nummer)) < 0 && errno == EINTR) {
  }
  ::close(rohr[0]);
  if (n > 0) return fehlschlag(fehler_text(nummer));
  return {};
}

}  // namespace quorva::update
