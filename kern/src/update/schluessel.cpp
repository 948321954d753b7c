#include "update/schluessel.hpp"

#include <array>
#include <cstdint>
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

// The value of each character of the standard Base64 alphabet (RFC 4648), 64 for every other byte.
constexpr std::array<std::uint8_t, 256> BASE64_WERTE = [] {
  std::array<std::uint8_t, 256> werte{};
  werte.fill(64);
  constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < ALPHABET.size(); ++i) werte[static_cast<unsigned char>(ALPHABET[i])] = static_cast<std::uint8_t>(i);
  return werte;
}();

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
  // Read through a table, not by libsodium's constant-time decoder: the texts are public (keys,
  // signatures, the PDFs of print requests), and the 70 MB text of a 50 MiB PDF took libsodium
  // and the re-encoding that checked the form about a second (bench/bruecke, anfrage_bench).
  // Canonical: padded to whole quads, "=" only as the padding, the bits the padding leaves unused zero.
  const auto ungueltig = [] { return fehlschlag(std::string("kein gültiges Base64")); };
  if (text.size() % 4 != 0) return ungueltig();
  if (text.empty()) return std::string();
  const std::size_t polster = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
  std::string bytes(text.size() / 4 * 3 - polster, '\0');
  const auto* zeichen = reinterpret_cast<const unsigned char*>(text.data());
  auto* aus = reinterpret_cast<unsigned char*>(bytes.data());
  const auto quad = [&](std::size_t stellen) {
    std::uint32_t wert = 0, fremd = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::uint32_t w = i < stellen ? BASE64_WERTE[zeichen[i]] : 0;
      fremd |= w;
      wert = wert << 6 | (w & 63);
    }
    zeichen += 4;
    return std::pair{wert, (fremd & 64) != 0};
  };
  bool fremd = false;
  for (std::size_t q = text.size() / 4 - 1; q > 0; --q, aus += 3) {
    const auto [wert, fremd_hier] = quad(4);
    fremd |= fremd_hier;
    aus[0] = static_cast<unsigned char>(wert >> 16);
    aus[1] = static_cast<unsigned char>(wert >> 8);
    aus[2] = static_cast<unsigned char>(wert);
  }
  const auto [wert, fremd_zuletzt] = quad(4 - polster);
  if (fremd || fremd_zuletzt) return ungueltig();
  if ((polster == 2 && (wert & 0xFFFF) != 0) || (polster == 1 && (wert & 0xFF) != 0))
    return fehlschlag(std::string("Base64 nicht kanonisch"));
  for (std::size_t i = 0; i < 3 - polster; ++i) aus[i] = static_cast<unsigned char>(wert >> (16 - 8 * i));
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
