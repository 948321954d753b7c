#pragma once
// What the work of a run is doing, kept in memory that the process waiting for the work still
// reads after the work's own process has died. PDFium ends the process when an allocation is
// refused (see pdfium/pdfium.cpp); from here the waiting process learns which page could not be
// read and which spool job was left open.
//
// The memory is shared with every process forked after the first call of either function, so
// call one of them before forking.

#include <atomic>
#include <cstdint>

namespace quorva::druckhelfer {

// The page number, from 1, while PDFium loads or renders that page; 0 at all other times.
std::atomic<std::int32_t>& arbeitsseite();

// From here on this process marks its pages in `marke` instead, memory that it shares with
// whoever waits for it; for a worker process of its own, called before it starts threads.
void arbeitsseite_umleiten(std::atomic<std::int32_t>& marke);

// The spooler's number of the job that was started and is neither ended nor cancelled; 0 when
// there is none.
std::atomic<std::int32_t>& offener_auftrag();

// Marks a page for as long as it lives and restores the mark before it.
class Seitenmarke {
 public:
  explicit Seitenmarke(std::int32_t seite) : vorher_(arbeitsseite().exchange(seite)) {}
  ~Seitenmarke() { arbeitsseite().store(vorher_); }
  Seitenmarke(const Seitenmarke&) = delete;
  Seitenmarke& operator=(const Seitenmarke&) = delete;

 private:
  std::int32_t vorher_;
};

}  // namespace quorva::druckhelfer
