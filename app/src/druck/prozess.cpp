#include "druck/prozess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quorva::druck {

namespace {

EAFehler systemfehler(const char* was, int code) {
  return {code, std::string(was) + ": " + std::strerror(code)};
}

// Closes a descriptor when it goes.
class Deskriptor {
 public:
  explicit Deskriptor(int fd = -1) : fd_(fd) {}
  ~Deskriptor() { schliessen(); }
  Deskriptor(const Deskriptor&) = delete;
  Deskriptor& operator=(const Deskriptor&) = delete;
  int get() const { return fd_; }
  void schliessen() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Reads what is there; false at end of file or on an error.
bool lesen(int fd, std::string& ausgabe, std::size_t grenze) {
  char puffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, puffer, sizeof puffer);
    if (n > 0) {
      const std::size_t platz = grenze > ausgabe.size() ? grenze - ausgabe.size() : 0;
      ausgabe.append(puffer, std::min(platz, static_cast<std::size_t>(n)));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace

EAErgebnis<Prozessergebnis> prozess_ausfuehren(const std::filesystem::path& programm,
                                              const std::vector<std::string>& argumente,
                                              const Prozessgrenzen& grenzen) {
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) return fehlschlag(systemfehler("pipe2", errno));
  Deskriptor lesende(rohr[0]);
  Deskriptor schreibende(rohr[1]);
  if (::fcntl(lesende.get(), F_SETFL, O_NONBLOCK) != 0) return fehlschlag(systemfehler("fcntl", errno));

  std::vector<char*> argv;
  std::string pfad = programm.string();
  argv.push_back(pfad.data());
  std::vector<std::string> kopien(argumente);
  for (auto& a : kopien) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&aktionen, schreibende.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&aktionen, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Descriptors that another thread opened without close-on-exec stay in the shell.
  posix_spawn_file_actions_addclosefrom_np(&aktionen, STDERR_FILENO + 1);

  // The child starts with default signal handling and nothing blocked.
  posix_spawnattr_t attribute;
  posix_spawnattr_init(&attribute);
  sigset_t leer, standard;
  sigemptyset(&leer);
  sigemptyset(&standard);
  sigaddset(&standard, SIGPIPE);
  sigaddset(&standard, SIGTERM);
  sigaddset(&standard, SIGINT);
  posix_spawnattr_setsigmask(&attribute, &leer);
  posix_spawnattr_setsigdefault(&attribute, &standard);
  posix_spawnattr_setflags(&attribute, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t kind = -1;
  const int start = ::posix_spawn(&kind, pfad.c_str(), &aktionen, &attribute, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  posix_spawnattr_destroy(&attribute);
  if (start != 0) return fehlschlag(systemfehler("posix_spawn", start));
  schreibende.schliessen();

  Prozessergebnis ergebnis;
  const auto frist = std::chrono::steady_clock::now() + grenzen.frist;
  bool offen = true;
  int status = 0;
  std::optional<std::chrono::steady_clock::time_point> beendet_bis;
  for (;;) {
    // Waits up to one poll interval for output, then asks after the child.
    if (offen) {
      pollfd p{lesende.get(), POLLIN, 0};
      const int bereit = ::poll(&p, 1, static_cast<int>(grenzen.takt.count()));
      if (bereit > 0) offen = lesen(lesende.get(), ergebnis.ausgabe, grenzen.max_ausgabe);
    } else {
      ::usleep(static_cast<useconds_t>(std::chrono::microseconds(grenzen.takt).count()));
    }
    const pid_t fertig = ::waitpid(kind, &status, WNOHANG);
    if (fertig == kind) break;
    if (fertig < 0 && errno != EINTR) {
      // Cannot happen for our own child; make sure it does not outlive us.
      ::kill(kind, SIGKILL);
      ergebnis.abgebrochen = true;
      break;
    }
    if (grenzen.abbruch && grenzen.abbruch->load() && !beendet_bis) {
      // A child that follows the request ends with its own answer, which then counts.
      ::kill(kind, SIGTERM);
      beendet_bis = std::chrono::steady_clock::now() + grenzen.nachfrist;
    }
    if (const auto jetzt = std::chrono::steady_clock::now(); jetzt >= frist || (beendet_bis && jetzt >= *beendet_bis)) {
      ::kill(kind, SIGKILL);
      while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
      }
      ergebnis.abgebrochen = true;
      break;
    }
  }
  // What the child wrote before it ended; a descendant that keeps the pipe open is not waited
  // for.
  if (offen) (void)lesen(lesende.get(), ergebnis.ausgabe, grenzen.max_ausgabe);
  if (!ergebnis.abgebrochen && WIFEXITED(status)) ergebnis.exitcode = WEXITSTATUS(status);
  return ergebnis;
}

}  // namespace quorva::druck
