/*
 * Runs the openssl command line tool on files in temporary folders to give tests hashes, Base64
 * text, keys and signatures. Input bytes are written to a file that is named in a quoted shell
 * command, and the result comes back from standard output or a second file. Signierer keeps its
 * private key in its own folder, where its later calls read it. A failing command is recorded as a
 * non-fatal gtest failure, so callers go on with whatever output there is.
 */
#include "hilfen.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <sodium.h>

namespace quorva::update::test {
namespace fs = std::filesystem;

TempOrdner::TempOrdner() {
  std::string vorlage = (fs::temp_directory_path() / "quorva-update-XXXXXX").string();
  // mkdtemp replaces the six X in place, so it needs the writable buffer of the string.
  const char* p = ::mkdtemp(vorlage.data());
  if (!p) throw std::runtime_error("mkdtemp");
  pfad_ = p;
}

TempOrdner::~TempOrdner() {
  std::error_code fehler;
  // With the error_code, a file that cannot be removed is passed over; an exception leaving the
  // destructor would end the program.
  fs::remove_all(pfad_, fehler);
}

std::string ausfuehren(const std::string& befehl) {
  FILE* rohr = ::popen(befehl.c_str(), "r");
  if (!rohr) {
    ADD_FAILURE() << "popen " << befehl;
    return {};
  }
  std::string aus;
  char puffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(puffer, 1, sizeof puffer, rohr)) > 0) aus.append(puffer, n);
  // pclose closes the pipe and waits for the exit status; closing before the end of the output
  // could break off a command that is still writing.
  const int status = ::pclose(rohr);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ADD_FAILURE() << "failed: " << befehl;
  return aus;
}

namespace {
int status_von(const std::string& befehl) {
  const int status = std::system(befehl.c_str());
  // A command ended by a signal has no exit code and gives -1, which no real exit code equals.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string zitiert(const fs::path& p) { return "'" + p.string() + "'"; }
}  // namespace

void schreiben(const fs::path& pfad, std::string_view bytes) {
  std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
  aus.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!aus) ADD_FAILURE() << "cannot write " << pfad;
}

std::string lesen(const fs::path& pfad) {
  std::ifstream ein(pfad, std::ios::binary);
  return {std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
}

std::string sha256_hex(std::string_view bytes) {
  TempOrdner t;
  schreiben(t.pfad() / "d", bytes);
  const std::string aus = ausfuehren("openssl dgst -sha256 -r " + zitiert(t.pfad() / "d"));
  // openssl prints the digest first and the file name after it. If the command printed nothing,
  // substr(0, 64) gives an empty string without throwing.
  return aus.substr(0, 64);
}

std::string base64(std::string_view bytes) {
  TempOrdner t;
  schreiben(t.pfad() / "d", bytes);
  std::string aus = ausfuehren("openssl base64 -A -in " + zitiert(t.pfad() / "d"));
  while (!aus.empty() && (aus.back() == '\n' || aus.back() == '\r')) aus.pop_back();
  return aus;
}

Signierer::Signierer() {
  const fs::path privat = ordner_.pfad() / "privat.pem";
  ausfuehren("openssl genpkey -algorithm ed25519 -out " + zitiert(privat));
  pem_ = ausfuehren("openssl pkey -in " + zitiert(privat) + " -pubout");
}

// Although const, a call with a non-empty message rewrites the same two files in the folder, so
// calls on one object must not overlap.
std::string Signierer::signieren(std::string_view bytes) const {
  if (bytes.empty()) {
    // openssl refuses to sign nothing; Ed25519 is deterministic, so libsodium with the same
    // seed gives the signature openssl would have made.
    const auto s = seed();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    unsigned char sig[crypto_sign_BYTES];
    if (sodium_init() < 0) ADD_FAILURE() << "sodium_init";
    crypto_sign_seed_keypair(pk, sk, s.data());
    crypto_sign_detached(sig, nullptr, nullptr, 0, sk);
    return base64(std::string_view(reinterpret_cast<const char*>(sig), sizeof sig));
  }
  const fs::path nachricht = ordner_.pfad() / "nachricht";
  const fs::path signatur = ordner_.pfad() / "signatur";
  schreiben(nachricht, bytes);
  ausfuehren("openssl pkeyutl -sign -rawin -inkey " + zitiert(ordner_.pfad() / "privat.pem") +
             " -in " + zitiert(nachricht) + " -out " + zitiert(signatur));
  const std::string roh = lesen(signatur);
  EXPECT_EQ(roh.size(), 64u);
  return base64(roh);
}

std::array<unsigned char, 32> Signierer::seed() const {
  const fs::path der = ordner_.pfad() / "privat.der";
  ausfuehren("openssl pkey -in " + zitiert(ordner_.pfad() / "privat.pem") +
             " -outform DER -out " + zitiert(der));
  const std::string bytes = lesen(der);
  std::array<unsigned char, 32> s{};
  EXPECT_EQ(bytes.size(), 48u);
  // 48 bytes are 16 of header and 32 of seed. At another size the failure is already recorded and
  // the zero-filled array is returned.
  if (bytes.size() == 48) std::memcpy(s.data(), bytes.data() + 16, 32);
  return s;
}

std::array<unsigned char, 32> Signierer::oeffentlich() const {
  const fs::path der = ordner_.pfad() / "oeffentlich.der";
  ausfuehren("openssl pkey -in " + zitiert(ordner_.pfad() / "privat.pem") +
             " -pubout -outform DER -out " + zitiert(der));
  const std::string bytes = lesen(der);
  std::array<unsigned char, 32> s{};
  EXPECT_EQ(bytes.size(), 44u);
  // 44 bytes are 12 of header and 32 of key, the same split that pem_von puts together.
  if (bytes.size() == 44) std::memcpy(s.data(), bytes.data() + 12, 32);
  return s;
}

std::string pem_von(const std::array<unsigned char, 32>& schluessel) {
  static constexpr unsigned char ANFANG[12] = {0x30, 0x2A, 0x30, 0x05, 0x06, 0x03,
                                               0x2B, 0x65, 0x70, 0x03, 0x21, 0x00};
  std::string der(reinterpret_cast<const char*>(ANFANG), sizeof ANFANG);
  der.append(reinterpret_cast<const char*>(schluessel.data()), schluessel.size());
  // 12 + 32 = 44 bytes give 60 Base64 characters, which fit on a single PEM line.
  return "-----BEGIN PUBLIC KEY-----\n" + base64(der) + "\n-----END PUBLIC KEY-----\n";
}

bool openssl_akzeptiert(const std::array<unsigned char, 32>& schluessel,
                        const std::array<unsigned char, 64>& signatur, std::string_view nachricht) {
  TempOrdner t;
  schreiben(t.pfad() / "pub.pem", pem_von(schluessel));
  schreiben(t.pfad() / "sig", std::string_view(reinterpret_cast<const char*>(signatur.data()), 64));
  schreiben(t.pfad() / "msg", nachricht);
  // Takes the exit code instead of calling ausfuehren, because a refused signature is an answer
  // here and not a test failure.
  return status_von("openssl pkeyutl -verify -rawin -pubin -inkey " + zitiert(t.pfad() / "pub.pem") +
                    " -sigfile " + zitiert(t.pfad() / "sig") + " -in " +
                    zitiert(t.pfad() / "msg") + " >/dev/null 2>&1") == 0;
}

}  // namespace quorva::update::test
