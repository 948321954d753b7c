#pragma once
// A page's raster as one zlib stream, deflated on worker threads while the caller renders the
// next band. The rows are cut into pieces; each piece is turned from 4-byte pixels into RGB or
// grey and deflated on its own (a raw deflate closed by a sync flush, the last one by the final
// block), and the pieces go to the sink in their order behind the zlib header, followed by the
// Adler-32 of all rows combined from the pieces' own. Any inflater reads that as one stream.
//
// All memory of the workers (their deflate state, rows and output) is allocated by the calling
// thread; the workers only fill it.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "drucker/spooler.hpp"

namespace quorva::druckhelfer {

// Takes the next bytes of the stream, in order.
using Packsenke = std::function<Ergebnis<void>(std::string_view)>;

// The rows of a band in the bytes of the image: red, green, blue per pixel, or one grey byte
// (0.30 red, 0.59 green, 0.11 blue, as PostScript turns RGB into grey).
void zeilen_wandeln(const std::uint8_t* band, std::size_t zeilenabstand, std::int32_t zeilen,
                    std::int32_t breite, bool farbig, std::uint8_t* aus);

// Whether every pixel of the rows is white (the unused fourth byte aside).
bool zeilen_weiss(const std::uint8_t* band, std::size_t zeilenabstand, std::int32_t zeilen,
                  std::int32_t breite);

// How many worker threads this machine gets: one core stays with the renderer.
unsigned packhelfer_anzahl();

class Bildpacker {
 public:
  // `helfer` threads (at least one); pieces of about `stueck_bytes` bytes of image rows.
  explicit Bildpacker(unsigned helfer, std::size_t stueck_bytes = 256 * 1024);
  ~Bildpacker();
  Bildpacker(const Bildpacker&) = delete;
  Bildpacker& operator=(const Bildpacker&) = delete;

  // Starts a stream of rows `breite` pixels wide and writes its header.
  Ergebnis<void> beginnen(std::int32_t breite, bool farbig, Packsenke senke);
  // Queues the band's first `anzahl` rows. The workers read the band's memory until
  // `gelesen_abwarten` says so; pieces that are done meanwhile go to the sink.
  Ergebnis<void> band(const Band& band, std::int32_t anzahl);
  // Waits until the workers have read every queued band but the last `offen` ones.
  void gelesen_abwarten(std::size_t offen);
  // The rest of the stream: the last pieces and the checksum.
  Ergebnis<void> ende();
  // Waits until no worker reads a band any more and drops the stream.
  void abbrechen();

 private:
  enum class Zustand : std::uint8_t { frei, wartend, in_arbeit, fertig };
  struct Stueck;
  struct Helfer;

  // Packs that many white image bytes as a piece of its own into `aus`.
  Ergebnis<void> weiss_packen(std::size_t roh, std::vector<unsigned char>& aus);
  Ergebnis<void> einreihen(const std::uint8_t* daten, std::size_t abstand, std::int32_t zeilen,
                           bool letztes);
  // Hands the finished pieces to the sink in order; with `warten` all of them.
  Ergebnis<void> ausgeben(bool warten);
  // Waits under the lock until the condition holds, packing queued pieces meanwhile.
  template <class Bedingung>
  void mithelfen(std::unique_lock<std::mutex>& l, Bedingung erfuellt);
  void arbeiten(Helfer& helfer);
  void packen(Helfer& helfer, Stueck& stueck) const;

  std::size_t stueck_bytes_;
  std::int32_t breite_ = 0;
  std::size_t kanaele_ = 3;
  std::int32_t zeilen_je_stueck_ = 1;
  std::size_t kapazitaet_ = 0;
  Packsenke senke_;
  unsigned long adler_ = 1;
  // A white row and a whole piece of white rows, packed: their length of image bytes, their
  // streams and the piece's checksum.
  std::size_t weisse_zeile_roh_ = 0;
  std::vector<unsigned char> weisse_zeile_;
  std::size_t weiss_roh_ = 0;
  std::vector<unsigned char> weiss_;
  unsigned long weiss_adler_ = 1;

  std::mutex m_;
  std::condition_variable arbeit_;
  std::condition_variable fertig_;
  bool schluss_ = false;
  std::vector<Stueck> ring_;
  std::uint64_t eingereiht_ = 0;  // pieces queued so far
  std::uint64_t verteilt_ = 0;    // pieces taken by a worker
  std::uint64_t ausgegeben_ = 0;  // pieces handed to the sink
  std::uint64_t baender_ = 0;     // bands queued so far
  std::vector<std::unique_ptr<Helfer>> helfer_;
  std::vector<std::thread> threads_;
};

}  // namespace quorva::druckhelfer
