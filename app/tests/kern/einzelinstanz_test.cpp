#include "plattform/einzelinstanz.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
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

TEST(Einzelinstanz, OrdnerAusDerUmgebung) {
  const char* alt = std::getenv("XDG_RUNTIME_DIR");
  const std::string gemerkt = alt ? alt : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  auto ordner = instanzordner();
  ASSERT_TRUE(ordner.ok());
  EXPECT_EQ(ordner.wert(), "/run/user/4242");
  if (alt) ::setenv("XDG_RUNTIME_DIR", gemerkt.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
