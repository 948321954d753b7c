#pragma once
// The single-instance guard: a lock file and a Unix socket in the user's runtime folder. The
// first start holds the lock and listens; a later start hands its arguments, working folder
// and activation token over and ends.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plattform/plattform.hpp"

namespace quorva::plattform {

struct Zweitstart {
  std::vector<std::string> argumente;
  std::string ordner;
  std::string token;
  bool operator==(const Zweitstart&) const = default;
};

// The wire form of a hand-over and its strict reader (pure).
std::string zweitstart_kodieren(const Zweitstart& start);
std::optional<Zweitstart> zweitstart_lesen(std::string_view daten);

// How a hand-over read stands after a step.
enum class Lesestand { mehr, fertig, abgebrochen };

// Reads one connection's hand-over without blocking: each step takes what has arrived. The
// connection has one overall deadline from its acceptance on, however slowly its peer sends.
class Uebergabeleser {
 public:
  // How long a connection may take for its whole hand-over.
  static constexpr std::chrono::milliseconds FRIST{2000};

  Uebergabeleser(int fd, std::chrono::steady_clock::time_point frist);
  ~Uebergabeleser();
  Uebergabeleser(const Uebergabeleser&) = delete;
  Uebergabeleser& operator=(const Uebergabeleser&) = delete;

  int fd() const { return fd_; }
  std::chrono::steady_clock::time_point frist() const { return frist_; }
  // Reads what is there. `fertig`: the hand-over is complete and valid and was acknowledged
  // (start() holds it); `abgebrochen`: malformed, too large, closed early or past the deadline.
  Lesestand weiterlesen();
  const std::optional<Zweitstart>& start() const { return start_; }

 private:
  int fd_;
  std::chrono::steady_clock::time_point frist_;
  std::string daten_;
  std::optional<Zweitstart> start_;
};

// How long a second start waits for an instance that has begun to end (its socket is gone)
// before it gives up; far beyond the quit's own limit.
inline constexpr std::chrono::seconds ENDE_ABWARTEN{30};

class Einzelinstanz {
 public:
  ~Einzelinstanz();
  Einzelinstanz(const Einzelinstanz&) = delete;
  Einzelinstanz& operator=(const Einzelinstanz&) = delete;

  // The listening socket (non-blocking), for the event loop to watch.
  int lauscher() const { return lauscher_; }

  // Accepts one waiting connection of this user for reading without blocking; none when
  // nothing waits (a peer of another user is closed at once).
  std::unique_ptr<Uebergabeleser> verbindung_annehmen();

  // Takes one waiting hand-over, waiting for it at most the reader's deadline; none when
  // nothing valid waits (a peer of another user, a malformed message or a closed connection
  // are dropped). Blocks: not for the main loop, which reads through verbindung_annehmen().
  std::optional<Zweitstart> annehmen();

  // The instance is ending: its socket goes, so that a later start takes no hand-over to it
  // but waits for the lock, which stays held until this process has ended, and then starts.
  void uebergaben_beenden();

 private:
  friend struct Einzelinstanz_bau;
  Einzelinstanz(int sperre, int lauscher, std::filesystem::path socket);
  int sperre_;
  int lauscher_;
  std::filesystem::path socket_;
};

// The start was handed to the running instance.
struct Uebergeben {};

using Anspruch = std::variant<std::unique_ptr<Einzelinstanz>, Uebergeben>;

// The folder of the guard's files: the runtime folder `laufzeit` when it is an absolute path to
// a folder of this user's that it may write into, else the guard's own folder `privat`
// (created 0700, and refused when it is another user's, a link or open to others).
bool laufzeitordner_brauchbar(const char* laufzeit);
PErgebnis<std::filesystem::path> instanzordner(const char* laufzeit, const std::filesystem::path& privat);
// The same for $XDG_RUNTIME_DIR and /tmp/quorva-<uid>.
PErgebnis<std::filesystem::path> instanzordner();

// Becomes the first instance, or hands `start` to the one that runs.
PErgebnis<Anspruch> instanz_beanspruchen(const std::filesystem::path& ordner, std::string_view name,
                                         const Zweitstart& start);

}  // namespace quorva::plattform
