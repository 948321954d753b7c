#include "drucker/sender.hpp"

#include <system_error>
#include <utility>

namespace quorva::druckhelfer {

namespace {

// Texts kept for reuse: a page's text and the pieces of a sending's size around it.
constexpr std::size_t VORRAT_HOECHSTENS = 3;

Fehler verworfen_fehler() {
  return fehler_aus_text(Fehlerart::druck, "Druckauftrag abgebrochen");
}

}  // namespace

Sender::Sender(Schreiber schreiber, std::size_t hoechstens)
    : schreiber_(std::move(schreiber)), hoechstens_(hoechstens) {
  // The thread allocates nothing (but an error's text): a thread's first allocation would give
  // it an arena of its own, address space the helper's bound counts.
  vorrat_.reserve(VORRAT_HOECHSTENS);
  try {
    thread_ = std::thread([this] { arbeiten(); });
  } catch (const std::system_error&) {
    // Without a thread every text is written at once by the caller.
  }
}

Sender::~Sender() {
  verwerfen();
  {
    const std::lock_guard l(m_);
    schluss_ = true;
  }
  arbeit_.notify_all();
  if (thread_.joinable()) thread_.join();
}

template <class Fuellen>
Ergebnis<void> Sender::einreihen(std::string_view text, Fuellen fuellen) {
  std::unique_lock l(m_);
  if (!thread_.joinable()) {
    if (verworfen_) return fehlschlag(verworfen_fehler());
    if (fehler_) return fehlschlag(*fehler_);
    l.unlock();
    auto r = schreiber_(text);
    if (!r) {
      l.lock();
      fehler_ = r.fehler();
    }
    return r;
  }
  frei_.wait(l, [&] {
    return verworfen_ || fehler_ || schlange_.empty() || bytes_ + text.size() <= hoechstens_;
  });
  if (verworfen_) return fehlschlag(verworfen_fehler());
  if (fehler_) return fehlschlag(*fehler_);
  std::string eingereiht;
  if (!vorrat_.empty()) {
    eingereiht = std::move(vorrat_.back());
    vorrat_.pop_back();
  }
  fuellen(eingereiht);
  bytes_ += eingereiht.size();
  schlange_.push_back(std::move(eingereiht));
  l.unlock();
  arbeit_.notify_one();
  return {};
}

Ergebnis<void> Sender::schicken(std::string_view text) {
  return einreihen(text, [text](std::string& ziel) { ziel.assign(text); });
}

Ergebnis<void> Sender::uebergeben(std::string&& text) {
  return einreihen(text, [&text](std::string& ziel) { ziel = std::move(text); });
}

Ergebnis<void> Sender::abwarten() {
  std::unique_lock l(m_);
  frei_.wait(l, [&] { return schlange_.empty() && !schreibt_; });
  if (fehler_) return fehlschlag(*fehler_);
  if (verworfen_) return fehlschlag(verworfen_fehler());
  return {};
}

void Sender::verwerfen() {
  std::unique_lock l(m_);
  verworfen_ = true;
  schlange_.clear();
  bytes_ = 0;
  frei_.notify_all();
  frei_.wait(l, [&] { return !schreibt_; });
}

void Sender::arbeiten() {
  std::unique_lock l(m_);
  for (;;) {
    arbeit_.wait(l, [&] { return schluss_ || !schlange_.empty(); });
    if (schlange_.empty()) return;  // only at the end, with nothing queued
    std::string text = std::move(schlange_.front());
    schlange_.pop_front();
    bytes_ -= text.size();
    schreibt_ = true;
    l.unlock();
    auto r = schreiber_(text);
    l.lock();
    schreibt_ = false;
    if (!r && !fehler_) {
      // Nothing after a failed write reaches the spooler: the job is torn and is cancelled.
      fehler_ = r.fehler();
      bytes_ = 0;
      schlange_.clear();
    }
    if (vorrat_.size() < VORRAT_HOECHSTENS) vorrat_.push_back(std::move(text));
    frei_.notify_all();
  }
}

}  // namespace quorva::druckhelfer
