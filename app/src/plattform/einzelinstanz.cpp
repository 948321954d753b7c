#include "plattform/einzelinstanz.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace quorva::plattform {

namespace {

constexpr std::string_view MARKE = "QRV1";
constexpr std::size_t GRENZE = 1024 * 1024;
constexpr std::uint32_t HOECHSTENS_TEILE = 4096;

Fehler systemfehler(std::string_view aufruf) {
  return {std::string(aufruf) + ": " + std::strerror(errno)};
}

void zahl_anhaengen(std::string& aus, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) aus.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

bool zahl_lesen(std::string_view& rest, std::uint32_t& n) {
  if (rest.size() < 4) return false;
  n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(rest[i])) << (8 * i);
  rest.remove_prefix(4);
  return true;
}

bool adresse_bauen(const std::filesystem::path& pfad, sockaddr_un& adresse) {
  std::memset(&adresse, 0, sizeof adresse);
  adresse.sun_family = AF_UNIX;
  const std::string text = pfad.string();
  if (text.size() >= sizeof adresse.sun_path) return false;
  std::memcpy(adresse.sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool alles_schreiben(int fd, std::string_view daten) {
  while (!daten.empty()) {
    const ssize_t n = ::send(fd, daten.data(), daten.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    daten.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void zeitlimit_setzen(int fd, int sekunden) {
  timeval tv{sekunden, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

enum class Uebergabe { angenommen, kein_lauscher, fehlgeschlagen };

// Hands the start over; the running instance answers one byte once it has the message.
Uebergabe uebergeben(const std::filesystem::path& socket, const Zweitstart& start) {
  sockaddr_un adresse;
  if (!adresse_bauen(socket, adresse)) return Uebergabe::fehlgeschlagen;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Uebergabe::fehlgeschlagen;
  Uebergabe ergebnis = Uebergabe::fehlgeschlagen;
  zeitlimit_setzen(fd, 5);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0) {
    // No socket, or nobody listens on it: the holder of the lock is ending (or just starting).
    if (errno == ENOENT || errno == ECONNREFUSED) ergebnis = Uebergabe::kein_lauscher;
  } else if (alles_schreiben(fd, zweitstart_kodieren(start)) && ::shutdown(fd, SHUT_WR) == 0) {
    char antwort = 0;
    if (::recv(fd, &antwort, 1, 0) == 1 && antwort == 'k') ergebnis = Uebergabe::angenommen;
  }
  ::close(fd);
  return ergebnis;
}

}  // namespace

std::string zweitstart_kodieren(const Zweitstart& start) {
  std::string aus(MARKE);
  zahl_anhaengen(aus, static_cast<std::uint32_t>(start.argumente.size() + 2));
  auto teil = [&](const std::string& s) {
    zahl_anhaengen(aus, static_cast<std::uint32_t>(s.size()));
    aus += s;
  };
  teil(start.ordner);
  teil(start.token);
  for (const auto& a : start.argumente) teil(a);
  return aus;
}

std::optional<Zweitstart> zweitstart_lesen(std::string_view daten) {
  if (!daten.starts_with(MARKE)) return std::nullopt;
  daten.remove_prefix(MARKE.size());
  std::uint32_t anzahl = 0;
  if (!zahl_lesen(daten, anzahl) || anzahl < 2 || anzahl > HOECHSTENS_TEILE) return std::nullopt;
  std::vector<std::string> teile;
  for (std::uint32_t i = 0; i < anzahl; ++i) {
    std::uint32_t laenge = 0;
    if (!zahl_lesen(daten, laenge) || laenge > daten.size()) return std::nullopt;
    teile.emplace_back(daten.substr(0, laenge));
    daten.remove_prefix(laenge);
  }
  if (!daten.empty()) return std::nullopt;
  Zweitstart start;
  start.ordner = std::move(teile[0]);
  start.token = std::move(teile[1]);
  start.argumente.assign(std::make_move_iterator(teile.begin() + 2), std::make_move_iterator(teile.end()));
  return start;
}

struct Einzelinstanz_bau {
  static std::unique_ptr<Einzelinstanz> bauen(int sperre, int lauscher, std::filesystem::path socket) {
    return std::unique_ptr<Einzelinstanz>(new Einzelinstanz(sperre, lauscher, std::move(socket)));
  }
};

Einzelinstanz::Einzelinstanz(int sperre, int lauscher, std::filesystem::path socket)
    : sperre_(sperre), lauscher_(lauscher), socket_(std::move(socket)) {}

void Einzelinstanz::uebergaben_beenden() {
  if (socket_.empty()) return;
  std::error_code fehler;
  std::filesystem::remove(socket_, fehler);
  socket_.clear();
}

Einzelinstanz::~Einzelinstanz() {
  ::close(lauscher_);
  std::error_code fehler;
  if (!socket_.empty()) std::filesystem::remove(socket_, fehler);
  ::close(sperre_);  // releases the lock last, so a new first start finds no socket of ours
}

Uebergabeleser::Uebergabeleser(int fd, std::chrono::steady_clock::time_point frist) : fd_(fd), frist_(frist) {}

Uebergabeleser::~Uebergabeleser() { ::close(fd_); }

Lesestand Uebergabeleser::weiterlesen() {
  if (start_) return Lesestand::fertig;
  char puffer[4096];
  for (;;) {
    if (std::chrono::steady_clock::now() >= frist_) return Lesestand::abgebrochen;
    const ssize_t n = ::recv(fd_, puffer, sizeof puffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Lesestand::mehr;
    if (n < 0) return Lesestand::abgebrochen;
    if (n == 0) break;  // the peer has sent everything
    daten_.append(puffer, static_cast<std::size_t>(n));
    if (daten_.size() > GRENZE) return Lesestand::abgebrochen;
  }
  start_ = zweitstart_lesen(daten_);
  if (!start_) return Lesestand::abgebrochen;
  // One byte into an empty socket buffer does not block.
  const char antwort = 'k';
  (void)::send(fd_, &antwort, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  return Lesestand::fertig;
}

std::unique_ptr<Uebergabeleser> Einzelinstanz::verbindung_annehmen() {
  for (;;) {
    const int fd = ::accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return nullptr;
    ucred peer{};
    socklen_t laenge = sizeof peer;
    // Only a start of the same user is taken.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &laenge) == 0 && peer.uid == ::getuid())
      return std::make_unique<Uebergabeleser>(fd, std::chrono::steady_clock::now() + Uebergabeleser::FRIST);
    ::close(fd);
  }
}

std::optional<Zweitstart> Einzelinstanz::annehmen() {
  auto leser = verbindung_annehmen();
  if (!leser) return std::nullopt;
  for (;;) {
    const auto stand = leser->weiterlesen();
    if (stand == Lesestand::fertig) return leser->start();
    if (stand == Lesestand::abgebrochen) return std::nullopt;
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(leser->frist() -
                                                                            std::chrono::steady_clock::now());
    pollfd p{leser->fd(), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::max<long long>(rest.count(), 0) + 1));
  }
}

bool laufzeitordner_brauchbar(const char* laufzeit) {
  if (!laufzeit || *laufzeit != '/') return false;
  struct stat info {};
  // A folder of this user's that it may enter and write into.
  return ::stat(laufzeit, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         ::access(laufzeit, W_OK | X_OK) == 0;
}

PErgebnis<std::filesystem::path> instanzordner(const char* laufzeit, const std::filesystem::path& privat) {
  if (laufzeitordner_brauchbar(laufzeit)) return std::filesystem::path(laufzeit);
  if (::mkdir(privat.c_str(), 0700) != 0 && errno != EEXIST)
    return fehlschlag(Fehler{"Einzelinstanz: mkdir " + privat.string() + ": " + std::strerror(errno)});
  struct stat info {};
  if (::lstat(privat.c_str(), &info) != 0)
    return fehlschlag(Fehler{"Einzelinstanz: lstat " + privat.string() + ": " + std::strerror(errno)});
  // Another user's folder, a link or a folder others may write to is not ours.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 0077) != 0)
    return fehlschlag(Fehler{"Einzelinstanz: " + privat.string() + " gehört nicht diesem Benutzer"});
  return privat;
}

PErgebnis<std::filesystem::path> instanzordner() {
  return instanzordner(std::getenv("XDG_RUNTIME_DIR"), "/tmp/quorva-" + std::to_string(::getuid()));
}

PErgebnis<Anspruch> instanz_beanspruchen(const std::filesystem::path& ordner, std::string_view name,
                                         const Zweitstart& start) {
  const auto sperrdatei = ordner / (std::string(name) + ".lock");
  const auto socket = ordner / (std::string(name) + ".sock");
  sockaddr_un adresse;
  if (!adresse_bauen(socket, adresse)) return fehlschlag(Fehler{"socket: Pfad zu lang"});

  const int sperre = ::open(sperrdatei.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (sperre < 0) return fehlschlag(systemfehler("open"));
  // The running instance may still be binding its socket, or it may be ending and about to
  // release the lock: try for a few seconds, and become the first once the lock is free. An
  // instance that ends has taken its socket away first; for that one the wait is as long as its
  // end may take.
  const auto anfang = std::chrono::steady_clock::now();
  while (::flock(sperre, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      Fehler f = systemfehler("flock");
      ::close(sperre);
      return fehlschlag(std::move(f));
    }
    const auto uebergabe = uebergeben(socket, start);
    if (uebergabe == Uebergabe::angenommen) {
      ::close(sperre);
      return Anspruch{Uebergeben{}};
    }
    const auto grenze = uebergabe == Uebergabe::kein_lauscher ? ENDE_ABWARTEN : std::chrono::seconds(5);
    if (std::chrono::steady_clock::now() > anfang + grenze) {
      ::close(sperre);
      return fehlschlag(Fehler{"Übergabe an die laufende Instanz fehlgeschlagen"});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  ::unlink(socket.c_str());  // left by an instance that ended without cleaning up
  const int lauscher = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (lauscher < 0) {
    ::close(sperre);
    return fehlschlag(systemfehler("socket"));
  }
  const mode_t alt = ::umask(0077);
  const int gebunden = ::bind(lauscher, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
  ::umask(alt);
  if (gebunden != 0 || ::listen(lauscher, 16) != 0) {
    Fehler f = systemfehler(gebunden != 0 ? "bind" : "listen");
    ::close(lauscher);
    ::close(sperre);
    return fehlschlag(std::move(f));
  }
  return Anspruch{Einzelinstanz_bau::bauen(sperre, lauscher, socket)};
}

}  // namespace quorva::plattform
