/*
 * Checks manifest_pruefen and the smaller functions around it against manifests that are really
 * signed at test time. Most cases build a text from Felder, change one thing, sign the result and
 * compare the reported error, so a fault in the content is not hidden behind a signature error.
 * One key pair is made on first use and shared by the tests; the parsed public key comes from the
 * same pair. Other cases leave the text alone and damage or forge the signature. The tests also
 * fix the order of the checks, since the first failing one decides the error.
 */
#include "update/manifest.hpp"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

#include "hilfen.hpp"

namespace quorva::update {
namespace {

constexpr std::string_view VARIANTE = "buero";
constexpr std::string_view LAUFEND = "0.1.0";
// Has no slash at the end; the expected addresses continue directly with "/desktop/".
constexpr std::string_view SERVER = "https://erp.quorva.example";
const std::string SHA = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

using F = ManifestFehler;
using Antwort = std::optional<ManifestFehler>;  // none: accepted

// The static is built on the first call and kept for the whole run, so openssl makes this key pair
// once and signatures from different tests fit the same public key.
const test::Signierer& signierer() {
  static const test::Signierer s;
  return s;
}

const Pruefschluessel& schluessel() {
  static const Pruefschluessel s = schluessel_aus_text(signierer().oeffentlich_pem()).wert();
  return s;
}

// The members of a manifest as JSON texts; none leaves a member out.
struct Felder {
  // The values are raw JSON, quotes included, so a test can put in a wrong type or broken syntax
  // as easily as a wrong value. Left unchanged they form a manifest that is accepted for VARIANTE
  // and is newer than LAUFEND.
  std::optional<std::string> format = "1";
  std::optional<std::string> variante = "\"buero\"";
  std::optional<std::string> version = "\"0.2.0\"";
  std::optional<std::string> datei = "\"setup.exe\"";
  std::optional<std::string> groesse = "1234";
  std::optional<std::string> sha256 = "\"" + SHA + "\"";
  std::string zusatz;  // further members, each with a leading comma
};

std::string manifest_text(const Felder& f) {
  std::string text = "{";
  bool erstes = true;
  // Puts the comma before a member and not after it, so leaving out members keeps the JSON valid.
  // Without format, for example, the text starts with {"variante": and has no stray comma.
  auto glied = [&](const char* name, const std::optional<std::string>& wert) {
    if (!wert) return;
    if (!erstes) text += ",\n  ";
    erstes = false;
    text += "\"" + std::string(name) + "\": " + *wert;
  };
  glied("format", f.format);
  glied("variante", f.variante);
  glied("version", f.version);
  glied("datei", f.datei);
  glied("groesse", f.groesse);
  glied("sha256", f.sha256);
  // zusatz goes in unchecked, which lets tests break the syntax here. The text ends in exactly the
  // two bytes "}\n"; the size tests insert their padding at size() - 2 and depend on that.
  text += f.zusatz + "}\n";
  return text;
}

Ergebnis<UpdateDaten, ManifestFehler> pruefen_mit(std::string_view manifest,
                                                   std::string_view signatur) {
  return manifest_pruefen(manifest, signatur, schluessel(), VARIANTE, LAUFEND, SERVER);
}

// Signs the text with the test key and checks it.
Antwort antwort(std::string_view manifest) {
  // Signing the text as given, faults included, carries it past the signature check to the checks
  // behind it. The added line end is one of the accepted endings of a signature text.
  const auto e = pruefen_mit(manifest, signierer().signieren(manifest) + "\n");
  if (e.ok()) return std::nullopt;
  return e.fehler();
}

// Turns the result into a word so that a failed comparison prints names such as "json" instead of
// raw bytes of an optional.
std::string name(Antwort a) { return a ? std::string(fehler_name(*a)) : "ok"; }

std::array<unsigned char, 64> roh(std::string_view b64) {
  const auto bytes = base64_kanonisch_dekodieren(b64);
  std::array<unsigned char, 64> sig{};
  // The decoded value is used without a check, so callers must pass valid Base64 of at least 64
  // bytes, such as the output of signieren().
  std::memcpy(sig.data(), bytes->data(), 64);
  return sig;
}

std::string text_von(const std::array<unsigned char, 64>& sig) {
  return base64_kodieren(std::string_view(reinterpret_cast<const char*>(sig.data()), 64));
}

TEST(Manifest, EchtSigniertesManifestGibtDenDatensatz) {
  const std::string m = manifest_text({});
  const auto e = pruefen_mit(m, signierer().signieren(m));
  ASSERT_TRUE(e.ok()) << fehler_name(e.fehler());
  // A plain file name is placed under the server address and the variant, while the installer name
  // is built from variant and version and does not use datei.
  EXPECT_EQ(*e, (UpdateDaten{"0.2.0", "setup.exe", "https://erp.quorva.example/desktop/buero/setup.exe",
                             "Quorva-Suite-Buero-0.2.0-win-x64-Setup.exe", SHA, 1234}));

  Felder f;
  // A full https address is taken over unchanged, escapes and query included. The unknown member
  // hinweis with its nested values must not disturb the result.
  f.datei = "\"https://cdn.example/q/Setup%201.exe?v=2\"";
  f.zusatz = ",\n  \"hinweis\": {\"a\": [1, 2.5e3, null]}";
  const std::string m2 = manifest_text(f);
  const auto e2 = pruefen_mit(m2, signierer().signieren(m2));
  ASSERT_TRUE(e2.ok()) << fehler_name(e2.fehler());
  EXPECT_EQ(e2->adresse, "https://cdn.example/q/Setup%201.exe?v=2");
  EXPECT_EQ(e2->installer, "Quorva-Suite-Buero-0.2.0-win-x64-Setup.exe");
}

TEST(Manifest, EinGeaendertesByteIrgendwoWirdAbgelehnt) {
  const std::string m = manifest_text({});
  const std::string sig = signierer().signieren(m);
  // The untouched pair must pass first; otherwise the rejections below could have some other cause
  // than the changed byte.
  ASSERT_TRUE(pruefen_mit(m, sig).ok());
  for (std::size_t i = 0; i < m.size(); ++i) {
    std::string kaputt = m;
    // Flipping the lowest bit changes every byte for certain, for example '{' (0x7B) to 'z'
    // (0x7A). Many of these texts are no longer valid JSON, yet the error must be signatur, so
    // nothing may be parsed before the signature has been checked.
    kaputt[i] = static_cast<char>(kaputt[i] ^ 0x01);
    const auto e = pruefen_mit(kaputt, sig);
    ASSERT_FALSE(e.ok()) << "manifest byte " << i;
    EXPECT_EQ(e.fehler(), F::signatur) << "manifest byte " << i;
  }
  // Every bit of the 64 signature bytes.
  const auto bytes = roh(sig);
  for (std::size_t i = 0; i < 64; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      auto kaputt = bytes;
      kaputt[i] ^= static_cast<unsigned char>(1u << bit);
      const auto e = pruefen_mit(m, text_von(kaputt));
      ASSERT_FALSE(e.ok()) << "signature byte " << i;
      EXPECT_EQ(e.fehler(), F::signatur) << "signature byte " << i;
    }
  }
  // Every character of the signature text.
  for (std::size_t i = 0; i < sig.size(); ++i) {
    std::string kaputt = sig;
    // Picks 'B' where an 'A' already stands, so the character differs at each position. The two
    // '=' at the end are replaced as well, which damages the padding.
    kaputt[i] = kaputt[i] == 'A' ? 'B' : 'A';
    const auto e = pruefen_mit(m, kaputt);
    ASSERT_FALSE(e.ok()) << "signature char " << i;
    EXPECT_EQ(e.fehler(), F::signatur) << "signature char " << i;
  }
}

TEST(Manifest, SignaturtextUndGroessengrenzen) {
  const std::string m = manifest_text({});
  const std::string sig = signierer().signieren(m);
  // The last character before "==" carries four padding bits; setting one still decodes.
  std::string unkanonisch = sig;
  {
    static constexpr std::string_view ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t wert = ALPHABET.find(sig[85]);
    // 64 bytes give 86 characters and "==", so index 85 is the last one with data. Its lowest four
    // bits are zero in canonical text, so setting bit 0 always changes it: 'Q' (16) becomes 'R'
    // (17). The decoded bytes stay the same, and only a strict decoder notices.
    unkanonisch[85] = ALPHABET[wert | 1];
  }
  // One line end, "\n" or "\r\n", may follow the signature; a second one or a lone "\r" may not.
  // The last two rows mark the size limit: 88 characters and 936 line ends make 1024 bytes and
  // fail as signatur, one byte more fails as zu_gross.
  struct Fall {
    std::string signatur;
    Antwort erwartet;
  } faelle[] = {
      {sig, std::nullopt},
      {sig + "\n", std::nullopt},
      {sig + "\r\n", std::nullopt},
      {sig + "\n\n", F::signatur},
      {sig + "\r\n\r\n", F::signatur},
      {sig + "\r", F::signatur},
      {sig + " ", F::signatur},
      {" " + sig, F::signatur},
      {sig.substr(0, 86) + "=", F::signatur},
      {sig.substr(0, 86), F::signatur},
      {unkanonisch, F::signatur},
      {"", F::signatur},
      {sig + std::string(1024 - 88, '\n'), F::signatur},
      {sig + std::string(1025 - 88, '\n'), F::zu_gross},
  };
  for (const Fall& f : faelle) {
    const auto e = pruefen_mit(m, f.signatur);
    const Antwort a = e.ok() ? Antwort() : Antwort(e.fehler());
    EXPECT_EQ(name(a), name(f.erwartet)) << "signature of " << f.signatur.size() << " bytes";
  }

  // A manifest of exactly 65536 bytes is read; one more byte is too large.
  std::string gross = manifest_text({});
  // The spaces go in before the closing brace, where JSON allows them, so size is the only thing
  // that changes. antwort() signs the padded text afresh, which keeps the signature valid.
  gross.insert(gross.size() - 2, std::string(65536 - gross.size(), ' '));
  ASSERT_EQ(gross.size(), 65536u);
  EXPECT_EQ(name(antwort(gross)), "ok");
  gross.insert(gross.size() - 2, " ");
  EXPECT_EQ(name(antwort(gross)), "zu_gross");
}

// Adds L to the scalar S: the signature still satisfies the group equation, but S is no
// longer canonical.
TEST(Manifest, StrengeVerifikation) {
  const std::string m = manifest_text({});
  const std::string sig = signierer().signieren(m);

  {
    static constexpr unsigned char L[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                            0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                            0,    0,    0,    0,    0,    0,    0,    0,
                                            0,    0,    0,    0,    0,    0,    0,    0x10};
    auto s_plus_l = roh(sig);
    unsigned uebertrag = 0;
    // S fills bytes 32 to 63 with the lowest byte first, so the addition runs upwards and hands on
    // the carry. If the first byte is 0x20, 0x20 + 0xed = 0x10d stores 0x0d and carries 1.
    for (std::size_t i = 0; i < 32; ++i) {
      const unsigned summe = s_plus_l[32 + i] + L[i] + uebertrag;
      s_plus_l[32 + i] = static_cast<unsigned char>(summe);
      uebertrag = summe >> 8;
    }
    // A genuine S is below L, and L is only slightly above 2^252, so the sum stays below 2^254 and
    // fits in 32 bytes.
    ASSERT_EQ(uebertrag, 0u);
    EXPECT_EQ(pruefen_mit(m, text_von(s_plus_l)).fehler(), F::signatur);
  }

  // R the neutral point (small order), S = k·a: the equation holds and openssl accepts it.
  {
    // Must come before the other libsodium calls. It returns 1 when the library is already
    // initialised, so 0 and 1 both count as success.
    ASSERT_GE(sodium_init(), 0);
    const auto seed = signierer().seed();
    const auto a_bytes = signierer().oeffentlich();
    unsigned char h[64];
    // Derives the secret scalar a from the seed as Ed25519 does: the first half of the SHA-512
    // hash, with the fixed bits cleared and set in the next three lines.
    crypto_hash_sha512(h, seed.data(), seed.size());
    h[0] &= 248;
    h[31] &= 127;
    h[31] |= 64;
    unsigned char breit[64] = {};
    // The reduction reads 64 bytes, so the 32-byte scalar is widened with zeros in the high half,
    // which leaves its value unchanged.
    std::memcpy(breit, h, 32);
    unsigned char a[32];
    crypto_core_ed25519_scalar_reduce(a, breit);

    std::array<unsigned char, 64> signatur{};
    signatur[0] = 1;  // the neutral point (0, 1)
    // k is the hash over R, public key and message in this order. R therefore has to be in
    // signatur before this line, while S is still open and is not hashed.
    std::string eingabe(reinterpret_cast<const char*>(signatur.data()), 32);
    eingabe.append(reinterpret_cast<const char*>(a_bytes.data()), 32);
    eingabe += m;
    unsigned char k64[64];
    crypto_hash_sha512(k64, reinterpret_cast<const unsigned char*>(eingabe.data()), eingabe.size());
    unsigned char k[32];
    crypto_core_ed25519_scalar_reduce(k, k64);
    // Normally S = r + k·a. The neutral point belongs to r = 0, so k·a alone is the matching S,
    // and it goes into the upper half of the signature.
    crypto_core_ed25519_scalar_mul(signatur.data() + 32, k, a);
    // Acceptance by openssl shows that the forged values were computed correctly, so the rejection
    // on the next line comes from the stricter rule and not from a slip in this test.
    EXPECT_TRUE(test::openssl_akzeptiert(a_bytes, signatur, m));
    EXPECT_EQ(pruefen_mit(m, text_von(signatur)).fehler(), F::signatur);
  }

  // The neutral point as key: ([s]B, s) satisfies the equation for every message.
  {
    std::array<unsigned char, 32> neutral{};
    neutral[0] = 1;
    const auto klein = schluessel_aus_text(test::pem_von(neutral));
    // Reading such a key succeeds; the refusal has to come from manifest_pruefen when the key is
    // used.
    ASSERT_TRUE(klein.ok()) << klein.fehler();
    std::array<unsigned char, 64> signatur{};
    // Sets s = 7, lowest byte first, and the next line stores R = 7·B. The noclamp form is needed
    // because clamping would clear the low three bits and change the 7. With a neutral key the
    // term k·A vanishes, so the message plays no part.
    signatur[32] = 7;
    ASSERT_EQ(crypto_scalarmult_ed25519_base_noclamp(signatur.data(), signatur.data() + 32), 0);
    EXPECT_TRUE(test::openssl_akzeptiert(neutral, signatur, m));
    // Calls manifest_pruefen directly because pruefen_mit always uses the shared test key.
    const auto e = manifest_pruefen(m, text_von(signatur), *klein, VARIANTE, LAUFEND, SERVER);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.fehler(), F::signatur);
  }

