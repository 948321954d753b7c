/*
 * Parses JSON text into a value tree under stricter rules than the nlohmann parser applies by
 * itself. The reading function first refuses input that the library would accept or cut short,
 * then runs the library's event parser with a handler that builds the tree. The handler hangs each
 * value into the innermost open container on its stack, and returns false to stop the parse,
 * keeping the first error. The tree is taken out after a successful parse.
 */
#include "json/json_streng.hpp"

#include <cmath>
#include <set>
#include <vector>

namespace quorva::json {
namespace {

// Receives the parser's events in text order; each method returns true to go on and false to end
// the parse. One object serves one parse, since the root is moved out at the end.
class Aufbau {
 public:
  using number_integer_t = Wert::number_integer_t;
  using number_unsigned_t = Wert::number_unsigned_t;
  using number_float_t = Wert::number_float_t;
  using string_t = Wert::string_t;
  using binary_t = Wert::binary_t;

  explicit Aufbau(const Regeln& regeln) : regeln_(regeln) {}

  bool null() { return ablegen(Wert(nullptr)); }
  bool boolean(bool b) { return ablegen(Wert(b)); }
  bool number_integer(number_integer_t n) { return ablegen(Wert(n)); }
  bool number_unsigned(number_unsigned_t n) { return ablegen(Wert(n)); }
  bool number_float(number_float_t f, const string_t&) {
    // JSON has no notation for infinity, so a non-finite number can only come from a magnitude too
    // large for binary64, such as 1e999.
    if (!std::isfinite(f)) return ablehnen("Zahl außerhalb des Wertebereichs");
    return ablegen(Wert(f));
  }
  bool string(string_t& s) { return ablegen(Wert(std::move(s))); }
  bool binary(binary_t&) { return ablehnen("Binärdaten"); }

  bool start_object(std::size_t) {
    if (!oeffnen()) return false;
    Wert* neu = einhaengen(Wert::object());
    if (!neu) return false;
    stapel_.push_back({neu, {}, {}});
    return true;
  }
  bool key(string_t& name) {
    Ebene& e = stapel_.back();
    // A stack of one means the outermost object is the one being filled. An object inside a
    // top-level array is already at depth two and is checked only when the rule covers all levels.
    const bool pruefen = stapel_.size() == 1 || regeln_.namen_ueberall_eindeutig;
    if (pruefen && !e.namen.insert(name).second) return ablehnen("doppelter Name \"" + name + "\"");
    e.schluessel = std::move(name);
    return true;
  }
  bool end_object() {
    stapel_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (!oeffnen()) return false;
    Wert* neu = einhaengen(Wert::array());
    if (!neu) return false;
    stapel_.push_back({neu, {}, {}});
    return true;
  }
  bool end_array() {
    stapel_.pop_back();
    return true;
  }
  bool parse_error(std::size_t stelle, const std::string&, const nlohmann::detail::exception& e) {
    if (!fehler_) fehler_ = JsonFehler{e.what(), stelle};
    return false;
  }

  // Moves the tree out, so call it once, after the parse has succeeded.
  Wert ergebnis() { return std::move(wurzel_); }
  const std::optional<JsonFehler>& fehler() const { return fehler_; }

 private:
  struct Ebene {
    // Points into the tree under wurzel_. It stays valid because only the innermost open container
    // grows: a parent can move its elements only after this level has been popped.
    Wert* wert;
    std::string schluessel;
    std::set<std::string> namen;
  };

  bool oeffnen() {
    // The new container is counted before it is pushed: with a limit of 16, the sixteenth passes
    // (15 + 1) and the seventeenth is refused.
    if (stapel_.size() + 1 > regeln_.max_tiefe) return ablehnen("zu tief verschachtelt");
    return true;
  }

  bool ablehnen(std::string text) {
    // The events used here carry no position, so the handler's own refusals report offset 0.
    if (!fehler_) fehler_ = JsonFehler{std::move(text), 0};
    return false;
  }

  Wert* einhaengen(Wert w) {
    if (stapel_.empty()) {
      wurzel_ = std::move(w);
      return &wurzel_;
    }
    Ebene& e = stapel_.back();
    if (e.wert->is_array()) {
      e.wert->push_back(std::move(w));
      return &e.wert->back();
    }
    // For a repeated name that is allowed, this finds the existing member: {"x":1,"x":2} below the
    // top level keeps one x, with the value 2, at its first place.
    Wert& ziel = (*e.wert)[e.schluessel];
    ziel = std::move(w);
    return &ziel;
  }

  bool ablegen(Wert w) { return einhaengen(std::move(w)) != nullptr; }

  const Regeln& regeln_;
  Wert wurzel_;
  std::vector<Ebene> stapel_;
  std::optional<JsonFehler> fehler_;
};

}  // namespace

Ergebnis<Wert, JsonFehler> json_streng_lesen(std::string_view text, const Regeln& regeln) {
  // The library skips a byte-order mark silently, so it has to be caught before parsing.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    return fehlschlag(JsonFehler{"Byte-Order-Mark", 0});
  }
  // nlohmann's lexer takes a NUL byte for the end of the input, so whatever follows one would go
  // unread. No JSON text holds a raw NUL: outside strings it is no white space, inside one it is
  // an unescaped control character.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return fehlschlag(JsonFehler{"NUL-Byte", nul});
  }
  Aufbau aufbau(regeln);
  bool ok = false;
  try {
    ok = Wert::sax_parse(text.begin(), text.end(), &aufbau, nlohmann::detail::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false);
  } catch (const std::exception& e) {
    return fehlschlag(JsonFehler{e.what(), 0});
  }
  if (!ok) {
    if (aufbau.fehler()) return fehlschlag(*aufbau.fehler());
    return fehlschlag(JsonFehler{"kein JSON", 0});
  }
  return aufbau.ergebnis();
}

bool ist_ganzzahl(const Wert& wert) {
  // True for signed and unsigned integers alike. 1.0, 1e2 and integers too large for 64 bits were
  // read as floats and give false.
  return wert.is_number_integer();
}

}  // namespace quorva::json
