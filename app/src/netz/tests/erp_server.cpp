#include "erp_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

extern char** environ;

namespace quorva::testhilfe {

namespace {

// Reads lines from fd until "bereit", for at most 30 s.
std::optional<std::vector<std::string>> zeilen_bis_bereit(int fd) {
  std::vector<std::string> zeilen;
  std::string rest;
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < ende) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) < 0) return std::nullopt;
    if (!(p.revents & (POLLIN | POLLHUP))) continue;
    char puffer[512];
    const ssize_t n = ::read(fd, puffer, sizeof puffer);
    if (n <= 0) return std::nullopt;
    rest.append(puffer, static_cast<std::size_t>(n));
    std::size_t pos;
    while ((pos = rest.find('\n')) != std::string::npos) {
      zeilen.push_back(rest.substr(0, pos));
      rest.erase(0, pos + 1);
      if (zeilen.back() == "bereit") return zeilen;
    }
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<ErpServer> ErpServer::starten() {
  std::unique_ptr<ErpServer> s(new ErpServer);
  char vorlage[] = "/tmp/erp-test-XXXXXX";
  if (!::mkdtemp(vorlage)) return nullptr;
  s->arbeit_ = vorlage;
  s->ordner_ = s->arbeit_ / "seite";
  s->protokoll_ = s->arbeit_ / "anfragen.log";
  std::filesystem::create_directory(s->ordner_);

  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
  posix_spawn_file_actions_addopen(&aktionen, 2, s->protokoll_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string skript = QUORVA_ERP_SERVER;
  const std::string ordner = s->ordner_.string();
  std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>(skript.c_str()),
                          const_cast<char*>("--ordner"), const_cast<char*>(ordner.c_str()),
                          nullptr};
  const int rc = ::posix_spawnp(&s->pid_, "python3", &aktionen, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  ::close(rohr[1]);
  if (rc != 0) {
    ::close(rohr[0]);
    s->pid_ = -1;
    std::cerr << "erp_server: python3 not started\n";
    return nullptr;
  }
  const auto zeilen = zeilen_bis_bereit(rohr[0]);
  ::close(rohr[0]);
  if (!zeilen) {
    std::cerr << "erp_server: no ready line\n";
    return nullptr;
  }
  for (const auto& zeile : *zeilen) {
    std::istringstream ein(zeile);
    std::string art;
    ein >> art;
    if (art == "http") ein >> s->http_;
    if (art == "https") {
      std::string pfad;
      ein >> s->https_ >> pfad;
      s->zertifikat_ = pfad;
    }
    if (art == "schweigen") ein >> s->schweigen_;
  }
  if (!s->http_ || !s->https_ || !s->schweigen_) return nullptr;
  return s;
}

ErpServer::~ErpServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  std::error_code fehler;
  if (!arbeit_.empty()) std::filesystem::remove_all(arbeit_, fehler);
}

std::string ErpServer::http(std::string_view pfad) const {
  return "http://127.0.0.1:" + std::to_string(http_) + std::string(pfad);
}

std::string ErpServer::https(std::string_view pfad) const {
  return "https://127.0.0.1:" + std::to_string(https_) + std::string(pfad);
}

void ErpServer::datei_schreiben(std::string_view name, std::string_view inhalt) const {
  const auto ziel = ordner_ / name;
  std::filesystem::create_directories(ziel.parent_path());
  const auto tmp = ziel.string() + ".neu";
  {
    std::ofstream aus(tmp, std::ios::binary | std::ios::trunc);
    aus.write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
  }
  std::filesystem::rename(tmp, ziel);
}

void ErpServer::datei_loeschen(std::string_view name) const {
  std::error_code fehler;
  std::filesystem::remove(ordner_ / name, fehler);
}

std::string ErpServer::anfragen() const {
  std::ifstream ein(protokoll_, std::ios::binary);
  std::ostringstream text;
  text << ein.rdbuf();
  return text.str();
}

}  // namespace quorva::testhilfe
