#include "plattform/einzelinstanz.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

using namespace quorva::plattform;

namespace {

std::filesystem::path neuer_ordner() {
  char vorlage[] = "/tmp/einzelinstanz-XXXXXX";
  return std::filesystem::path(::mkdtemp(vorlage));
}

TEST(Einzelinstanz, KodierungHinUndZurueck) {
  const Zweitstart start{{"--devtools", "", "mit\nzeile", std::string("a\0b", 3)}, "/home/x", "tok"};
  EXPECT_EQ(zweitstart_lesen(zweitstart_kodieren(start)), start);
  const Zweitstart leer{{}, "", ""};
  EXPECT_EQ(zweitstart_lesen(zweitstart_kodieren(leer)), leer);
}

TEST(Einzelinstanz, KaputteNachrichtenWerdenVerworfen) {
  const std::string gut = zweitstart_kodieren({{"a"}, "/", ""});
  EXPECT_FALSE(zweitstart_lesen(""));
  EXPECT_FALSE(zweitstart_lesen("XXXX"));
  EXPECT_FALSE(zweitstart_lesen(gut.substr(0, gut.size() - 1)));
  EXPECT_FALSE(zweitstart_lesen(gut + "x"));
  std::string riesig = gut;
  riesig[4] = '\xff';
  riesig[5] = '\xff';
  EXPECT_FALSE(zweitstart_lesen(riesig));
}

// A peer of the same user that connects and sends one byte at a time, slowly.
class Rinnsal {
 public:
  Rinnsal(const std::filesystem::path& socket, std::chrono::milliseconds takt) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socket.c_str(), sizeof a.sun_path - 1);
    verbunden_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    faden_ = std::thread([this, takt] {
      const std::string daten = zweitstart_kodieren({{"x"}, "/", ""});
      for (char c : daten) {
        if (ende_) return;
        if (::send(fd_, &c, 1, MSG_NOSIGNAL) != 1) return;
        std::this_thread::sleep_for(takt);
      }
    });
  }
  ~Rinnsal() {
    ende_ = true;
    faden_.join();
    ::close(fd_);
  }
  bool verbunden() const { return verbunden_; }

 private:
  int fd_ = -1;
  bool verbunden_ = false;
  std::atomic<bool> ende_{false};
  std::thread faden_;
};

