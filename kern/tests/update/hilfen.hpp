#pragma once
// Test helpers: a temporary folder, shell commands, and an Ed25519 key pair made with openssl
// at test time that signs real bytes.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorva::update::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempOrdner {
 public:
  TempOrdner();
  ~TempOrdner();
  TempOrdner(const TempOrdner&) = delete;
  TempOrdner& operator=(const TempOrdner&) = delete;
  const std::filesystem::path& pfad() const { return pfad_; }

 private:
  std::filesystem::path pfad_;
};

// Runs a shell command; its standard output, or fails the test when it exits with an error.
std::string ausfuehren(const std::string& befehl);

void schreiben(const std::filesystem::path& pfad, std::string_view bytes);
std::string lesen(const std::filesystem::path& pfad);

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits, computed by openssl.
std::string sha256_hex(std::string_view bytes);

// An Ed25519 key pair of openssl's making.
class Signierer {
 public:
  Signierer();
  std::string oeffentlich_pem() const { return pem_; }
  // The signature of the bytes by "openssl pkeyutl -sign -rawin", as Base64 without line end.
  std::string signieren(std::string_view bytes) const;
  // The 32-byte private seed (the last 32 bytes of the PKCS #8 DER form).
  std::array<unsigned char, 32> seed() const;
  std::array<unsigned char, 32> oeffentlich() const;

 private:
  TempOrdner ordner_;
  std::string pem_;
};

// Whether openssl accepts a signature (raw 64 bytes) of the message under a raw public key;
// openssl does not insist on the strict form.
bool openssl_akzeptiert(const std::array<unsigned char, 32>& schluessel,
                        const std::array<unsigned char, 64>& signatur, std::string_view nachricht);

// The PEM text of a raw Ed25519 public key.
std::string pem_von(const std::array<unsigned char, 32>& schluessel);

std::string base64(std::string_view bytes);

}  // namespace quorva::update::test