  // Another key pair's genuine signature.
  const test::Signierer fremd;
  // The signature is well formed and valid under its own key; only the key differs from the one
  // used for checking.
  EXPECT_EQ(pruefen_mit(m, fremd.signieren(m)).fehler(), F::signatur);
}

TEST(Manifest, JsonRegeln) {
  // The enclosing object counts as a level too: 15 arrays inside it make depth 16, which is
  // accepted, and 16 arrays make depth 17, which is not.
  std::string tief_16 = std::string(15, '[') + std::string(15, ']');
  std::string tief_17 = std::string(16, '[') + std::string(16, ']');
  Felder f16, f17, doppelt_unten, doppelt_oben, ohne_utf8, nan, komma, kommentar, unicode_name;
  f16.zusatz = ", \"x\": " + tief_16;
  f17.zusatz = ", \"x\": " + tief_17;
  // A repeated name is tolerated inside a nested object, but the next line repeats one at the top
  // level, where it must be refused even though both values are valid versions.
  doppelt_unten.zusatz = ", \"x\": {\"a\": 1, \"a\": 2}";
  doppelt_oben.zusatz = ", \"version\": \"0.3.0\"";
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is a plain '(' and cannot continue it.
  ohne_utf8.zusatz = ", \"x\": \"\xC3\x28\"";
  nan.zusatz = ", \"x\": NaN";
  komma.zusatz = ",";
  kommentar.zusatz = " // x\n";
  // A name written with escapes is the same name after unescaping, so it counts twice.
  unicode_name.zusatz = ", \"\\u0066ormat\": 1";
  const std::string gut = manifest_text({});

  // Short texts such as {"x": True} have no format member and still must give json, so the whole
  // text is parsed before any member is looked at. The zero bytes are built with explicit lengths,
  // since a plain literal would end at the first one; 12 counts the text with its embedded zero.
  // Whitespace around the object is allowed, but a byte order mark or a second value is not.
  struct Fall {
    std::string text;
    Antwort erwartet;
  } faelle[] = {
      {manifest_text(f16), std::nullopt},
      {manifest_text(f17), F::json},
      {manifest_text(doppelt_unten), std::nullopt},
      {manifest_text(doppelt_oben), F::json},
      {manifest_text(unicode_name), F::json},
      {manifest_text(ohne_utf8), F::json},
      {manifest_text(nan), F::json},
      {manifest_text(komma), F::json},
      {manifest_text(kommentar), F::json},
      {gut + "x", F::json},
      {gut + std::string(1, '\0'), F::json},
      {gut + std::string(1, '\0') + "{}", F::json},
      {std::string("{\"x\": \"a\0b\"}", 12), F::json},
      {gut + "{}", F::json},
      {"\xEF\xBB\xBF" + gut, F::json},
      {"{'format': 1}", F::json},
      {"", F::json},
      {" \n", F::json},
      {"{\"x\": 1e400}", F::json},
      {"{\"x\": \"\\ud800\"}", F::json},
      {"{\"x\": \"\\x41\"}", F::json},
      {"{\"x\": \"a\tb\"}", F::json},
      {"{\"x\": True}", F::json},
      {" \t\r\n" + gut + " \t\r\n", std::nullopt},
  };
  for (const Fall& f : faelle) EXPECT_EQ(name(antwort(f.text)), name(f.erwartet)) << f.text;
}

