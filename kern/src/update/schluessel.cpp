#include "update/schluessel.hpp"

#include <cstring>
#include <vector>

#include <sodium.h>

#include "gemeinsam/utf8.hpp"
#include "update_schluessel.hpp"

namespace quorva::update {
namespace {

// The 12 DER bytes that open every Ed25519 SubjectPublicKeyInfo (RFC 8410).
constexpr unsigned char SPKI_ANFANG[12] = {0x30, 0x2A, 0x30, 0x05, 0x06, 0x03,
                                           0x2B, 0x65, 0x70, 0x03, 0x21, 0x00};

bool sodium_bereit() {
  static const bool bereit = sodium_init() >= 0;
  return bereit;
}

std::string pem_base64(std::string_view text) {
  std::string b64;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t ende = text.find('\n', pos);
    if (ende == std::string_view::npos) ende = text.size();
    std::string_view zeile = text.substr(pos, ende - pos);
    if (!zeile.empty() && zeile.back() == '\r' && ende < text.size()) zeile.remove_suffix(1);
    if (!zeile.starts_with("-----")) b64.append(utf8::trimmen(zeile));
    pos = ende + 1;
  }
  return b64;
}

}  // namespace

std::string base64_kodieren(std::string_view bytes) {
  std::string aus(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(aus.data(), aus.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  aus.resize(std::strlen(aus.c_str()));
  return aus;
}

Ergebnis<std::string, std::string> base64_kanonisch_dekodieren(std::string_view text) {
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t laenge = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &laenge, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return fehlschlag(std::string("kein gültiges Base64"));
  }
  bytes.resize(laenge);
  if (base64_kodieren(bytes) != text) return fehlschlag(std::string("Base64 nicht kanonisch"));
  return bytes;
}

Ergebnis<Pruefschluessel, std::string> schluessel_aus_text(std::string_view text) {
  if (!sodium_bereit()) return fehlschlag(std::string("Schlüssel: libsodium nicht verfügbar"));
  const std::string_view getrimmt = utf8::trimmen(text);
  std::array<unsigned char, 32> schluessel{};
  if (getrimmt.size() >= 10 && getrimmt.starts_with("-----BEGIN")) {
    auto der = base64_kanonisch_dekodieren(pem_base64(getrimmt));
    if (!der) return fehlschlag("PEM: " + der.fehler());
    if (der->size() != 44 || std::memcmp(der->data(), SPKI_ANFANG, sizeof SPKI_ANFANG) != 0) {
      return fehlschlag(std::string("kein Ed25519-Schlüssel"));
    }
    std::memcpy(schluessel.data(), der->data() + 12, 32);
  } else {
    auto roh = base64_kanonisch_dekodieren(getrimmt);
    if (!roh) return fehlschlag("roh: " + roh.fehler());
    if (roh->size() != 32) {
      return fehlschlag(std::string("Schlüssel roh: genau 32 Byte als Base64 erwartet"));
    }
    std::memcpy(schluessel.data(), roh->data(), 32);
  }
  // Adding the point to itself decodes it; libsodium refuses bytes that are no curve point.
  unsigned char summe[crypto_core_ed25519_BYTES];
  if (crypto_core_ed25519_add(summe, schluessel.data(), schluessel.data()) != 0) {
    return fehlschlag(std::string("Schlüssel: kein Punkt der Kurve Ed25519"));
  }
  return Pruefschluessel(schluessel);
}

std::string_view eingebauter_schluessel() {
  const auto dateien = eingebettet::update_schluessel();
  return dateien.empty() ? std::string_view() : dateien.front().daten;
}

Ergebnis<Pruefschluessel, std::string> schluessel_lesen() {
  return schluessel_aus_text(eingebauter_schluessel());
}

bool signatur_gueltig(const std::array<unsigned char, 64>& signatur, std::string_view nachricht,
                      const Pruefschluessel& schluessel) {
  if (!sodium_bereit()) return false;
  // libsodium's verification is the strict one: it refuses a non-canonical S, a small-order R
  // and a small-order or non-canonical key.
  return crypto_sign_verify_detached(signatur.data(),
                                     reinterpret_cast<const unsigned char*>(nachricht.data()),
                                     nachricht.size(), schluessel.bytes().data()) == 0;
}

}  // namespace quorva::update
