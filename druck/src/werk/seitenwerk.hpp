#pragma once
// Pages made in worker processes, several at once. PDFium is not thread-safe, so each worker is
// a process of its own, forked from the one that loaded the document, with its own copy of it.
// The orders go to the workers in turn (order n to worker n % count); each worker makes the
// text of its orders one after the other and streams it back through a pipe of its own, and the
// caller reads the texts in the order of the orders. A worker that fails sends its error in
// place of the rest of its text; one that dies is found where its text breaks off.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "antwort/fehler.hpp"
#include "drucker/spooler.hpp"

namespace quorva::druckhelfer {

// One page to make: the document's page `index` (from 0) of that size in points, its raster
// placed and turned as the device takes it, in the device's form.
struct Seitenauftrag {
  std::int32_t index = 0;
  double breite_pt = 0;
  double hoehe_pt = 0;
  Seitenbild bild;
  bool gedreht = false;
  Rasterform form;
};

// Takes the next piece of a page's text, in the worker.
using Werksenke = std::function<Ergebnis<void>(std::string_view)>;
// Makes the whole text of one order, in the worker.
using Seitenmaler = std::function<Ergebnis<void>(const Seitenauftrag&, const Werksenke&)>;
// Called once in each worker after it is forked: the painter of its orders.
using Malerfabrik = std::function<Seitenmaler()>;

inline constexpr unsigned HOECHSTENS_WERKE = 4;

// How many workers a machine of that many cores gets: one a core, at least one, at most
// HOECHSTENS_WERKE.
unsigned werke_fuer(unsigned kerne);
// The same for the cores this process may run on.
unsigned werke_anzahl();

class Seitenwerk {
 public:
  // Forks `anzahl` workers (at least one). The calling process must have no other threads: a
  // worker starts threads of its own. A worker ends with its caller.
  static Ergebnis<std::unique_ptr<Seitenwerk>> starten(unsigned anzahl, const Malerfabrik& fabrik);
  // Ends the workers, whatever they are doing, and reaps them.
  ~Seitenwerk();
  Seitenwerk(const Seitenwerk&) = delete;
  Seitenwerk& operator=(const Seitenwerk&) = delete;

  unsigned anzahl() const { return static_cast<unsigned>(werke_.size()); }
  // Orders handed out so far.
  std::uint64_t aufgetragen() const { return aufgetragen_; }
  // Hands the next order to its worker. A worker holds few orders: the caller keeps a few a
  // worker ahead of what it has read (a full order socket would block it).
  Ergebnis<void> auftragen(const Seitenauftrag& auftrag);
  // The next piece of the text of the oldest order that is not read to its end; an empty text
  // at that end. The worker's error, or for a worker that died `kein_pdf` "Seite <n> nicht
  // lesbar" when PDFium worked on page n then (see wache/wache.hpp), else `intern`. While it
  // waits it asks `frist` every 100 ms and gives up with its error.
  Ergebnis<std::string> lesen(const std::function<Ergebnis<void>()>& frist);

 private:
  struct Werk {
    pid_t pid = -1;
    int auftraege = -1;  // write end of the worker's orders
    int texte = -1;      // read end of its texts
    bool tot = false;
  };
  Seitenwerk() = default;
  Ergebnis<void> genau_lesen(Werk& werk, char* ziel, std::size_t laenge);
  // The error of the worker whose text broke off; it is reaped first.
  Fehler verloren(std::size_t nummer);
  void beenden();

  std::vector<Werk> werke_;
  // The marks of the workers' pages (see wache/wache.hpp), in memory shared with them.
  std::atomic<std::int32_t>* marken_ = nullptr;
  std::size_t marken_bytes_ = 0;
  std::uint64_t aufgetragen_ = 0;
  std::uint64_t gelesen_ = 0;  // orders read to their end
  std::optional<Fehler> fehler_;
};

}  // namespace quorva::druckhelfer
