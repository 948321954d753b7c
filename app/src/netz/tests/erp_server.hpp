#pragma once
// Starts the fake ERP server of tests/erp for a test and stops it again.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quorva::testhilfe {

class ErpServer {
 public:
  // Starts the server on free ports of 127.0.0.1 with an empty folder of its own; none when it
  // does not come up. The reason is written to standard error.
  static std::unique_ptr<ErpServer> starten();
  ~ErpServer();
  ErpServer(const ErpServer&) = delete;
  ErpServer& operator=(const ErpServer&) = delete;

  // "http://127.0.0.1:<port>" and "https://127.0.0.1:<port>", followed by the path.
  std::string http(std::string_view pfad = "") const;
  std::string https(std::string_view pfad = "") const;
  // A port that accepts connections and never answers.
  std::uint16_t schweigen_port() const { return schweigen_; }
  // The certificate of the HTTPS port (self-signed, made at start).
  const std::filesystem::path& zertifikat() const { return zertifikat_; }

  // The served folder: "/" serves index.html, other paths the file of that name.
  const std::filesystem::path& ordner() const { return ordner_; }
  void datei_schreiben(std::string_view name, std::string_view inhalt) const;
  void datei_loeschen(std::string_view name) const;

  // The request log so far: one JSON line per request (method, path, headers, body).
  std::string anfragen() const;

 private:
  ErpServer() = default;

  pid_t pid_ = -1;
  std::filesystem::path arbeit_;
  std::filesystem::path ordner_;
  std::filesystem::path protokoll_;
  std::filesystem::path zertifikat_;
  std::uint16_t http_ = 0;
  std::uint16_t https_ = 0;
  std::uint16_t schweigen_ = 0;
};

}  // namespace quorva::testhilfe