struct Feldfall {
  const char* feld;
  std::string wert;  // JSON text; "-" leaves the member out
  Antwort erwartet;
};

TEST(Manifest, FelderAnUndJenseitsIhrerGrenzen) {
  const std::string adresse_2048 = "\"https://x.example/" + std::string(2048 - 18, 'a') + "\"";
  const std::string adresse_2049 = "\"https://x.example/" + std::string(2049 - 18, 'a') + "\"";
  // Each row replaces a single member and leaves the others valid. The number rows separate syntax
  // from content: 01 and 0100 are not JSON and give json, while 1.0 and 1e3 are valid JSON but not
  // the plain integer that is wanted, so the member's own error is expected. Sizes run from 1 to
  // 314572800, and a version part has at most nine digits.
  const Feldfall faelle[] = {
      // top level and format
      {"format", "-", F::format},
      {"format", "1.0", F::format},
      {"format", "1e0", F::format},
      {"format", "1E0", F::format},
      {"format", "\"1\"", F::format},
      {"format", "2", F::format},
      {"format", "-1", F::format},
      {"format", "10", F::format},
      {"format", "true", F::format},
      {"format", "null", F::format},
      {"format", "[1]", F::format},
      {"format", "01", F::json},
      // variante
      {"variante", "\"Buero\"", F::variante},
      {"variante", "\"buero \"", F::variante},
      {"variante", "\"lager\"", F::variante},
      {"variante", "\"buer\\u006f\"", std::nullopt},
      {"variante", "1", F::variante},
      {"variante", "-", F::variante},
      // version
      {"version", "\"1.2\"", F::version_ungueltig},
      {"version", "\"1.2.3.4\"", F::version_ungueltig},
      {"version", "\"01.2.3\"", F::version_ungueltig},
      {"version", "\"1.2.3-beta\"", F::version_ungueltig},
      {"version", "\"v1.2.3\"", F::version_ungueltig},
      {"version", "\"1.2.3 \"", F::version_ungueltig},
      {"version", "\"1.2.1234567890\"", F::version_ungueltig},
      {"version", "\"999999999.999999999.999999999\"", std::nullopt},
      {"version", "1.2", F::version_ungueltig},
      {"version", "-", F::version_ungueltig},
      // datei
      {"datei", "\".\"", F::datei},
      {"datei", "\"..\"", F::datei},
      {"datei", "\"" + std::string(128, 'a') + "\"", std::nullopt},
      {"datei", "\"" + std::string(129, 'a') + "\"", F::datei},
      {"datei", "\"a/b.exe\"", F::datei},
      {"datei", "\"\"", F::datei},
      {"datei", "\"http://x.example/a.exe\"", F::datei},
      {"datei", "\"https://x.example/a.exe#f\"", F::datei},
      {"datei", "\"https://u:p@x.example/a.exe\"", F::datei},
      {"datei", "\"https://X.example/a.exe\"", F::datei},
      {"datei", "\"https://x.example:443/a.exe\"", F::datei},
      {"datei", "\"https://x.example\"", F::datei},
      {"datei", adresse_2048, std::nullopt},
      {"datei", adresse_2049, F::datei},
      {"datei", "7", F::datei},
      {"datei", "-", F::datei},
      // groesse
      {"groesse", "0", F::groesse},
      {"groesse", "1", std::nullopt},
      {"groesse", "314572800", std::nullopt},
      {"groesse", "314572801", F::groesse},
      {"groesse", "999999999", F::groesse},
      {"groesse", "1000000000", F::groesse},
      {"groesse", "18446744073709551616", F::groesse},
      {"groesse", "-0", F::groesse},
      {"groesse", "-5", F::groesse},
      {"groesse", "1e3", F::groesse},
      {"groesse", "100.0", F::groesse},
      {"groesse", "\"100\"", F::groesse},
      {"groesse", "0100", F::json},
      {"groesse", "-", F::groesse},
      // sha256
      {"sha256", "\"" + std::string(64, 'A') + "\"", F::sha256},
      {"sha256", "\"" + SHA.substr(1) + "\"", F::sha256},
      {"sha256", "\"" + SHA + "0\"", F::sha256},
      {"sha256", "\"" + SHA.substr(1) + "g\"", F::sha256},
      {"sha256", "\"" + SHA.substr(1) + " \"", F::sha256},
      {"sha256", "0", F::sha256},
      {"sha256", "-", F::sha256},
      // versions older, equal and newer than the running 0.1.0
      {"version", "\"0.0.9\"", F::version_nicht_neuer},
      {"version", "\"0.1.0\"", F::version_nicht_neuer},
      {"version", "\"0.1.1\"", std::nullopt},
      {"version", "\"0.10.0\"", std::nullopt},
      {"version", "\"1.0.0\"", std::nullopt},
      {"version", "\"0.0.1\"", F::version_nicht_neuer},
  };
  for (const Feldfall& fall : faelle) {
    Felder f;
    // "-" becomes an empty optional, so manifest_text leaves the member out; this is different
    // from the JSON text null, which stays in as a value.
    const std::optional<std::string> wert =
        fall.wert == "-" ? std::nullopt : std::optional<std::string>(fall.wert);
    // As a string_view the name is compared by its characters; comparing the const char* with a
    // literal would compare addresses.
    const std::string_view feld = fall.feld;
    if (feld == "format") f.format = wert;
    if (feld == "variante") f.variante = wert;
    if (feld == "version") f.version = wert;
    if (feld == "datei") f.datei = wert;
    if (feld == "groesse") f.groesse = wert;
    if (feld == "sha256") f.sha256 = wert;
    // The message shows at most 80 characters of the value, since the longest addresses have more
    // than 2000.
    EXPECT_EQ(name(antwort(manifest_text(f))), name(fall.erwartet))
        << fall.feld << " = " << fall.wert.substr(0, 80);
  }
}

