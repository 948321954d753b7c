#include "werk/seitenwerk.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <type_traits>

#include "pdfium/pdfium.hpp"
#include "wache/wache.hpp"

namespace quorva::druckhelfer {

static_assert(std::is_trivially_copyable_v<Seitenauftrag>,
              "orders go to the workers as their bytes");

namespace {

// A worker's message: kind and length of what follows (4 bytes each), then that many bytes.
// A text is a piece of the order's text; the end closes the order; an error is the kind of the
// error (4 bytes) and its text, and the worker's last message.
enum class Kennung : std::uint32_t { text = 0, ende = 1, fehler = 2 };
struct Kopf {
  Kennung kennung;
  std::uint32_t laenge;
};

// More than a message may hold: a worker that sends it is broken.
constexpr std::uint32_t NACHRICHT_HOECHSTENS = std::uint32_t{256} << 20;
// A worker's text pipe holds this much, where the system allows it: a worker goes on with its
// next page while the caller still reads the pages before.
constexpr int ROHR_BYTES = 1 << 20;
constexpr int FRIST_TAKT_MS = 100;

bool alles_schreiben(int fd, const iovec* teile, int anzahl) {
  std::vector<iovec> rest(teile, teile + anzahl);
  std::size_t i = 0;
  while (i < rest.size()) {
    const ssize_t n = ::writev(fd, rest.data() + i, static_cast<int>(rest.size() - i));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto geschrieben = static_cast<std::size_t>(n);
    while (i < rest.size() && geschrieben >= rest[i].iov_len) {
      geschrieben -= rest[i].iov_len;
      ++i;
    }
    if (i < rest.size()) {
      rest[i].iov_base = static_cast<char*>(rest[i].iov_base) + geschrieben;
      rest[i].iov_len -= geschrieben;
    }
  }
  return true;
}

bool nachricht(int fd, Kennung kennung, std::string_view a, std::string_view b = {}) {
  const Kopf kopf{kennung, static_cast<std::uint32_t>(a.size() + b.size())};
  iovec teile[3] = {{const_cast<Kopf*>(&kopf), sizeof kopf},
                    {const_cast<char*>(a.data()), a.size()},
                    {const_cast<char*>(b.data()), b.size()}};
  return alles_schreiben(fd, teile, 3);
}

// Reads the whole order; false at the end of the orders or on an error.
bool auftrag_lesen(int fd, Seitenauftrag& auftrag) {
  auto* ziel = reinterpret_cast<char*>(&auftrag);
  std::size_t gelesen = 0;
  while (gelesen < sizeof auftrag) {
    const ssize_t n = ::read(fd, ziel + gelesen, sizeof auftrag - gelesen);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    gelesen += static_cast<std::size_t>(n);
  }
  return true;
}

// The worker: makes the text of each order until the orders end; never returns. It leaves
// through _exit, so that nothing of the forked copy of the caller runs twice.
[[noreturn]] void werk(int auftraege, int texte, std::atomic<std::int32_t>& marke, pid_t eltern,
                       const Malerfabrik& fabrik) {
  ::prctl(PR_SET_NAME, "druckwerk");
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != eltern) ::_exit(1);
  // A caller that stops reading ends the worker with the next write.
  ::signal(SIGPIPE, SIG_DFL);
  arbeitsseite_umleiten(marke);
  try {
    const Seitenmaler maler = fabrik();
    const Werksenke senke = [texte](std::string_view text) -> Ergebnis<void> {
      if (text.empty() || nachricht(texte, Kennung::text, text)) return {};
      ::_exit(1);
    };
    Seitenauftrag auftrag;
    while (auftrag_lesen(auftraege, auftrag)) {
      const auto r = maler(auftrag, senke);
      if (!r) {
        const auto art = static_cast<std::uint32_t>(r.fehler().art);
        nachricht(texte, Kennung::fehler,
                  std::string_view(reinterpret_cast<const char*>(&art), sizeof art),
                  r.fehler().text);
        ::_exit(0);
      }
      if (!nachricht(texte, Kennung::ende, {})) ::_exit(1);
    }
  } catch (...) {
    // A fault of the painter: the caller finds the text broken off.
    ::_exit(1);
  }
  ::_exit(0);
}

void schliessen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

unsigned werke_fuer(unsigned kerne) { return std::clamp(kerne, 1U, HOECHSTENS_WERKE); }

unsigned werke_anzahl() {
  cpu_set_t satz;
  CPU_ZERO(&satz);
  if (::sched_getaffinity(0, sizeof satz, &satz) == 0) {
    return werke_fuer(static_cast<unsigned>(CPU_COUNT(&satz)));
  }
  return werke_fuer(std::thread::hardware_concurrency());
}

Ergebnis<std::unique_ptr<Seitenwerk>> Seitenwerk::starten(unsigned anzahl,
                                                          const Malerfabrik& fabrik) {
  const unsigned n = std::max(anzahl, 1U);
  std::unique_ptr<Seitenwerk> w(new Seitenwerk);
  auto fehlgeschlagen = [](const char* aufruf) {
    return fehlschlag(fehler_aus_text(
        Fehlerart::intern, std::string(aufruf) + " fehlgeschlagen: " + std::strerror(errno)));
  };
  w->marken_bytes_ = sizeof(std::atomic<std::int32_t>) * n;
  void* speicher = ::mmap(nullptr, w->marken_bytes_, PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (speicher == MAP_FAILED) return fehlgeschlagen("mmap");
  w->marken_ = static_cast<std::atomic<std::int32_t>*>(speicher);
  for (unsigned i = 0; i < n; ++i) new (&w->marken_[i]) std::atomic<std::int32_t>(0);

  // Every pipe first: a worker closes all ends but its own two.
  struct Rohre {
    int auftraege[2] = {-1, -1};
    int texte[2] = {-1, -1};
  };
  std::vector<Rohre> rohre(n);
  auto alle_schliessen = [&rohre] {
    for (Rohre& r : rohre) {
      for (int* fd : {&r.auftraege[0], &r.auftraege[1], &r.texte[0], &r.texte[1]}) schliessen(*fd);
    }
  };
  for (Rohre& r : rohre) {
    // The orders go over a socket: a send to a worker that is gone fails instead of raising
    // SIGPIPE in the caller.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, r.auftraege) != 0 ||
        ::pipe2(r.texte, O_CLOEXEC) != 0) {
      alle_schliessen();
      return fehlgeschlagen("socketpair, pipe2");
    }
    // A smaller pipe only lets the worker run less far ahead.
    ::fcntl(r.texte[1], F_SETPIPE_SZ, ROHR_BYTES);
  }
  const pid_t eltern = ::getpid();
  for (unsigned i = 0; i < n; ++i) {
    const pid_t pid = ::fork();
    if (pid < 0) {
      alle_schliessen();
      return fehlgeschlagen("fork");
    }
    if (pid == 0) {
      for (unsigned j = 0; j < n; ++j) {
        if (j != i) {
          for (int* fd : {&rohre[j].auftraege[0], &rohre[j].texte[1]}) schliessen(*fd);
        }
        for (int* fd : {&rohre[j].auftraege[1], &rohre[j].texte[0]}) schliessen(*fd);
      }
      for (Werk& frueher : w->werke_) {
        schliessen(frueher.auftraege);
        schliessen(frueher.texte);
      }
      werk(rohre[i].auftraege[0], rohre[i].texte[1], w->marken_[i], eltern, fabrik);
    }
    Werk werk;
    werk.pid = pid;
    werk.auftraege = rohre[i].auftraege[1];
    werk.texte = rohre[i].texte[0];
    rohre[i].auftraege[1] = -1;
    rohre[i].texte[0] = -1;
    schliessen(rohre[i].auftraege[0]);
    schliessen(rohre[i].texte[1]);
    w->werke_.push_back(werk);
  }
  return w;
}

Seitenwerk::~Seitenwerk() {
  beenden();
  if (marken_ != nullptr) ::munmap(marken_, marken_bytes_);
}

void Seitenwerk::beenden() {
  for (Werk& w : werke_) {
    schliessen(w.auftraege);
    schliessen(w.texte);
    if (w.pid > 0) ::kill(w.pid, SIGKILL);
  }
  for (Werk& w : werke_) {
    if (w.pid <= 0 || w.tot) continue;
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    w.tot = true;
  }
}

Ergebnis<void> Seitenwerk::auftragen(const Seitenauftrag& auftrag) {
  if (fehler_) return fehlschlag(*fehler_);
  Werk& w = werke_[aufgetragen_ % werke_.size()];
  const auto* bytes = reinterpret_cast<const char*>(&auftrag);
  std::size_t gesendet = 0;
  while (gesendet < sizeof auftrag) {
    const ssize_t n = ::send(w.auftraege, bytes + gesendet, sizeof auftrag - gesendet, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A worker that is gone fails its order where its text is read.
    if (n <= 0) break;
    gesendet += static_cast<std::size_t>(n);
  }
  ++aufgetragen_;
  return {};
}

Fehler Seitenwerk::verloren(std::size_t nummer) {
  Werk& w = werke_[nummer];
  if (!w.tot) {
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    w.tot = true;
  }
  if (const std::int32_t seite = marken_[nummer].load(); seite > 0) return seite_nicht_lesbar(seite);
  return fehler_aus_text(Fehlerart::intern, INTERN_TEXT);
}

Ergebnis<void> Seitenwerk::genau_lesen(Werk& w, char* ziel, std::size_t laenge) {
  std::size_t gelesen = 0;
  while (gelesen < laenge) {
    const ssize_t n = ::read(w.texte, ziel + gelesen, laenge - gelesen);
    if (n > 0) {
      gelesen += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return fehlschlag(verloren(static_cast<std::size_t>(&w - werke_.data())));
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return fehlschlag(verloren(static_cast<std::size_t>(&w - werke_.data())));
  }
  return {};
}

Ergebnis<std::string> Seitenwerk::lesen(const std::function<Ergebnis<void>()>& frist) {
  if (fehler_) return fehlschlag(*fehler_);
  if (gelesen_ >= aufgetragen_) {
    fehler_ = fehler_aus_text(Fehlerart::intern, INTERN_TEXT);
    return fehlschlag(*fehler_);
  }
  Werk& w = werke_[gelesen_ % werke_.size()];
  // Waits for the worker's next message, the deadline asked meanwhile.
  for (;;) {
    pollfd p{w.texte, POLLIN, 0};
    const int n = ::poll(&p, 1, FRIST_TAKT_MS);
    if (n > 0) break;
    if (n < 0 && errno != EINTR) break;
    if (auto f = frist(); !f) {
      fehler_ = f.fehler();
      return fehlschlag(*fehler_);
    }
  }
  Kopf kopf{};
  auto r = genau_lesen(w, reinterpret_cast<char*>(&kopf), sizeof kopf);
  if (r && kopf.laenge > NACHRICHT_HOECHSTENS) {
    r = fehlschlag(fehler_aus_text(Fehlerart::intern, INTERN_TEXT));
  }
  std::string text;
  if (r) {
    text.resize(kopf.laenge);
    r = genau_lesen(w, text.data(), text.size());
  }
  if (!r) {
    fehler_ = r.fehler();
    return fehlschlag(*fehler_);
  }
  switch (kopf.kennung) {
    case Kennung::text:
      // An empty piece is never sent: it would read as the end.
      if (text.empty()) break;
      return text;
    case Kennung::ende:
      ++gelesen_;
      return std::string();
    case Kennung::fehler:
      if (text.size() >= sizeof(std::uint32_t)) {
        std::uint32_t art = 0;
        std::memcpy(&art, text.data(), sizeof art);
        if (art < FEHLERARTEN.size()) {
          fehler_ = fehler_aus_text(FEHLERARTEN[art], std::string_view(text).substr(sizeof art));
          return fehlschlag(*fehler_);
        }
      }
      break;
  }
  fehler_ = fehler_aus_text(Fehlerart::intern, INTERN_TEXT);
  return fehlschlag(*fehler_);
}

}  // namespace quorva::druckhelfer
