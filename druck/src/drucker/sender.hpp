#pragma once
// The writing of a print job's text to the spooler on a thread of its own, so that the drawing
// thread does not wait for the spooler to take each piece: it goes on drawing the next page
// while the text before goes out. The texts are written in the order they are handed over;
// the queue holds a bounded amount of text (one text always, however long), and a caller that
// would exceed it waits.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "antwort/fehler.hpp"

namespace quorva::druckhelfer {

// Writes one text to the spooler; called on the sender's thread only.
using Schreiber = std::function<Ergebnis<void>(std::string_view)>;

class Sender {
 public:
  // At most `hoechstens` bytes of text queued, but one text of any length.
  explicit Sender(Schreiber schreiber, std::size_t hoechstens = std::size_t{16} << 20);
  // Drops what is still queued and waits for a write in progress.
  ~Sender();
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  // Queues a copy of the text. A write that failed before gives its error here, and nothing is
  // queued after it; after `verwerfen` nothing is queued either.
  Ergebnis<void> schicken(std::string_view text);
  // The same for a text whose memory the queue takes over: no copy is made.
  Ergebnis<void> uebergeben(std::string&& text);
  // Waits until everything queued is written; the first write's error, when one failed.
  Ergebnis<void> abwarten();
  // Drops the queued texts and waits for a write in progress: the spooler's connection is free
  // for the caller afterwards.
  void verwerfen();

 private:
  void arbeiten();
  // Queues the text, which `fuellen` puts into a text of the queue's; without a thread the text
  // is written as it is.
  template <class Fuellen>
  Ergebnis<void> einreihen(std::string_view text, Fuellen fuellen);

  Schreiber schreiber_;
  std::size_t hoechstens_;
  std::mutex m_;
  std::condition_variable arbeit_;
  std::condition_variable frei_;
  std::deque<std::string> schlange_;
  std::size_t bytes_ = 0;   // text queued
  bool schreibt_ = false;   // a write in progress
  bool verworfen_ = false;  // no more texts are taken
  bool schluss_ = false;
  std::optional<Fehler> fehler_;
  // Written texts, kept for their memory: a new one would cost its page faults again.
  std::vector<std::string> vorrat_;
  std::thread thread_;
};

}  // namespace quorva::druckhelfer
