#include "main/pdf_datei.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorva::druckhelfer {

namespace {

Fehler dateifehler(int fehlernummer) {
  return fehler_aus_text(Fehlerart::datei, dateifehler_text(fehlernummer));
}

Fehler keine_regulaere_datei() { return fehler_aus_text(Fehlerart::datei, "keine reguläre Datei"); }

Fehler zu_gross() { return fehler_aus_text(Fehlerart::zu_gross, "Datei größer als 50 MiB"); }

// Closes the descriptor when the read ends, whatever the outcome.
struct Deskriptor {
  int fd;
  ~Deskriptor() { ::close(fd); }
};

}  // namespace

std::string dateifehler_text(int fehlernummer) {
  if (fehlernummer == ENOENT || fehlernummer == ENOTDIR) return "Datei nicht gefunden";
  if (fehlernummer == EACCES || fehlernummer == EPERM) return "Datei: keine Berechtigung";
  char puffer[256];
  const char* meldung = ::strerror_r(fehlernummer, puffer, sizeof puffer);
  return std::string("Datei nicht lesbar: ") + meldung + " (os error " +
         std::to_string(fehlernummer) + ")";
}

Ergebnis<std::vector<unsigned char>> pdf_datei_lesen(const std::string& pfad) {
  struct stat eintrag {};
  if (::lstat(pfad.c_str(), &eintrag) != 0) return fehlschlag(dateifehler(errno));
  if (S_ISLNK(eintrag.st_mode)) {
    return fehlschlag(fehler_aus_text(Fehlerart::datei, "Verknüpfung statt Datei"));
  }
  // A FIFO, socket or device would block or never end: none of them is opened.
  if (!S_ISREG(eintrag.st_mode)) return fehlschlag(keine_regulaere_datei());
  if (static_cast<std::uint64_t>(eintrag.st_size) > PDF_HOECHSTGROESSE) return fehlschlag(zu_gross());

  // O_NOFOLLOW and O_NONBLOCK guard against the entry being swapped after the check.
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return fehlschlag(fehler_aus_text(Fehlerart::datei, "Verknüpfung statt Datei"));
    return fehlschlag(dateifehler(errno));
  }
  const Deskriptor schliessen{fd};
  struct stat geoeffnet {};
  if (::fstat(fd, &geoeffnet) != 0) return fehlschlag(dateifehler(errno));
  if (!S_ISREG(geoeffnet.st_mode)) return fehlschlag(keine_regulaere_datei());

  const std::uint64_t grenze = PDF_HOECHSTGROESSE + 1;
  std::vector<unsigned char> bytes;
  bytes.resize(static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(geoeffnet.st_size) + 1, grenze)));
  std::size_t gelesen = 0;
  while (gelesen < grenze) {
    if (gelesen == bytes.size()) {
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() * 2 + 4096, grenze)));
    }
    const ssize_t n = ::read(fd, bytes.data() + gelesen, bytes.size() - gelesen);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fehlschlag(dateifehler(errno));
    }
    if (n == 0) break;
    gelesen += static_cast<std::size_t>(n);
  }
  bytes.resize(gelesen);

  if (gelesen > PDF_HOECHSTGROESSE) return fehlschlag(zu_gross());
  if (bytes.empty()) return fehlschlag(fehler_aus_text(Fehlerart::kein_pdf, "Datei ist leer"));
  if (bytes.size() < 5 || std::memcmp(bytes.data(), "%PDF-", 5) != 0) {
    return fehlschlag(fehler_aus_text(Fehlerart::kein_pdf, "Datei beginnt nicht mit %PDF-"));
  }
  return bytes;
}

}  // namespace quorva::druckhelfer