TEST(Manifest, ObersterWertKeinObjektUndErsterFehlerGewinnt) {
  // These texts are valid JSON and correctly signed, so they pass the parser; a top-level value
  // that is not an object is reported as format.
  for (std::string_view text : {"[]", "\"x\"", "1", "null", "[{\"format\": 1}]"}) {
    EXPECT_EQ(name(antwort(text)), "format") << text;
  }
  // Bad signature and bad JSON: the signature is looked at first.
  EXPECT_EQ(pruefen_mit("{nicht json", signierer().signieren("etwas anderes")).fehler(),
            F::signatur);
  Felder f;
  f.variante = "\"lager\"";
  f.version = "\"x\"";
  f.groesse = "0";
  EXPECT_EQ(name(antwort(manifest_text(f))), "variante");
  Felder g;
  g.datei = "\"..\"";
  g.groesse = "0";
  g.sha256 = "1";
  // "0.0.1" is well formed and passes the early version check. That it is not newer than 0.1.0 is
  // looked at only after sha256, so the version is judged at two separate points and datei wins
  // here.
  g.version = "\"0.0.1\"";
  EXPECT_EQ(name(antwort(manifest_text(g))), "datei");
  Felder h;
  h.sha256 = "\"x\"";
  h.version = "\"0.0.1\"";
  EXPECT_EQ(name(antwort(manifest_text(h))), "sha256");

  // Each pair of neighbouring checks failing at once: the earlier one is reported.
  std::string zu_gross = manifest_text({});
  // Pads the text to 65537 bytes, one above the limit. The signature is useless as well, but the
  // size has to be reported.
  zu_gross.insert(zu_gross.size() - 2, std::string(65537 - zu_gross.size(), ' '));
  EXPECT_EQ(pruefen_mit(zu_gross, "kaputt").fehler(), F::zu_gross);
  const std::string m = manifest_text({});
  // 88 + 1024 = 1112 bytes exceed the 1024 allowed for a signature text, and so many line ends
  // would be refused anyway; the size is checked first.
  EXPECT_EQ(pruefen_mit(m, signierer().signieren(m) + std::string(1024, '\n')).fehler(),
            F::zu_gross);
  struct Paar {
    Felder felder;
    Antwort erwartet;
  };
  // Starts from a valid Felder, applies the change and returns the result, so that each row below
  // can be written as one expression.
  auto mit = [](auto aendern) {
    Felder neu;
    aendern(neu);
    return neu;
  };
  // Each row breaks two members, and the first broken one names the error. The last row shows that
  // a missing sha256 comes before a version equal to the running one.
  const Paar paare[] = {
      {mit([](Felder& x) { x.format = "2"; x.variante = "\"lager\""; }), F::format},
      {mit([](Felder& x) { x.variante = "1"; x.version = "\"1.2\""; }), F::variante},
      {mit([](Felder& x) { x.version = "\"1.2\""; x.datei = "\"..\""; }), F::version_ungueltig},
      {mit([](Felder& x) { x.datei = std::nullopt; x.groesse = "0"; }), F::datei},
      {mit([](Felder& x) { x.groesse = "1e3"; x.sha256 = "\"x\""; }), F::groesse},
      {mit([](Felder& x) { x.sha256 = std::nullopt; x.version = "\"0.1.0\""; }), F::sha256},
  };
  for (const Paar& p : paare) {
    const std::string text = manifest_text(p.felder);
    EXPECT_EQ(name(antwort(text)), name(p.erwartet)) << text;
  }
}

