#pragma once
// The print state: one record per process for the print commands. The printer cache and the
// sets lie behind the print lock; each printer has a lock of its own that a job holds from
// writing its file until its result is logged. A printer's lock is never taken while the print
// lock is held.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "druck/druckerliste.hpp"
#include "huelle/druckerschlangen.hpp"
#include "huelle/sperren.hpp"

namespace quorva::huelle {

// The printer list last read from the print helper, with the time it was read.
struct Druckerspeicher {
  druck::Druckereintraege liste;
  std::chrono::steady_clock::time_point zeit;
};

struct Druckdaten {
  std::optional<Druckerspeicher> druckerliste;
  // Times of the counted print requests per ERP window, in ms since Druck::basis.
  std::map<std::string, std::deque<std::uint64_t>> anfragen;
  // "<format or kind> <printer>" of configured printers already logged as missing.
  std::set<std::string> gemeldet;
  // Server URL patterns for which printing has been granted; never emptied.
  std::set<std::string> freigaben;
  // Decoded PDF bytes of each ERP window's jobs that wait for their printer; an entry goes when
  // it falls to 0.
  std::map<std::string, std::uint64_t> wartend;
};

// The print folder in the data folder.
inline constexpr std::string_view DRUCKORDNER = "druck";

// The print helper in the folder druck beside the program, only when its PDF library lies beside
// it; none otherwise.
std::optional<std::filesystem::path> druckhelfer_finden(const std::filesystem::path& programmordner);

class Druck {
 public:
  Druck(std::filesystem::path druckordner_, std::optional<std::filesystem::path> helfer_);
  Druck(const Druck&) = delete;
  Druck& operator=(const Druck&) = delete;

  const std::filesystem::path druckordner;
  const std::optional<std::filesystem::path> helfer;
  const std::chrono::steady_clock::time_point basis;

  Zugriff<Druckdaten> druck_sperren() { return {druck_m_, daten_, Sperre::druck}; }

  // The lock of one printer, created on first use and kept.
  std::shared_ptr<Druckersperre> drucker_sperre(const std::string& name);

  // Numbers the print jobs' temporary files: each job takes the value before its increment.
  std::atomic<std::uint64_t> auftragszaehler{0};

  // The jobs and test prints that wait for their printer, and the thread of each busy printer.
  Druckerschlangen schlangen;
  // Set when the shell begins to end: no helper run starts any more.
  std::atomic<bool> endet{false};
  // Set when the runs still in the helper are to stop: each is asked to cancel its job.
  std::atomic<bool> abbrechen{false};

 private:
  std::mutex druck_m_;
  Druckdaten daten_;
  std::mutex sperren_m_;  // held only to look up or create an entry
  std::map<std::string, std::shared_ptr<Druckersperre>> sperren_;
};

}  // namespace quorva::huelle
