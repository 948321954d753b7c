#pragma once
// Runs the built print helper as a child process: arguments and environment in, its output,
// exit code and running time out.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace quorva::druckhelfer::test {

struct Lauf {
  std::string ausgabe;  // standard output
  int code = -1;        // exit code; -1 when it did not end by itself
  std::chrono::milliseconds dauer{0};
  int pid = 0;
  long spitze_kb = 0;  // peak resident memory of the helper and the children it waited for
};

struct Aufruf {
  std::vector<std::string> argumente;
  std::vector<std::string> umgebung;  // NAME=value; nothing else is inherited but the sanitizers'
  std::filesystem::path programm;     // default: the built helper
  std::filesystem::path arbeitsordner;  // default: the test's own
  std::chrono::seconds hoechstens{60};  // then the child is killed and the run fails
};

Lauf helfer_starten(const Aufruf& aufruf);

// The helper of this build tree and the folder of the stand-in libraries.
std::filesystem::path gebauter_helfer();
std::filesystem::path attrappen_ordner();

// A fresh folder below the system's temporary folder, removed by the caller.
std::filesystem::path neuer_ordner(const std::string& name);

// A copy of the helper in a folder of its own, with the given file as libpdfium.so beside it
// (none when empty).
std::filesystem::path helfer_kopieren(const std::filesystem::path& ordner,
                                      const std::filesystem::path& bibliothek);

// A private CUPS scheduler of a test's own (tools/cups-privat) in a fresh folder, with the extra
// queues of the script's subcommands `zusaetze` ("rolle", "grau"); CUPS_SERVER of this process
// points at it. Stopped, and its folder removed, when it goes.
class EigenerCupsServer {
 public:
  EigenerCupsServer(const std::string& name, const std::vector<std::string>& zusaetze);
  ~EigenerCupsServer();
  EigenerCupsServer(const EigenerCupsServer&) = delete;
  EigenerCupsServer& operator=(const EigenerCupsServer&) = delete;

  bool bereit() const { return bereit_; }
  const std::filesystem::path& ordner() const { return ordner_; }
  std::string sockel() const { return (ordner_ / "cups.sock").string(); }

 private:
  std::filesystem::path ordner_;
  bool bereit_ = false;
};

// The standard output of a shell command line (a test tool such as gs, qpdf or lpstat).
std::string befehl_ausgabe(const std::string& zeile);

}  // namespace quorva::druckhelfer::test
