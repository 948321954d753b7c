/*
 * Starts the helper as a child process, reads its standard output through a pipe until end of file
 * or a deadline, then reaps it for exit code, peak memory and running time. Around that it builds
 * the surroundings of a run: fresh folders, a copy of the helper beside a chosen library, and a
 * private print scheduler driven by a shell script. The scheduler's constructor sets CUPS_SERVER
 * in this process only; a spawned helper sees it when the caller lists it in the call's
 * environment.
 */
#include "helfer_lauf.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace quorva::druckhelfer::test {

namespace fs = std::filesystem;

fs::path gebauter_helfer() { return QUORVA_DRUCK_HELFER; }
fs::path attrappen_ordner() { return QUORVA_DRUCK_ATTRAPPEN; }

// Process id and a random number from 0 to 999999 keep tests that run side by side apart; a
// leftover folder of the same name is emptied first.
fs::path neuer_ordner(const std::string& name) {
  std::random_device zufall;
  const fs::path ordner = fs::temp_directory_path() /
                          ("quorva-" + name + "-" + std::to_string(::getpid()) + "-" +
                           std::to_string(zufall() % 1000000));
  fs::remove_all(ordner);
  fs::create_directories(ordner);
  return ordner;
}

EigenerCupsServer::EigenerCupsServer(const std::string& name,
                                     const std::vector<std::string>& zusaetze)
    : ordner_(neuer_ordner(name)) {
  const std::string skript = QUORVA_CUPS_PRIVAT;
  bereit_ = std::system((skript + " start " + ordner_.string() + " >/dev/null").c_str()) == 0;
  // Readiness is the AND of all exit statuses: after one failure the short circuit skips the
  // remaining subcommands.
  for (const std::string& zusatz : zusaetze) {
    bereit_ = bereit_ && std::system((skript + " " + zusatz + " " + ordner_.string()).c_str()) == 0;
  }
  ::setenv("CUPS_SERVER", sockel().c_str(), 1);
}

EigenerCupsServer::~EigenerCupsServer() {
  const std::string skript = QUORVA_CUPS_PRIVAT;
  [[maybe_unused]] const int beendet = std::system((skript + " stop " + ordner_.string()).c_str());
}

fs::path helfer_kopieren(const fs::path& ordner, const fs::path& bibliothek) {
  fs::create_directories(ordner);
  const fs::path ziel = ordner / "quorva-druck";
  fs::copy_file(gebauter_helfer(), ziel, fs::copy_options::overwrite_existing);
  fs::permissions(ziel, fs::perms::owner_all);
  // Without a library nothing is copied or deleted, so a libpdfium.so already in the folder stays
  // there.
  if (!bibliothek.empty()) {
    fs::copy_file(bibliothek, ordner / "libpdfium.so", fs::copy_options::overwrite_existing);
  }
  return ziel;
}

Lauf helfer_starten(const Aufruf& aufruf) {
  const fs::path programm = aufruf.programm.empty() ? gebauter_helfer() : aufruf.programm;
  std::vector<std::string> argv_texte{programm.string()};
  argv_texte.insert(argv_texte.end(), aufruf.argumente.begin(), aufruf.argumente.end());
  std::vector<std::string> env_texte = aufruf.umgebung;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* wert = std::getenv(name)) env_texte.push_back(std::string(name) + "=" + wert);
  }
  // The pointers lead into the strings' own buffers, so both text vectors must be complete before
  // this and stay unchanged until the spawn. The null at the end of each array marks its length.
  std::vector<char*> argv;
  for (auto& a : argv_texte) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env_texte) envp.push_back(e.data());
  envp.push_back(nullptr);

  int rohr[2];
  // O_CLOEXEC closes both pipe ends in the child at exec; only the dup2 copy on its standard
  // output survives. With the parent's write end closed too, end of file means that no writer is
  // left.
  if (::pipe2(rohr, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&aktionen, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!aufruf.arbeitsordner.empty()) {
    posix_spawn_file_actions_addchdir_np(&aktionen, aufruf.arbeitsordner.c_str());
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, programm.c_str(), &aktionen, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&aktionen);
  ::close(rohr[1]);
  if (rc != 0) {
    ::close(rohr[0]);
    throw std::runtime_error("posix_spawn: " + std::to_string(rc));
  }

  Lauf lauf;
  lauf.pid = pid;
  // The end is fixed from the start time, so a child that keeps writing does not prolong its run.
  const auto ende = start + aufruf.hoechstens;
  char puffer[4096];
  bool getoetet = false;
  for (;;) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
        ende - std::chrono::steady_clock::now());
    if (rest.count() <= 0) {
      ::kill(pid, SIGKILL);
      getoetet = true;
      break;
    }
    pollfd p{rohr[0], POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(rest.count()));
    if (n < 0 && errno == EINTR) continue;
    // A poll that times out goes back to the top, where the deadline check kills the child.
    if (n <= 0) continue;
    const ssize_t gelesen = ::read(rohr[0], puffer, sizeof puffer);
    if (gelesen < 0 && errno == EINTR) continue;
    if (gelesen <= 0) break;
    lauf.ausgabe.append(puffer, static_cast<std::size_t>(gelesen));
  }
  ::close(rohr[0]);
  int status = 0;
  rusage nutzung{};
  while (::wait4(pid, &status, 0, &nutzung) < 0 && errno == EINTR) {
  }
  lauf.spitze_kb = nutzung.ru_maxrss;
  lauf.dauer = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  // A child ended by a signal or by the deadline keeps the default code of -1.
  if (!getoetet && WIFEXITED(status)) lauf.code = WEXITSTATUS(status);
  return lauf;
}

// Standard error is not captured unless the command line itself redirects it with 2>&1.
std::string befehl_ausgabe(const std::string& zeile) {
  std::string aus;
  FILE* p = ::popen(zeile.c_str(), "r");
  if (p == nullptr) return aus;
  char puffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(puffer, 1, sizeof puffer, p)) > 0) aus.append(puffer, n);
  ::pclose(p);
  return aus;
}

}  // namespace quorva::druckhelfer::test
