/*
 * Passes caption and text to a child as plain program arguments, so the two processes share no
 * state here. The display check comes before the spawn, and a failure of either leads to the same
 * direct write to standard error. The child's exit status is not examined.
 */
#include "plattform/meldung.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace quorva::plattform {

namespace {

bool anzeige_vorhanden() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as no display.
  return (x11 && *x11) || (wayland && *wayland);
}

void auf_standardfehler(const std::string& titel, const std::string& text) {
  const std::string ausgabe = meldung_als_text(titel, text);
  std::string_view rest = ausgabe;
  // A write may be partial: 4 of 10 bytes taken leaves 6 for the next pass.
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string meldung_als_text(std::string_view titel, std::string_view text) {
  std::string aus(titel);
  aus += ": ";
  aus += text;
  aus += '\n';
  return aus;
}

void meldung_in_eigenem_prozess(const std::string& titel, const std::string& text, bool fehler) {
  if (!anzeige_vorhanden()) {
    auf_standardfehler(titel, text);
    return;
  }
  std::string programm = "/proc/self/exe";
  std::string argument(MELDUNG_ARGUMENT);
  std::string art = fehler ? "fehler" : "info";
  // argv needs mutable char pointers, hence copies of the const parameters.
  std::string titel_kopie = titel, text_kopie = text;
  char* argv[] = {programm.data(), argument.data(), art.data(), titel_kopie.data(), text_kopie.data(), nullptr};
  pid_t kind = 0;
  if (::posix_spawn(&kind, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
    auf_standardfehler(titel, text);
    return;
  }
  int status = 0;
  // Without the retry, a signal could end the wait before the box closes.
  while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
  }
  // A child that could not show the box has written the text to standard error itself.
}

}  // namespace quorva::plattform