// Each read step returns at once; the connection has one deadline however slowly it sends,
// and the blocking form gives up at that deadline too.
TEST(Einzelinstanz, LangsamerPeerHaeltNichtAuf) {
  const auto ordner = neuer_ordner();
  auto erster = instanz_beanspruchen(ordner, "probe", {{}, "/", ""});
  ASSERT_TRUE(erster.ok());
  auto& instanz = *std::get<std::unique_ptr<Einzelinstanz>>(erster.wert());
  {
    Rinnsal rinnsal(ordner / "probe.sock", std::chrono::milliseconds(150));
    ASSERT_TRUE(rinnsal.verbunden());
    std::unique_ptr<Uebergabeleser> leser;
    while (!leser) leser = instanz.verbindung_annehmen();
    const auto beginn = std::chrono::steady_clock::now();
    Lesestand stand = Lesestand::mehr;
    auto laengster = std::chrono::steady_clock::duration::zero();
    while (stand == Lesestand::mehr) {
      const auto vor = std::chrono::steady_clock::now();
      stand = leser->weiterlesen();
      laengster = std::max(laengster, std::chrono::steady_clock::now() - vor);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto dauer = std::chrono::steady_clock::now() - beginn;
    EXPECT_EQ(stand, Lesestand::abgebrochen);
    EXPECT_LT(laengster, std::chrono::milliseconds(50));
    EXPECT_GE(dauer, Uebergabeleser::FRIST - std::chrono::milliseconds(50));
    EXPECT_LT(dauer, Uebergabeleser::FRIST + std::chrono::milliseconds(500));
  }
  {
    Rinnsal rinnsal(ordner / "probe.sock", std::chrono::milliseconds(150));
    pollfd p{instanz.lauscher(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    const auto beginn = std::chrono::steady_clock::now();
    EXPECT_FALSE(instanz.annehmen());
    EXPECT_LT(std::chrono::steady_clock::now() - beginn, Uebergabeleser::FRIST + std::chrono::milliseconds(500));
  }
  std::filesystem::remove_all(ordner);
}

TEST(Einzelinstanz, ZweiterStartUebergibtUndEndet) {
  const auto ordner = neuer_ordner();
  auto erster = instanz_beanspruchen(ordner, "probe", {{}, "/", ""});
  ASSERT_TRUE(erster.ok()) << erster.fehler().text;
  auto* instanz = std::get_if<std::unique_ptr<Einzelinstanz>>(&erster.wert());
  ASSERT_NE(instanz, nullptr);

  std::optional<Zweitstart> angekommen;
  std::thread annehmer([&] {
    pollfd p{(*instanz)->lauscher(), POLLIN, 0};
    while (!angekommen && ::poll(&p, 1, 5000) > 0) angekommen = (*instanz)->annehmen();
  });
  const Zweitstart zweiter_start{{"--devtools", "x y"}, "/tmp", "token-1"};
  auto zweiter = instanz_beanspruchen(ordner, "probe", zweiter_start);
  annehmer.join();
  ASSERT_TRUE(zweiter.ok()) << zweiter.fehler().text;
  EXPECT_TRUE(std::holds_alternative<Uebergeben>(zweiter.wert()));
  EXPECT_EQ(angekommen, zweiter_start);

  // Once the first instance is gone, the next start is the first again.
  erster.wert() = Uebergeben{};
  auto dritter = instanz_beanspruchen(ordner, "probe", {{}, "/", ""});
  ASSERT_TRUE(dritter.ok());
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<Einzelinstanz>>(dritter.wert()));
  std::filesystem::remove_all(ordner);
}

TEST(Einzelinstanz, ErsteInstanzImBeendenMachtDenZweitenStartZumErsten) {
  // The running instance has taken its socket away and is about to release the lock (or it
  // died before it could listen): the waiting start takes the lock once it is free.
  const auto ordner = neuer_ordner();
  const int gehalten = ::open((ordner / "probe.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(gehalten, 0);
  ASSERT_EQ(::flock(gehalten, LOCK_EX | LOCK_NB), 0);
  std::thread freigeben([gehalten] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(gehalten);
  });
  auto start = instanz_beanspruchen(ordner, "probe", {{}, "/", ""});
  freigeben.join();
  ASSERT_TRUE(start.ok()) << start.fehler().text;
  auto* instanz = std::get_if<std::unique_ptr<Einzelinstanz>>(&start.wert());
  ASSERT_NE(instanz, nullptr);
  EXPECT_GE((*instanz)->lauscher(), 0);
  start.wert() = Uebergeben{};
  std::filesystem::remove_all(ordner);
}

TEST(Einzelinstanz, EinStartWaehrendDesBeendensWartetBisZumEndeUndWirdErster) {
  // The first instance ends slowly (its print jobs cancel, its logout runs): once it takes no
  // hand-overs, a start waits for it, beyond the few seconds a hand-over may take, and becomes
  // the first instance instead of failing.
  const auto ordner = neuer_ordner();
  auto erster = instanz_beanspruchen(ordner, "probe", {{}, "/", ""});
  ASSERT_TRUE(erster.ok()) << erster.fehler().text;
  auto* instanz = std::get_if<std::unique_ptr<Einzelinstanz>>(&erster.wert());
  ASSERT_NE(instanz, nullptr);
  (*instanz)->uebergaben_beenden();
  std::atomic<bool> fertig{false};
  std::optional<PErgebnis<Anspruch>> zweiter;
  std::thread start([&] {
    zweiter.emplace(instanz_beanspruchen(ordner, "probe", {{"x"}, "/", ""}));
    fertig = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5500));
  EXPECT_FALSE(fertig) << "the start neither handed over nor gave up while the first ends";
  EXPECT_FALSE((*instanz)->annehmen()) << "nothing was handed over";
  erster.wert() = Uebergeben{};  // the first process ends
  start.join();
  ASSERT_TRUE(zweiter && zweiter->ok()) << (zweiter ? zweiter->fehler().text : "");
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<Einzelinstanz>>(zweiter->wert()));
  zweiter->wert() = Uebergeben{};
  std::filesystem::remove_all(ordner);
}

TEST(Einzelinstanz, OrdnerAusDerUmgebung) {
  const auto lauf = neuer_ordner();
  const char* alt = std::getenv("XDG_RUNTIME_DIR");
  const std::string gemerkt = alt ? alt : "";
  ::setenv("XDG_RUNTIME_DIR", lauf.c_str(), 1);
  auto ordner = instanzordner();
  ASSERT_TRUE(ordner.ok()) << ordner.fehler().text;
  EXPECT_EQ(ordner.wert(), lauf);
  if (alt) ::setenv("XDG_RUNTIME_DIR", gemerkt.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::remove_all(lauf);
}

// A runtime folder that is missing or cannot be used gives the guard's own private folder, and
// that folder is made; only a private folder that is not this user's alone is an error, and it
// names the folder.
TEST(Einzelinstanz, UnbrauchbarerLaufzeitordnerGibtDenEigenen) {
  const auto basis = neuer_ordner();
  const auto lauf = basis / "lauf";
  std::filesystem::create_directory(lauf);
  std::ofstream(basis / "datei") << "x";
  std::filesystem::create_symlink(basis / "fehlt", basis / "verweis");
  const auto privat = basis / "privat";
  const struct {
    const char* name;
    std::optional<std::string> laufzeit;
    std::filesystem::path erwartet;
  } faelle[] = {
      {"usable", lauf.string(), lauf},
      {"unset", std::nullopt, privat},
      {"empty", "", privat},
      {"relative", "lauf", privat},
      {"missing", (basis / "fehlt").string(), privat},
      {"a file", (basis / "datei").string(), privat},
      {"a dangling link", (basis / "verweis").string(), privat},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    auto ordner = instanzordner(f.laufzeit ? f.laufzeit->c_str() : nullptr, privat);
    ASSERT_TRUE(ordner.ok()) << ordner.fehler().text;
    EXPECT_EQ(ordner.wert(), f.erwartet);
    EXPECT_EQ(std::filesystem::is_directory(privat), f.erwartet == privat);
    // The guard works in it.
    auto anspruch = instanz_beanspruchen(ordner.wert(), "probe", {{}, "/", ""});
    ASSERT_TRUE(anspruch.ok()) << anspruch.fehler().text;
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<Einzelinstanz>>(anspruch.wert()));
    std::filesystem::remove_all(privat);
  }

  // A private folder open to others, and one that is a file, are refused with their path.
  std::filesystem::create_directory(privat);
  ::chmod(privat.c_str(), 0755);
  for (const char* name : {"open", "file"}) {
    SCOPED_TRACE(name);
    auto ordner = instanzordner(nullptr, privat);
    ASSERT_FALSE(ordner.ok());
    EXPECT_NE(ordner.fehler().text.find("Einzelinstanz"), std::string::npos) << ordner.fehler().text;
    EXPECT_NE(ordner.fehler().text.find(privat.string()), std::string::npos) << ordner.fehler().text;
    std::filesystem::remove_all(privat);
    std::ofstream(privat) << "x";
  }
  std::filesystem::remove_all(basis);
}

}  // namespace
