#pragma once
// The update publisher's Ed25519 public key: reading it from its text, and the strict
// verification of a detached signature with it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gemeinsam/ergebnis.hpp"

namespace quorva::update {

// An Ed25519 public key whose 32 bytes decode as a point of the curve. Only the reading
// functions below make one.
class Pruefschluessel {
 public:
  const std::array<unsigned char, 32>& bytes() const { return bytes_; }

 private:
  explicit Pruefschluessel(const std::array<unsigned char, 32>& b) : bytes_(b) {}
  friend Ergebnis<Pruefschluessel, std::string> schluessel_aus_text(std::string_view text);

  std::array<unsigned char, 32> bytes_;
};

// Reads a key from its text: PEM (an Ed25519 SubjectPublicKeyInfo) or the raw 32 bytes as
// Base64. The error text says what was wrong.
Ergebnis<Pruefschluessel, std::string> schluessel_aus_text(std::string_view text);

// The key compiled into this build.
std::string_view eingebauter_schluessel();

// Reads the key compiled into this build.
Ergebnis<Pruefschluessel, std::string> schluessel_lesen();

// Standard Base64 (RFC 4648) with padding, decoded only when the text is exactly the canonical
// encoding of its bytes; the error is a short description.
Ergebnis<std::string, std::string> base64_kanonisch_dekodieren(std::string_view text);
std::string base64_kodieren(std::string_view bytes);

// Strict Ed25519 (RFC 8032): S canonical, neither R nor the key of small order, the encoding of
// [S]B - [k]A equal to R.
bool signatur_gueltig(const std::array<unsigned char, 64>& signatur, std::string_view nachricht,
                      const Pruefschluessel& schluessel);

}  // namespace quorva::update