TEST(Manifest, FehlerNamenUndCodes) {
  const char* namen[] = {"zu_gross", "signatur", "json",     "format", "variante", "version_ungueltig",
                         "datei",    "groesse",  "sha256",   "version_nicht_neuer"};
  // Ties the numeric codes 0 to 9 to their names. Inserting or reordering an enumerator shifts the
  // codes after it and fails here. The order is also the one in which the checks report their
  // errors.
  for (int code = 0; code < 10; ++code) {
    EXPECT_EQ(fehler_name(static_cast<ManifestFehler>(code)), namen[code]);
  }
}

TEST(Version, LesenUndVergleichen) {
  EXPECT_EQ(version_lesen("0.0.1")->patch, 1u);
  const auto v = version_lesen("999999999.0.12");
  // Stops the test if nothing was read, because the lines below look into the optional.
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 999999999u);
  EXPECT_EQ(v->minor, 0u);
  EXPECT_EQ(v->patch, 12u);
  // Nothing around the three numbers is tolerated, not even a line end. 1.00.3 fails for its
  // leading zero, and the last entry starts with a full-width digit that is not ASCII.
  for (std::string_view falsch : {"", "1", "1.2", "1.2.3.4", "1..3", ".1.2", "1.2.", "01.2.3",
                                  "1.00.3", "1.2.3-beta", "1.2.3+b", "v1.2.3", " 1.2.3", "1.2.3 ",
                                  "1.2.1234567890", "1.-2.3", "1.+2.3", "1.2.3\n", "１.2.3"}) {
    EXPECT_FALSE(version_lesen(falsch)) << falsch;
  }
  // The parts are compared as numbers from left to right: 1.10.0 is newer than 1.9.9 because 10 >
  // 9, although it sorts earlier as text. If either side is not a valid version, the answer is
  // false, so a running version "dev" never sees anything as newer.
  struct Fall {
    const char* kandidat;
    const char* laufend;
    bool neuer;
  } faelle[] = {
      {"1.10.0", "1.9.9", true},  {"1.9.9", "1.10.0", false}, {"1.2.3", "1.2.3", false},
      {"2.0.0", "1.999.999", true}, {"1.2.4", "1.2.3", true}, {"1.3.0", "1.2.9", true},
      {"0.0.1", "0.0.0", true},   {"1.2.3", "1.2", false},    {"1.2", "0.0.1", false},
      {"1.2.3", "dev", false},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(version_neuer(f.kandidat, f.laufend), f.neuer) << f.kandidat << " vs " << f.laufend;
  }
}

