#pragma once
// A page's raster as one zlib stream in ASCII85 text, made on worker threads while the caller
// renders the next band. The rows are cut into pieces; each piece is turned from 4-byte pixels
// into RGB or grey and deflated on its own by the row packer (a block that ends on a byte
// boundary), padded with empty stored blocks to whole groups of four bytes and turned into
// ASCII85 text there, so that the texts of the pieces join to the text of the whole stream.
// They go to the sink in their order behind the zlib header, followed by the final block, the
// Adler-32 of all rows combined from the pieces' own, and the end marker. Any inflater reads
// that as one stream.
//
// All memory of the workers (their rows and output) is allocated by the calling thread; the
// workers only fill it.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "drucker/spooler.hpp"

namespace quorva::druckhelfer {

// Takes the next text of the stream, in order.
using Packsenke = std::function<Ergebnis<void>(std::string_view)>;

// The bytes of the image: red, green, blue per pixel (`farbe`); one grey byte of the pixel's
// brightness, for a grey printer (`grau`); one byte of a pixel whose red, green and blue are
// equal (`unbunt`), for a page without colour on a colour printer, which reads that byte as
// its red, green and blue.
enum class Bildform : std::uint8_t { farbe, grau, unbunt };

// The rows of a band in the bytes of the image: red, green, blue per pixel, or one grey byte
// (0.30 red, 0.59 green, 0.11 blue, as PostScript turns RGB into grey).
void zeilen_wandeln(const std::uint8_t* band, std::size_t zeilenabstand, std::int32_t zeilen,
                    std::int32_t breite, bool farbig, std::uint8_t* aus);

// The rows of a band as one byte a pixel when every pixel has equal red, green and blue (the
// unused fourth byte aside); false as soon as one has not, and what is written then is of no
// use.
bool zeilen_unbunt_wandeln(const std::uint8_t* band, std::size_t zeilenabstand,
                           std::int32_t zeilen, std::int32_t breite, std::uint8_t* aus);
// Whether every pixel of the rows has equal red, green and blue (the unused byte aside).
bool zeilen_unbunt(const std::uint8_t* band, std::size_t zeilenabstand, std::int32_t zeilen,
                   std::int32_t breite);

// How white rows are: not; in the colours of every pixel, the unused fourth byte aside; in
// every byte of their pixels. In this order, so that the least of the rows' is the whole's.
enum class Weisse : std::uint8_t { nicht, farben, ganz };

// How white the rows are, looked at 16 bytes at a time; bytes beyond a row's pixels are not
// looked at.
Weisse zeilen_weisse(const std::uint8_t* band, std::size_t zeilenabstand, std::int32_t zeilen,
                     std::int32_t breite);
// Whether every pixel of the rows is white (the unused fourth byte aside).
inline bool zeilen_weiss(const std::uint8_t* band, std::size_t zeilenabstand,
                         std::int32_t zeilen, std::int32_t breite) {
  return zeilen_weisse(band, zeilenabstand, zeilen, breite) != Weisse::nicht;
}

// How many worker threads this machine gets: one core stays with the renderer.
unsigned packhelfer_anzahl();

class Bildpacker {
 public:
  // `helfer` threads (at least one); pieces of about `stueck_bytes` bytes of image rows.
  explicit Bildpacker(unsigned helfer, std::size_t stueck_bytes = 1024 * 1024);
  ~Bildpacker();
  Bildpacker(const Bildpacker&) = delete;
  Bildpacker& operator=(const Bildpacker&) = delete;

  // Starts a stream of rows `breite` pixels wide and writes its header.
  Ergebnis<void> beginnen(std::int32_t breite, Bildform form, Packsenke senke);
  Ergebnis<void> beginnen(std::int32_t breite, bool farbig, Packsenke senke) {
    return beginnen(breite, farbig ? Bildform::farbe : Bildform::grau, std::move(senke));
  }
  // In the form `unbunt`: whether a piece packed so far had a pixel with colour. The stream is
  // of no use then; the pieces that follow are looked at, no more packed.
  bool bunt_gesehen() const { return bunt_.load(std::memory_order_acquire); }
  // Which bands of the stream so far were white in all their colours, by their number; kept
  // until the next stream begins, so that a page drawn again may skip them.
  std::vector<bool> weisse_baender();
  // Whether the band of that number had every byte of its pixels white; known once the band
  // is read (see `gelesen_abwarten`), false before.
  bool ganz_weiss(std::uint64_t nummer);
  // Queues the band's first `anzahl` rows. The workers read the band's memory until
  // `gelesen_abwarten` says so; pieces that are done meanwhile go to the sink. With `weiss`
  // the rows are known to be white and are not looked at again.
  Ergebnis<void> band(const Band& band, std::int32_t anzahl, bool weiss = false);
  // Waits until the workers have read every queued band but the last `offen` ones.
  void gelesen_abwarten(std::size_t offen);
  // The rest of the stream: the last pieces, the final block, the checksum and the end marker.
  Ergebnis<void> ende();
  // Waits until no worker works on the stream any more and drops it.
  void abbrechen();

 private:
  // A piece is read once its rows are taken from the band; its text is made after that.
  enum class Zustand : std::uint8_t { frei, wartend, in_arbeit, gelesen, fertig };
  struct Stueck;
  struct Helfer;

  Ergebnis<void> einreihen(const std::uint8_t* daten, std::size_t abstand, std::int32_t zeilen,
                           bool weiss);
  // Hands the finished pieces to the sink in order; with `warten` all of them.
  Ergebnis<void> ausgeben(bool warten);
  // Waits under the lock until the condition holds, packing queued pieces meanwhile.
  template <class Bedingung>
  void mithelfen(std::unique_lock<std::mutex>& l, Bedingung erfuellt);
  void arbeiten(Helfer& helfer);
  void packen(Helfer& helfer, Stueck& stueck);
  void gelesen_melden(Stueck& stueck);
  // Under the lock: the piece is done.
  void fertig_melden(Stueck& stueck);
  // Under the lock: how white the piece's band is, with the piece looked at.
  void weisse_merken(const Stueck& stueck);

  std::size_t stueck_bytes_;
  std::int32_t breite_ = 0;
  Bildform form_ = Bildform::farbe;
  std::size_t kanaele_ = 3;
  std::atomic<bool> bunt_ = false;
  std::int32_t zeilen_je_stueck_ = 1;
  std::size_t textkapazitaet_ = 0;  // characters of a piece's text, at most
  Packsenke senke_;
  unsigned long adler_ = 1;
  // A whole piece of white rows, packed: its length of image bytes and channels, its text and
  // checksum.
  std::size_t weiss_roh_ = 0;
  std::size_t weiss_kanaele_ = 0;
  std::string weiss_text_;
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
  // Set as each piece is read, so that it holds for every band read.
  std::vector<Weisse> weisse_je_band_;
  std::vector<std::unique_ptr<Helfer>> helfer_;
  std::vector<std::thread> threads_;
};

}  // namespace quorva::druckhelfer
