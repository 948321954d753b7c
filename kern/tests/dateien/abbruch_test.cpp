// Writers killed with SIGKILL in the middle of their log appends. The kernel may end a write
// early when the process dies, so the last line of the log can be cut off; the next append
// must still start a line of its own. Each round forks one writer that appends numbered lines
// until it is killed at a random moment, then the whole log is checked: every line is either
// whole or the cut last line of its round, the numbers of a round run on without a gap, and
// no line runs into the next. The log grows past its size limit many times over, so the cut
// to its newer half is checked on the way.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include <gtest/gtest.h>

#include "dateien/dateien.hpp"

namespace quorva::dateien {
namespace {

namespace fs = std::filesystem;

// A line: "R<round> N<number> L<payload length> " and the payload, a slice of muster().
constexpr std::string_view KOPFFORM = "R#### N##### L##### ";
constexpr std::size_t HOECHSTE_LAST = 12000;

const std::string& muster() {
  static const std::string m = [] {
    std::mt19937 z(4711);
    std::string s(4096 + HOECHSTE_LAST, ' ');
    for (auto& c : s) c = static_cast<char>('a' + z() % 26);
    return s;
  }();
  return m;
}

std::size_t musterversatz(unsigned runde, unsigned nummer) {
  return (runde * 7919u + nummer * 104729u) % 4096u;
}

void zahl_schreiben(char* ziel, unsigned wert, int stellen) {
  for (int i = stellen - 1; i >= 0; --i, wert /= 10) ziel[i] = static_cast<char>('0' + wert % 10);
}

std::string zeile(unsigned runde, unsigned nummer, std::size_t last) {
  std::string z(KOPFFORM);
  zahl_schreiben(z.data() + 1, runde, 4);
  zahl_schreiben(z.data() + 7, nummer, 5);
  zahl_schreiben(z.data() + 14, static_cast<unsigned>(last), 5);
  z.append(muster(), musterversatz(runde, nummer), last);
  return z;
}

// Mostly lines that span one or more page boundaries of the file, where the kernel can end a
// killed writer's write; some short ones.
std::size_t lastlaenge(std::mt19937& z) {
  return z() % 4 == 0 ? 1 + z() % 200 : 2000 + z() % (HOECHSTE_LAST - 2000);
}

// The writer reports each append through `takt` before it begins it, so that the kill can be
// placed among its appends whatever the machine's speed.
[[noreturn]] void schreiben_bis_zum_ende(const fs::path& log, unsigned runde, int takt) {
  std::mt19937 z(runde);
  for (unsigned nummer = 0;; ++nummer) {
    (void)!::write(takt, "a", 1);
    (void)protokoll_anhaengen(log, zeile(runde, nummer, lastlaenge(z)));
  }
}

struct Gelesen {
  bool kopf_ganz = false;
  unsigned runde = 0, nummer = 0;
  bool ganz = false;  // whole line; else the front part of one
};

// Reads one line (without its line feed) as a whole line or as the front part of one.
// Anything else (a merged or damaged line) is an error text.
std::variant<Gelesen, std::string> lesen(std::string_view z) {
  Gelesen g;
  if (z.empty()) return std::string("leere Zeile");
  const std::size_t kopf = std::min(z.size(), KOPFFORM.size());
  for (std::size_t i = 0; i < kopf; ++i) {
    const bool ziffer = KOPFFORM[i] == '#';
    if (ziffer ? (z[i] < '0' || z[i] > '9') : z[i] != KOPFFORM[i]) return std::string("Kopf beschaedigt");
  }
  if (z.size() < KOPFFORM.size()) return g;
  unsigned last = 0;
  std::from_chars(z.data() + 1, z.data() + 5, g.runde);
  std::from_chars(z.data() + 7, z.data() + 12, g.nummer);
  std::from_chars(z.data() + 14, z.data() + 19, last);
  g.kopf_ganz = true;
  const std::string_view inhalt = z.substr(KOPFFORM.size());
  if (last > HOECHSTE_LAST || inhalt.size() > last) return std::string("zu lang");
  if (std::memcmp(inhalt.data(), muster().data() + musterversatz(g.runde, g.nummer), inhalt.size()) != 0) {
    return std::string("Inhalt fremd");
  }
  g.ganz = inhalt.size() == last;
  return g;
}

// The first fault of the log from the line that starts at `ab` on, or empty when it is sound.
// The last line may lack its line feed, whole or not: the kill can fall anywhere in a write.
std::string pruefen(std::string_view log, std::size_t ab) {
  bool erste = true;
  Gelesen vorige;
  std::size_t pos = ab;
  while (pos < log.size()) {
    const std::size_t lf = log.find('\n', pos);
    const bool schluss = lf == std::string_view::npos;
    const std::string_view z = log.substr(pos, (schluss ? log.size() : lf) - pos);
    auto fehler = [&](const std::string& was) {
      return "Zeile ab Byte " + std::to_string(pos) + " (" + std::to_string(z.size()) +
             " Byte, beginnt \"" + std::string(z.substr(0, KOPFFORM.size())) + "\"): " + was;
    };
    auto gelesen = lesen(z);
    if (auto* text = std::get_if<std::string>(&gelesen)) return fehler(*text);
    const Gelesen g = std::get<Gelesen>(gelesen);
    if (!erste) {
      // A cut line ends its round: its writer was killed.
      if (!vorige.ganz && g.kopf_ganz && vorige.kopf_ganz && g.runde == vorige.runde) {
        return fehler("Runde geht nach abgeschnittener Zeile weiter");
      }
      if (g.kopf_ganz && vorige.kopf_ganz) {
        if (g.runde < vorige.runde) return fehler("Runde rueckwaerts");
        if (g.runde == vorige.runde && g.nummer != vorige.nummer + 1) return fehler("Zeile fehlt");
      }
      if (g.kopf_ganz && (!vorige.kopf_ganz || g.runde != vorige.runde) && g.nummer != 0) {
        return fehler("Runde beginnt nicht mit ihrer ersten Zeile");
      }
    }
    erste = false;
    vorige = g;
    pos = schluss ? log.size() : lf + 1;
  }
  return {};
}

// Start of the line that holds byte `ende - 1`.
std::size_t zeilenanfang(std::string_view text, std::size_t ende) {
  if (ende <= 1) return 0;
  const std::size_t lf = text.rfind('\n', ende - 2);
  return lf == std::string_view::npos ? 0 : lf + 1;
}

// The log as last read. Between two rounds it only grows, unless the writer cut it, which
// replaces the file; only then is it read whole again.
class Leser {
 public:
  explicit Leser(fs::path pfad) : pfad_(std::move(pfad)) { inhalt_.reserve(2 * 1024 * 1024); }

