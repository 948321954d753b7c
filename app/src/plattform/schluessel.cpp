#include "plattform/schluessel.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace quorva::plattform {

PErgebnis<std::string> aufrufschluessel(const Zufallsquelle& quelle) {
  unsigned char bytes[32];
  std::size_t gelesen = 0;
  int wiederholt = 0;
  while (gelesen < sizeof bytes) {
    const ssize_t n = quelle ? quelle(bytes + gelesen, sizeof bytes - gelesen)
                             : ::getrandom(bytes + gelesen, sizeof bytes - gelesen, 0);
    if (n > 0) {
      gelesen += static_cast<std::size_t>(n);
      continue;
    }
    const int fehler = n < 0 ? errno : 0;
    if (n < 0 && fehler != EINTR && fehler != EAGAIN)
      return fehlschlag(Fehler{std::string("getrandom: ") + std::strerror(fehler)});
    if (++wiederholt > SCHLUESSEL_VERSUCHE)
      return fehlschlag(Fehler{std::string("getrandom: ") + (n < 0 ? std::strerror(fehler) : "keine Daten") + " (" +
                               std::to_string(SCHLUESSEL_VERSUCHE) + " Versuche)"});
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    text += HEX[b >> 4];
    text += HEX[b & 15];
  }
  return text;
}

}  // namespace quorva::plattform