TEST(Installer, NameUndAdresse) {
  EXPECT_EQ(installer_name("buero", "1.2.3"), "Quorva-Suite-Buero-1.2.3-win-x64-Setup.exe");
  EXPECT_EQ(installer_name("buero-linux", "1.2.3"), "Quorva-Suite-Buero-1.2.3-linux-amd64.deb");
  EXPECT_EQ(installer_name("lager", "1.2.3"), "Quorva-Suite-Lager-1.2.3-win-x64-Setup.exe");
  // The variant is matched with its exact case; an unknown one still gets a name, with "Unbekannt"
  // and the Windows ending.
  EXPECT_EQ(installer_name("Buero", "1.2.3"), "Quorva-Suite-Unbekannt-1.2.3-win-x64-Setup.exe");

  // A plain name is placed under the server address, and a full https address is returned
  // unchanged; none means refused. Names may hold only dots, as "..." shows, although "." and ".."
  // are refused in the field test above. Addresses may carry a port such as 8443 or a numeric
  // host, but no user part, fragment, space, backslash, "." segment or non-ASCII letter, and the
  // scheme must be in lower case.
  struct Fall {
    std::string datei;
    std::optional<std::string> adresse;
  } faelle[] = {
      {"setup.exe", "https://erp.quorva.example/desktop/buero/setup.exe"},
      {"A-z_0.9", "https://erp.quorva.example/desktop/buero/A-z_0.9"},
      {"...", "https://erp.quorva.example/desktop/buero/..."},
      {"https://x.example/a", "https://x.example/a"},
      {"https://x.example/", "https://x.example/"},
      {"https://x.example:8443/a?b=c", "https://x.example:8443/a?b=c"},
      {"https://[::1]/a", "https://[::1]/a"},
      {"https://10.0.0.1/a", "https://10.0.0.1/a"},
      {"https://x.example/a%20b", "https://x.example/a%20b"},
      {"https://xn--bcher-kva.example/a", "https://xn--bcher-kva.example/a"},
      {"https://bücher.example/a", std::nullopt},
      {"https://x.example/a b", std::nullopt},
      {"https://x.example/a\\b", std::nullopt},
      {"https://x.example/./a", std::nullopt},
      {"https://x.example/a#", std::nullopt},
      {"https://u@x.example/a", std::nullopt},
      {"https://:p@x.example/a", std::nullopt},
      {"https://x.example.:443/", std::nullopt},
      {"https://", std::nullopt},
      {"https:/", std::nullopt},
      {"https:x.example/a", std::nullopt},
      {"HTTPS://x.example/a", std::nullopt},
      {"http://x.example/a", std::nullopt},
      {"ftp.exe", "https://erp.quorva.example/desktop/buero/ftp.exe"},
      {"a b", std::nullopt},
      {"setup.exe\n", std::nullopt},
      {"ä.exe", std::nullopt},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(datei_adresse(f.datei, SERVER, VARIANTE), f.adresse) << f.datei;
  }
}

TEST(HttpStatus, Texte) {
  // 300 and 399 are the ends of the range that shares one word for redirects; their neighbours 299
  // and 400 already give the number itself, as do values like 0 that are no real status.
  EXPECT_EQ(http_status_text(301), "weiterleitung");
  EXPECT_EQ(http_status_text(300), "weiterleitung");
  EXPECT_EQ(http_status_text(399), "weiterleitung");
  EXPECT_EQ(http_status_text(299), "http_299");
  EXPECT_EQ(http_status_text(400), "http_400");
  EXPECT_EQ(http_status_text(404), "http_404");
  EXPECT_EQ(http_status_text(0), "http_0");
  EXPECT_EQ(http_status_text(65535), "http_65535");
}

}  // namespace
}  // namespace quorva::update