  const std::string& inhalt() const { return inhalt_; }

  // Reads what is new and returns where the check must start: two lines before the new part,
  // so that the line read last time, which may have been left open, is checked with the lines
  // on both sides of it.
  std::size_t nachlesen() {
    const int fd = ::open(pfad_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (fd >= 0) ::close(fd);
      inhalt_.clear();
      return 0;
    }
    std::size_t ab = 0;
    if (st.st_ino == datei_ && static_cast<std::size_t>(st.st_size) >= inhalt_.size()) {
      ab = zeilenanfang(inhalt_, zeilenanfang(inhalt_, inhalt_.size()));
    } else {
      inhalt_.clear();
    }
    datei_ = st.st_ino;
    char puffer[65536];
    for (ssize_t n; (n = ::pread(fd, puffer, sizeof puffer, static_cast<off_t>(inhalt_.size()))) > 0;) {
      inhalt_.append(puffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ab;
  }

 private:
  fs::path pfad_;
  std::string inhalt_;
  ino_t datei_ = 0;
};

// A writer that grows the log past its limit cuts it and flushes the cut form to disk, which
// on a busy disk takes longer than many rounds together. In memory (tmpfs) the flush costs
// nothing, so the log lies there when the machine has it.
fs::path testordner_wurzel() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

TEST(AnhaengenAbgebrochen, KilledWritersLeaveWholeLinesAndNeverMergeTwo) {
  struct Ordner {
    fs::path pfad = testordner_wurzel() / ("abbruch-" + std::to_string(::getpid()));
    Ordner() {
      fs::remove_all(pfad);
      fs::create_directories(pfad);
    }
    ~Ordner() { fs::remove_all(pfad); }
  } ordner;
  const fs::path log = ordner.pfad / "protokoll.log";

  // 1000 rounds, ended early only on a machine so busy that they would take minutes.
  constexpr unsigned RUNDEN = 1000;
  const auto schluss = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::mt19937 zufall(20261216);
  Leser leser(log);
  std::size_t offen = 0;
  std::uintmax_t groesste = 0;
  unsigned runde = 0;
  for (; runde < RUNDEN && std::chrono::steady_clock::now() < schluss; ++runde) {
    int takt[2];
    ASSERT_EQ(::pipe2(takt, O_CLOEXEC), 0);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) schreiben_bis_zum_ende(log, runde, takt[1]);
    ::close(takt[1]);
    // The kill falls into or after the writer's first to fourth append.
    const unsigned abwarten = 1 + zufall() % 4;
    bool gestartet = true;
    for (unsigned gesehen = 0; gestartet && gesehen < abwarten;) {
      char puffer[8];
      pollfd warten{takt[0], POLLIN, 0};
      gestartet = ::poll(&warten, 1, 10000) == 1;
      const std::size_t noch = std::min<std::size_t>(sizeof puffer, abwarten - gesehen);
      const ssize_t n = gestartet ? ::read(takt[0], puffer, noch) : 0;
      gestartet = n > 0;
      gesehen += static_cast<unsigned>(std::max<ssize_t>(n, 0));
    }
    const auto bis = std::chrono::steady_clock::now() + std::chrono::microseconds(zufall() % 150);
    while (std::chrono::steady_clock::now() < bis) {
    }
    ::kill(kind, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(kind, &status, 0), kind);
    ::close(takt[0]);  // only now: the writer must die of the kill, not of a closed pipe
    ASSERT_TRUE(gestartet) << "Runde " << runde;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "Runde " << runde;

    const std::size_t ab = leser.nachlesen();
    const std::string& inhalt = leser.inhalt();
    groesste = std::max<std::uintmax_t>(groesste, inhalt.size());
    ASSERT_EQ(pruefen(inhalt, ab), "") << "nach Runde " << runde;
    // The kill cut this round's last write: the next round appends to an open line.
    if (!inhalt.empty() && inhalt.back() != '\n') ++offen;
  }
  RecordProperty("runden", static_cast<int>(runde));
  RecordProperty("offen_hinterlassen", static_cast<int>(offen));
  std::cout << runde << " Runden, " << offen << " mit offener letzter Zeile, hoechstens " << groesste
            << " Byte\n";
  EXPECT_GE(runde, RUNDEN / 10);
  // The log went past its limit and was cut along the way.
  EXPECT_GT(groesste, PROTOKOLL_GRENZE);
  EXPECT_LE(groesste, PROTOKOLL_GRENZE + KOPFFORM.size() + HOECHSTE_LAST + 2);
}

}  // namespace
}  // namespace quorva::dateien
