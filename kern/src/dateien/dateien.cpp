#include "dateien/dateien.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "gemeinsam/utf8.hpp"

namespace quorva::dateien {
namespace {

EAFehler systemfehler(const char* schritt, const std::filesystem::path& pfad, int code) {
  return EAFehler{code, std::string(schritt) + " " + pfad.string() + ": " + std::strerror(code)};
}

// One mutex per target path, so that writes of one file within this process never overlap:
// they share the temporary name. The table is never destroyed: detached threads (a background
// search, a sleeper) may still write while the process exits, after static destructors have run.
std::mutex& schreibsperre(const std::filesystem::path& ziel) {
  static auto* tabelle_sperre = new std::mutex;
  static auto* tabelle = new std::map<std::string, std::unique_ptr<std::mutex>>;
  std::error_code ec;
  auto absolut = std::filesystem::absolute(ziel, ec);
  const std::string schluessel = (ec ? ziel : absolut.lexically_normal()).string();
  std::lock_guard lock(*tabelle_sperre);
  auto& eintrag = (*tabelle)[schluessel];
  if (!eintrag) eintrag = std::make_unique<std::mutex>();
  return *eintrag;
}

bool alles_schreiben(int fd, std::string_view bytes, int& fehler) {
  std::size_t geschrieben = 0;
  while (geschrieben < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + geschrieben, bytes.size() - geschrieben);
    if (n < 0) {
      if (errno == EINTR) continue;
      fehler = errno;
      return false;
    }
    if (n == 0) {
      fehler = EIO;
      return false;
    }
    geschrieben += static_cast<std::size_t>(n);
  }
  return true;
}

// Removes temporary files of this target that writers which no longer run left behind (a writer
// killed between writing and moving). Files of live processes are left alone.
void verwaiste_entfernen(const std::filesystem::path& ziel) {
  const std::string praefix = ziel.filename().string() + ".";
  std::error_code ec;
  auto ordner = ziel.parent_path();
  if (ordner.empty()) ordner = ".";
  for (const auto& eintrag : std::filesystem::directory_iterator(ordner, ec)) {
    const std::string name = eintrag.path().filename().string();
    if (name.size() <= praefix.size() + 4 || name.compare(0, praefix.size(), praefix) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0) {
      continue;
    }
    const std::string pid_text = name.substr(praefix.size(), name.size() - praefix.size() - 4);
    if (pid_text.empty() || pid_text.size() > 9 ||
        pid_text.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
    if (pid == ::getpid() || pid <= 0) continue;
    if (::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(eintrag.path().c_str());
  }
}

// Whether the open file ends inside a line: it is not empty and its last byte is no line feed.
// Anything but a regular file is refused (a FIFO would swallow the line).
EAErgebnis<bool> endet_offen(int fd, const std::filesystem::path& pfad) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fehlschlag(systemfehler("lesen", pfad, errno));
  if (!S_ISREG(st.st_mode)) {
    return fehlschlag(EAFehler{EINVAL, "anhaengen " + pfad.string() + ": keine regulaere Datei"});
  }
  if (st.st_size == 0) return false;
  char letztes = '\n';
  ssize_t n = 0;
  do {
    n = ::pread(fd, &letztes, 1, st.st_size - 1);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fehlschlag(systemfehler("lesen", pfad, errno));
  return n == 1 && letztes != '\n';
}

}  // namespace

std::filesystem::path temporaerer_pfad(const std::filesystem::path& ziel) {
  std::filesystem::path tmp = ziel;
  tmp.replace_filename(ziel.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
  return tmp;
}

EAErgebnis<void> atomar_schreiben(const std::filesystem::path& ziel, std::string_view bytes) {
  std::lock_guard lock(schreibsperre(ziel));
  const auto tmp = temporaerer_pfad(ziel);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fehlschlag(systemfehler("anlegen", tmp, errno));
  int fehler = 0;
  const char* schritt = nullptr;
  if (!alles_schreiben(fd, bytes, fehler)) {
    schritt = "schreiben";
  } else if (::fsync(fd) != 0) {
    fehler = errno;
    schritt = "sichern";
  }
  if (::close(fd) != 0 && !schritt) {
    fehler = errno;
    schritt = "schliessen";
  }
  if (!schritt && ::rename(tmp.c_str(), ziel.c_str()) != 0) {
    fehler = errno;
    schritt = "ersetzen";
  }
  if (schritt) {
    ::unlink(tmp.c_str());
    return fehlschlag(systemfehler(schritt, schritt[0] == 'e' ? ziel : tmp, fehler));
  }
  verwaiste_entfernen(ziel);
  return {};
}

EAErgebnis<std::string> datei_lesen(const std::filesystem::path& pfad, std::uintmax_t grenze) {
  // O_NONBLOCK: opening a FIFO must never wait for a writer; it is refused below.
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fehlschlag(systemfehler("oeffnen", pfad, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return fehlschlag(systemfehler("lesen", pfad, e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fehlschlag(EAFehler{EINVAL, "lesen " + pfad.string() + ": keine regulaere Datei"});
  }
  std::string inhalt;
  char puffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, puffer, sizeof puffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return fehlschlag(systemfehler("lesen", pfad, e));
    }
    if (n == 0) break;
    if (inhalt.size() + static_cast<std::size_t>(n) > grenze) {
      ::close(fd);
      return fehlschlag(EAFehler{EFBIG, "lesen " + pfad.string() + ": groesser als " +
                                            std::to_string(grenze) + " Byte"});
    }
    inhalt.append(puffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return inhalt;
}

std::string_view protokoll_schnitt(std::string_view inhalt) {
  const std::size_t n = inhalt.size();
  const std::size_t h = n / 2;
  const std::size_t start = n - h;
  if (h == 0) return {};
  if (start >= 1 && inhalt[start - 1] == '\n') return inhalt.substr(start);
  const std::size_t lf = inhalt.find('\n', start);
  if (lf == std::string_view::npos) return {};
  return inhalt.substr(lf + 1);
}

EAErgebnis<void> protokoll_anhaengen(const std::filesystem::path& pfad, std::string_view zeile) {
  struct stat st {};
  if (::stat(pfad.c_str(), &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > PROTOKOLL_GRENZE) {
    auto inhalt = datei_lesen(pfad, std::uintmax_t(-1));
    if (!inhalt) return fehlschlag(inhalt.fehler());
    if (inhalt->size() > PROTOKOLL_GRENZE) {
      auto geschnitten = atomar_schreiben(pfad, protokoll_schnitt(*inhalt));
      if (!geschnitten) return geschnitten;
    }
  }
  // Opened for reading too: the last byte tells whether the file ends inside a line.
  const int fd = ::open(pfad.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return fehlschlag(systemfehler("oeffnen", pfad, errno));
  auto offen = endet_offen(fd, pfad);
  if (!offen) {
    ::close(fd);
    return fehlschlag(offen.fehler());
  }
  // A line that a writer left without its line feed is closed first, in the same write, so the
  // new line stands on a line of its own and the cut line never damages it. Checked here, on
  // ext4 and on tmpfs: a write of 40,000 bytes that SIGKILL interrupts often leaves only its
  // part up to a page boundary of the file (the file size then a multiple of 4096).
  std::string daten;
  daten.reserve(zeile.size() + 2);
  if (*offen) daten.push_back('\n');
  daten.append(zeile);
  daten.push_back('\n');
  int fehler = 0;
  const bool ok = alles_schreiben(fd, daten, fehler);
  const bool zu = ::close(fd) == 0;
  if (!ok) return fehlschlag(systemfehler("anhaengen", pfad, fehler));
  if (!zu) return fehlschlag(systemfehler("schliessen", pfad, errno));
  return {};
}

std::string protokoll_bereinigen(std::string_view text) {
  std::string aus;
  aus.reserve(text.size());
  bool im_lauf = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t anfang = pos;
    const auto z = utf8::lesen(text, pos);
    const bool steuer = z && (*z <= 0x1F || *z == 0x7F || *z == 0x2028 || *z == 0x2029);
    if (steuer) {
      if (!im_lauf) aus.push_back(' ');
      im_lauf = true;
      continue;
    }
    im_lauf = false;
    aus.append(text.substr(anfang, pos - anfang));
  }
  return std::string(utf8::trimmen(aus));
}

std::string protokollzeile(std::string_view zeit, std::string_view kategorie,
                           std::string_view nachricht) {
  const std::string k = protokoll_bereinigen(kategorie);
  const std::string n = protokoll_bereinigen(nachricht);
  std::string zeile;
  zeile.reserve(zeit.size() + k.size() + n.size() + 2);
  zeile.append(zeit).append(" ").append(k);
  if (!n.empty()) zeile.append(" ").append(n);
  return zeile;
}

std::string json_text(std::string_view roh) {
  static constexpr char hex[] = "0123456789abcdef";
  // Ill-formed UTF-8 becomes U+FFFD, so the literal is always well-formed text.
  std::string ersetzt;
  if (!utf8::gueltig(roh)) ersetzt = utf8::ersetzend(roh);
  const std::string_view text = ersetzt.empty() ? roh : std::string_view(ersetzt);
  std::string aus;
  aus.reserve(text.size() + 2);
  aus.push_back('"');
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': aus += "\\\""; break;
      case '\\': aus += "\\\\"; break;
      case '\b': aus += "\\b"; break;
      case '\t': aus += "\\t"; break;
      case '\n': aus += "\\n"; break;
      case '\f': aus += "\\f"; break;
      case '\r': aus += "\\r"; break;
      default:
        if (b < 0x20) {
          aus += "\\u00";
          aus.push_back(hex[b >> 4]);
          aus.push_back(hex[b & 0xF]);
        } else {
          aus.push_back(c);
        }
    }
  }
  aus.push_back('"');
  return aus;
}

std::string json_zahl_oder_null(std::optional<std::uint64_t> wert) {
  return wert ? std::to_string(*wert) : std::string("null");
}

std::int64_t minuten_seit_epoche(const Kalenderzeit& zeit) {
  const std::int64_t y = static_cast<std::int64_t>(zeit.year) - (zeit.month <= 2 ? 1 : 0);
  const std::int64_t m = zeit.month >= 3 ? std::int64_t(zeit.month) - 3 : std::int64_t(zeit.month) + 9;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * m + 2) / 5 + std::int64_t(zeit.day) - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t tage = era * 146097 + doe - 719468;
  return tage * 1440 + std::int64_t(zeit.hour) * 60 + std::int64_t(zeit.minute);
}

}  // namespace quorva::dateien
