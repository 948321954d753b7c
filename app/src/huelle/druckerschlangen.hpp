#pragma once
// The waiting jobs of each printer. A job that finds its printer busy waits as an entry of the
// printer's queue, not as a thread: each printer with work has one thread of its own, which runs
// its entries one after another in the order they came and ends when the queue is empty. So a
// long queue for one printer holds up neither another printer nor the blocking pool.
//
// A sender (an ERP window) whose entries must keep the order of its calls takes a place for each
// call as it comes (platz_nehmen); an entry given with its place joins its printer's queue only
// after the entries of the sender's earlier places, however long those take to be read and to
// have their printer chosen. A place given up without an entry holds up nothing after it.
//
// Once ended, the queues take nothing more and drop what waits without running it; each dropped
// entry is told why.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorva::huelle {

// Why an entry was dropped unrun.
inline constexpr std::string_view VERWORFEN_ENDE = "beenden";         // the queues have ended
inline constexpr std::string_view VERWORFEN_KEIN_THREAD = "kein_thread";  // no thread for its printer

struct Schlangeneintrag {
  std::function<void()> ausfuehren;
  // Told the reason when the entry is dropped unrun, outside the queues' lock; may be empty.
  std::function<void(std::string_view grund)> verworfen;
};

class Druckerschlangen {
  struct Zustand;

 public:
  // One call's place in its sender's order. Given up when it goes unused.
  class Platz {
   public:
    Platz() = default;
    Platz(Platz&& anderer) noexcept;
    Platz& operator=(Platz&& anderer) noexcept;
    Platz(const Platz&) = delete;
    Platz& operator=(const Platz&) = delete;
    ~Platz() { aufgeben(); }
    // Later places of the sender wait for this one no more.
    void aufgeben();

   private:
    friend class Druckerschlangen;
    std::shared_ptr<Zustand> z_;
    std::string absender_;
    std::uint64_t nummer_ = 0;
  };

  Druckerschlangen();
  Druckerschlangen(const Druckerschlangen&) = delete;
  Druckerschlangen& operator=(const Druckerschlangen&) = delete;

  // The next place of the sender's order; to be taken in the order the sender's calls came.
  Platz platz_nehmen(const std::string& absender);

  // Runs the entry on the printer's thread after every earlier entry of that printer. False,
  // and the entry released unrun at once (not told), once the queues have ended (or when no
  // thread could be started for an idle printer).
  bool einreihen(const std::string& drucker, std::function<void()> eintrag);

  // The entry joins the printer's queue in its place's turn: once every earlier place of its
  // sender has joined its queue or been given up. Dropped and told why, after the end or when no
  // thread can be started for its printer.
  void einreihen(Platz platz, const std::string& drucker, Schlangeneintrag eintrag);

  // Takes nothing more from now on; the entries that wait (for their printer or for their place's
  // turn) are dropped unrun and told VERWORFEN_ENDE, in the order they would have run. What runs,
  // runs on.
  void beenden();

  // Waits until no entry runs any more, at most until the time; true when none runs.
  bool leer_abwarten(std::chrono::steady_clock::time_point bis);

  // Entries of the printer that wait (not the one that runs), and printers whose thread runs.
  std::size_t wartend(const std::string& drucker) const;
  std::size_t laufend() const;
  // Entries that wait for their place's turn (an earlier place of their sender is open).
  std::size_t vorgemerkt() const;

 private:
  // A place of a sender's order: open until its entry comes or it is given up.
  struct Vormerkung {
    std::uint64_t nummer = 0;
    bool offen = true;
    std::string drucker;
    Schlangeneintrag eintrag;  // empty: given up
  };
  struct Verworfen {
    Schlangeneintrag eintrag;
    std::string_view grund;
  };
  struct Zustand {
    mutable std::mutex sperre;
    std::condition_variable leer;
    std::map<std::string, std::deque<Schlangeneintrag>> schlangen;  // an entry per busy printer
    std::map<std::string, std::deque<Vormerkung>> reihen;           // per sender with open places
    std::uint64_t naechste = 0;
    std::size_t laufend = 0;
    bool ende = false;
  };
  // Under the lock: appends the entry to its printer's queue, starting the printer's thread when
  // it was idle. False, and the entry left where it was, when no thread could be started.
  static bool anstellen(const std::shared_ptr<Zustand>& z, const std::string& drucker, Schlangeneintrag& eintrag);
  // Under the lock: anstellen, or the entry noted as dropped with its reason (the end, no thread).
  static void zulassen(const std::shared_ptr<Zustand>& z, const std::string& drucker, Schlangeneintrag eintrag,
                       std::vector<Verworfen>& verworfen);
  // Settles the sender's place (with an entry or, empty, given up) and lets every settled place at
  // the front of its order join its queue; what cannot join is dropped outside the lock.
  static void entscheiden(const std::shared_ptr<Zustand>& z, const std::string& absender, std::uint64_t nummer,
                          std::string drucker, Schlangeneintrag eintrag);
  static void verwerfen(std::vector<Verworfen>& verworfen);
  static void abarbeiten(std::shared_ptr<Zustand> z, std::string drucker);

  // Shared with the printers' threads, which may outlive this object by the end of their entry.
  std::shared_ptr<Zustand> z_;
};

}  // namespace quorva::huelle
