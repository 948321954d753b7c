#include "update/schluessel.hpp"

#include <string>

#include <gtest/gtest.h>
#include <sodium.h>

#include <optional>
#include <vector>

#include "hilfen.hpp"

namespace quorva::update {
namespace {

using test::base64;
using test::pem_von;

std::array<unsigned char, 32> punkt(unsigned char erstes) {
  std::array<unsigned char, 32> p{};
  p[0] = erstes;
  return p;
}

TEST(Schluessel, EingebauterSchluesselIstEinLesbarerPemText) {
  const std::string_view text = eingebauter_schluessel();
  EXPECT_EQ(text.size(), 113u);
  EXPECT_TRUE(text.starts_with("-----BEGIN PUBLIC KEY-----\n"));
  const auto schluessel = schluessel_lesen();
  ASSERT_TRUE(schluessel.ok()) << schluessel.fehler();
}

TEST(Schluessel, PemVonOpensslGibtDieLetzten32Byte) {
  const test::Signierer signierer;
  const auto schluessel = schluessel_aus_text(signierer.oeffentlich_pem());
  ASSERT_TRUE(schluessel.ok()) << schluessel.fehler();
  EXPECT_EQ(schluessel->bytes(), signierer.oeffentlich());

  // CR LF line ends, other labels and white space around the text are all accepted.
  std::string crlf;
  for (char c : signierer.oeffentlich_pem()) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  for (const std::string& text :
       {crlf, "  \n" + signierer.oeffentlich_pem() + "\n\t ",
        "-----BEGIN ANYTHING-----\n" +
            signierer.oeffentlich_pem().substr(27, 61) + "-----END OTHER-----"}) {
    const auto s = schluessel_aus_text(text);
    ASSERT_TRUE(s.ok()) << text << ": " << s.fehler();
    EXPECT_EQ(s->bytes(), signierer.oeffentlich());
  }
}

TEST(Schluessel, RohformUndFehlertexte) {
  const auto p5 = punkt(5);
  const std::string roh5 = base64(std::string(reinterpret_cast<const char*>(p5.data()), 32));
  // A Diffie-Hellman X25519 key has a different algorithm identifier.
  std::string x25519("\x30\x2A\x30\x05\x06\x03\x2B\x65\x6E\x03\x21\x00", 12);
  x25519.append(32, '\x05');
  const std::string x25519_pem =
      "-----BEGIN PUBLIC KEY-----\n" + base64(x25519) + "\n-----END PUBLIC KEY-----\n";
  const std::string pem45 = "-----BEGIN PUBLIC KEY-----\n" +
                            base64(std::string("\x30\x2A\x30\x05\x06\x03\x2B\x65\x70\x03\x21\x00", 12) +
                                   std::string(33, '\x05')) +
                            "\n-----END PUBLIC KEY-----\n";
  std::string kein_punkt = pem_von(punkt(2));  // y = 2 lies on no point of the curve

  struct Fall {
    std::string text;
    std::string fehler_anfang;  // empty: accepted
  } faelle[] = {
      {roh5, ""},
      {" " + roh5 + "\n", ""},
      {base64(std::string(31, '\x05')), "Schlüssel roh: genau 32 Byte als Base64 erwartet"},
      {base64(std::string(33, '\x05')), "Schlüssel roh: genau 32 Byte als Base64 erwartet"},
      {roh5.substr(0, 43), "roh: "},
      {roh5.substr(0, 42) + "B=", "roh: "},  // padding bits set: not canonical
      {"", "Schlüssel roh: genau 32 Byte als Base64 erwartet"},
      {"-----BEGIN PUBLIC KEY-----\n!!!!\n-----END PUBLIC KEY-----\n", "PEM: "},
      {x25519_pem, "kein Ed25519-Schlüssel"},
      {pem45, "kein Ed25519-Schlüssel"},
      {kein_punkt, "Schlüssel: "},
      {pem_von(punkt(1)), ""},  // the neutral point decodes; verification refuses it later
  };
  for (const Fall& f : faelle) {
    const auto s = schluessel_aus_text(f.text);
    if (f.fehler_anfang.empty()) {
      EXPECT_TRUE(s.ok()) << f.text << ": " << s.fehler();
    } else {
      ASSERT_FALSE(s.ok()) << f.text;
      EXPECT_TRUE(s.fehler().starts_with(f.fehler_anfang)) << f.text << ": " << s.fehler();
      if (f.fehler_anfang.ends_with(": ")) {
        EXPECT_GT(s.fehler().size(), f.fehler_anfang.size()) << "description missing";
      }
    }
  }
}

// The decoder the table replaced: libsodium's, then the re-encoding compared with the text.
std::optional<std::string> wie_libsodium(std::string_view text) {
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t laenge = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                        nullptr, &laenge, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  bytes.resize(laenge);
  if (base64_kodieren(bytes) != text) return std::nullopt;
  return bytes;
}

TEST(Schluessel, Base64WieLibsodiumsKanonischeForm) {
  // Every text of up to 5 characters over letters with unused bits set and not, the two signs,
  // the padding and a stranger, and every 8-character text with such a last quad: accepted and
  // decoded exactly as libsodium with the check of the form did.
  ASSERT_GE(sodium_init(), 0);
  const std::string zeichen = "AQBgw/+=-";
  std::vector<std::string> texte{""};
  for (std::size_t n = 0; n < texte.size(); ++n)
    if (texte[n].size() < 5)
      for (const char c : zeichen) texte.push_back(texte[n] + c);
  for (std::size_t n = 0, ende = texte.size(); n < ende; ++n)
    if (texte[n].size() == 4)
      for (const char* vorn : {"QUJD", "QU==", "+/+/"}) texte.push_back(vorn + texte[n]);
  std::size_t angenommen = 0;
  for (const auto& text : texte) {
    const auto neu = base64_kanonisch_dekodieren(text);
    const auto alt = wie_libsodium(text);
    ASSERT_EQ(neu.ok(), alt.has_value()) << text;
    if (!alt) continue;
    EXPECT_EQ(*neu, *alt) << text;
    ++angenommen;
  }
  EXPECT_GT(angenommen, 200u);
  // The bytes of every length come back from their encoding.
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(base64_kanonisch_dekodieren(base64_kodieren(bytes)).wert(), bytes) << i;
    bytes.push_back(static_cast<char>(i * 37 + 11));
  }
}

TEST(Schluessel, Base64NurKanonisch) {
  EXPECT_EQ(base64_kanonisch_dekodieren("QUJD").wert(), "ABC");
  EXPECT_EQ(base64_kanonisch_dekodieren("QUI=").wert(), "AB");
  EXPECT_EQ(base64_kanonisch_dekodieren("").wert(), "");
  for (std::string_view falsch : {"QUJ", "QUI", "QUJ=", "QUI==", "QUK=", "QU I=", "QUI=\n", "QUJD-_",
                                  "Q===", "QUJDRA"}) {
    EXPECT_FALSE(base64_kanonisch_dekodieren(falsch).ok()) << falsch;
  }
}

}  // namespace
}  // namespace quorva::update
