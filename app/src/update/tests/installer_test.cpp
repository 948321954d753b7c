// The installer start with a stand-in for pkexec on the PATH that records its arguments, its
// parent, its session and its open descriptors. A program of its own, since the restart case
// forks the test process.

#include "update/installer.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "hilfen.hpp"

namespace quorva::update {
namespace {

namespace fs = std::filesystem;

// An open descriptor without close-on-exec, as a library might leave one.
constexpr int FREMDER_DESKRIPTOR = 57;

bool warten_auf(const fs::path& datei) {
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < ende) {
    if (fs::exists(datei)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::vector<std::string> zeilen(const fs::path& datei) {
  std::ifstream ein(datei);
  std::vector<std::string> aus;
  for (std::string z; std::getline(ein, z);) aus.push_back(z);
  return aus;
}

std::string wert(const std::vector<std::string>& zeilen, std::string_view name) {
  for (const std::string& z : zeilen)
    if (z.starts_with(std::string(name) + " ")) return z.substr(name.size() + 1);
  return "";
}

void ausfuehrbar_schreiben(const fs::path& pfad, const std::string& text) {
  test::schreiben(pfad, text);
  fs::permissions(pfad, fs::perms::owner_all);
}

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = ordner_.pfad() / "bin";
    fs::create_directories(bin_);
    // The stand-in writes its record under a temporary name and renames it when complete; it
    // takes a moment, as an install would.
    ausfuehrbar_schreiben(bin_ / "pkexec",
                          "#!/bin/sh\n"
                          "aus=" + (ordner_.pfad() / "pkexec.txt").string() + "\n"
                          "{\n"
                          "  for a in \"$@\"; do echo \"arg $a\"; done\n"
                          "  echo \"ppid $PPID\"\n"
                          "  echo \"sid $(cut -d' ' -f6 /proc/$$/stat)\"\n"
                          "  echo \"fds $(ls /proc/$$/fd | tr '\\n' ' ')\"\n"
                          "} > \"$aus.neu\"\n"
                          "sleep 0.3\n"
                          "mv \"$aus.neu\" \"$aus\"\n");
    ausfuehrbar_schreiben(ordner_.pfad() / "huelle",
                          "#!/bin/sh\n"
                          "aus=" + (ordner_.pfad() / "neustart.txt").string() + "\n"
                          "test -e " + (ordner_.pfad() / "pkexec.txt").string() +
                              " && echo nach_install > \"$aus.neu\"\n"
                          "echo \"arg0 $0\" >> \"$aus.neu\"\n"
                          "mv \"$aus.neu\" \"$aus\"\n");
    alter_pfad_ = std::getenv("PATH");
    ::setenv("PATH", (bin_.string() + ":" + alter_pfad_).c_str(), 1);
    const int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, FREMDER_DESKRIPTOR), FREMDER_DESKRIPTOR);
    ::close(fd);
  }
  void TearDown() override {
    ::setenv("PATH", alter_pfad_.c_str(), 1);
    ::close(FREMDER_DESKRIPTOR);
  }

  Installerstart start(bool neustart) {
    return {ordner_.pfad() / "update" / "Quorva-Suite-Buero-1.2.4-linux-amd64.deb", neustart,
            ordner_.pfad() / "huelle"};
  }

  // The stand-in's record: its arguments, not in our session, not our child, no descriptor of
  // ours but the standard three.
  void pruefen_gestartet(const std::vector<std::string>& z, pid_t shell) {
    std::vector<std::string> argumente;
    for (const std::string& zeile : z)
      if (zeile.starts_with("arg ")) argumente.push_back(zeile.substr(4));
    EXPECT_EQ(argumente, (std::vector<std::string>{"apt-get", "install", "--yes",
                                                   start(false).paket.string()}));
    EXPECT_NE(wert(z, "ppid"), std::to_string(shell));
    EXPECT_NE(wert(z, "sid"), std::to_string(::getsid(0)));
    std::istringstream fds(wert(z, "fds"));
    for (std::string fd; fds >> fd;) {
      EXPECT_NE(fd, std::to_string(FREMDER_DESKRIPTOR));
    }
  }

  test::TempOrdner ordner_;
  fs::path bin_;
  std::string alter_pfad_;
};

TEST_F(InstallerTest, BefehlOhneShell) {
  EXPECT_EQ(installer_befehl("/home/a b/update/x.deb"),
            (std::vector<std::string>{"pkexec", "apt-get", "install", "--yes", "/home/a b/update/x.deb"}));
}

TEST_F(InstallerTest, StartetLosgeloestUndKehrtSofortZurueck) {
  const auto vorher = std::chrono::steady_clock::now();
  ASSERT_TRUE(installer_starten(start(false)).ok());
  // Nobody waits for the installer (the stand-in takes 300 ms).
  EXPECT_FALSE(fs::exists(ordner_.pfad() / "pkexec.txt"));
  EXPECT_LT(std::chrono::steady_clock::now() - vorher, std::chrono::seconds(5));
  ASSERT_TRUE(warten_auf(ordner_.pfad() / "pkexec.txt"));
  pruefen_gestartet(zeilen(ordner_.pfad() / "pkexec.txt"), ::getpid());
  // Without the restart nothing starts the shell again.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(ordner_.pfad() / "neustart.txt"));
}

TEST_F(InstallerTest, NeustartNachInstallUndEndeDerHuelle) {
  // A child stands for the shell: it starts the install with the restart and exits at once.
  const pid_t shell = ::fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) ::_exit(installer_starten(start(true)).ok() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(shell, &status, 0), shell);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(warten_auf(ordner_.pfad() / "neustart.txt"));
  const auto z = zeilen(ordner_.pfad() / "pkexec.txt");
  pruefen_gestartet(z, shell);
  // The shell came back after the install had finished.
  EXPECT_EQ(zeilen(ordner_.pfad() / "neustart.txt"),
            (std::vector<std::string>{"nach_install", "arg0 " + start(true).programm.string()}));
}

TEST_F(InstallerTest, OhnePkexecGescheitert) {
  ::setenv("PATH", (ordner_.pfad() / "leer").c_str(), 1);
  const auto r = installer_starten(start(true));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.fehler(), "entity not found");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(ordner_.pfad() / "neustart.txt"));
}

TEST_F(InstallerTest, NichtAusfuehrbaresPkexec) {
  // On the PATH but not executable: skipped, as execvp would.
  fs::permissions(bin_ / "pkexec", fs::perms::owner_read | fs::perms::owner_write);
  ::setenv("PATH", bin_.c_str(), 1);
  const auto r = installer_starten(start(false));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.fehler(), "entity not found");
}

}  // namespace
}  // namespace quorva::update
