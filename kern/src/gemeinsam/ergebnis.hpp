#pragma once
// Errors as values: an Ergebnis holds either a value or an error record.

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorva {

template <class E>
struct Fehlschlag {
  E fehler;
};

template <class E>
Fehlschlag<std::decay_t<E>> fehlschlag(E&& e) {
  return {std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Ergebnis {
 public:
  Ergebnis(T wert) : inhalt_(std::in_place_index<0>, std::move(wert)) {}
  Ergebnis(Fehlschlag<E> f) : inhalt_(std::in_place_index<1>, std::move(f.fehler)) {}

  bool ok() const { return inhalt_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& wert() & { assert(ok()); return std::get<0>(inhalt_); }
  const T& wert() const& { assert(ok()); return std::get<0>(inhalt_); }
  T&& wert() && { assert(ok()); return std::get<0>(std::move(inhalt_)); }
  const E& fehler() const { assert(!ok()); return std::get<1>(inhalt_); }

  T* operator->() { return &wert(); }
  const T* operator->() const { return &wert(); }
  T& operator*() & { return wert(); }
  const T& operator*() const& { return wert(); }

 private:
  std::variant<T, E> inhalt_;
};

// A result without a value: success or the error record.
template <class E>
class [[nodiscard]] Ergebnis<void, E> {
 public:
  Ergebnis() = default;
  Ergebnis(Fehlschlag<E> f) : fehler_(std::move(f.fehler)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const E& fehler() const { assert(!ok_); return fehler_; }

 private:
  E fehler_{};
  bool ok_ = true;
};

// An I/O error: the system's error number and a readable description.
struct EAFehler {
  int code = 0;
  std::string text;
};

template <class T>
using EAErgebnis = Ergebnis<T, EAFehler>;

}  // namespace quorva
