#include "main/laufereignisse.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "plattform/double.hpp"

using namespace quorva::main;
using namespace quorva::plattform;

namespace {

Fensteroptionen fo(std::string label, std::optional<Rechteck> platz = std::nullopt) {
  Fensteroptionen o;
  o.label = std::move(label);
  o.platz = platz;
  return o;
}


using namespace std::chrono_literals;

TEST(Einmalplatz, LaeuftGenauEinmalAusVielenThreads) {
  std::atomic<int> laeufe{0};
  Einmalplatz platz([&] { ++laeufe; });
  std::atomic<int> gewonnen{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, kopie = platz] {
      if (kopie.ausfuehren()) ++gewonnen;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(laeufe.load(), 1);
  EXPECT_EQ(gewonnen.load(), 1);
  EXPECT_FALSE(platz.ausfuehren());
}

TEST(Einmalplatz, WerfenderRueckrufLeertDenPlatz) {
  int laeufe = 0;
  Einmalplatz platz([&] {
    ++laeufe;
    throw std::runtime_error("x");
  });
  EXPECT_THROW(platz.ausfuehren(), std::runtime_error);
  EXPECT_FALSE(platz.ausfuehren());
  EXPECT_EQ(laeufe, 1);
}

// A sleeper that wakes after the platform is gone posts into nothing: it holds the posting
// handle, not the platform (under AddressSanitizer a plain reference is a use after free).
TEST(Einmalplatz, SchlaeferUeberlebtDiePlattform) {
  auto p = std::make_unique<PlattformDouble>();
  std::atomic<int> laeufe{0};
  Einmalplatz platz([&] { ++laeufe; });
  nach_wartezeit(*p, platz, 20ms);
  std::atomic<bool> abgemeldet{false};
  beenden_fortsetzung(*p, platz, std::vector<std::string>{"s"}, [&](const auto&, auto) {
    std::this_thread::sleep_for(20ms);
    abgemeldet = true;
  });
  p.reset();
  while (!abgemeldet.load()) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(laeufe.load(), 0);
}

// Sweep first: the page shows at once; the sleeper later finds the slot empty.
TEST(Einmalplatz, FortsetzungVorDemSchlaefer) {
  PlattformDouble p;
  int seite = 0;
  Einmalplatz platz([&] { ++seite; });
  nach_wartezeit(p, platz, 30ms);
  std::atomic<int> abgemeldet{0};
  std::chrono::seconds frist{};
  start_fortsetzung(platz, std::vector<std::string>{"erp_session"}, [&](const std::vector<std::string>& c, auto zeit) {
    frist = zeit;
    abgemeldet += static_cast<int>(c.size());
  });
  EXPECT_EQ(seite, 1);
  while (abgemeldet.load() == 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(frist, 5s);
  std::this_thread::sleep_for(60ms);
  p.abarbeiten();
  EXPECT_EQ(seite, 1);
}

// The sleeper first: its post runs the slot on the main thread; the late sweep still logs out
// but shows nothing again. An empty list starts no logout.
TEST(Einmalplatz, SchlaeferVorDerFortsetzung) {
  PlattformDouble p;
  int seite = 0;
  Einmalplatz platz([&] { ++seite; });
  nach_wartezeit(p, platz, 1ms);
  while (p.abarbeiten() == 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(seite, 1);
  bool abgemeldet = false;
  start_fortsetzung(platz, std::vector<std::string>{}, [&](const auto&, auto) { abgemeldet = true; });
  EXPECT_EQ(seite, 1);
  std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(abgemeldet);

  // A late sweep that removed sessions still logs them out (5 s), without a second page.
  std::atomic<int> spaet{0};
  std::atomic<long long> frist{0};
  start_fortsetzung(platz, std::vector<std::string>{"a=1", "b=2"},
                    [&](const std::vector<std::string>& c, std::chrono::seconds zeit) {
                      frist = zeit.count();
                      spaet += static_cast<int>(c.size());
                    });
  while (spaet.load() == 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(spaet.load(), 2);
  EXPECT_EQ(frist.load(), 5);
  EXPECT_EQ(seite, 1);
}

// At quit the sleeper can come first: the logout that ends later posts again, and the final
// action still runs only once.
TEST(Einmalplatz, BeendenSchlaeferVorDerAbmeldung) {
  PlattformDouble p;
  std::atomic<int> aktion{0};
  Einmalplatz platz([&] { ++aktion; });
  nach_wartezeit(p, platz, 1ms);
  while (p.abarbeiten() == 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(aktion.load(), 1);
  std::atomic<bool> fertig{false};
  beenden_fortsetzung(p, platz, std::vector<std::string>{"a"}, [&](const auto&, auto) { fertig = true; });
  while (!fertig) std::this_thread::sleep_for(1ms);
  std::size_t gelaufen = 0;
  while ((gelaufen = p.abarbeiten()) == 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(gelaufen, 1u);
  EXPECT_EQ(aktion.load(), 1);
}

// At quit: the logout's own post runs the final action; a loop that has ended drops the post.
TEST(Einmalplatz, BeendenNachDerAbmeldung) {
  PlattformDouble p;
  std::atomic<int> aktion{0};
  Einmalplatz platz([&] { ++aktion; });
  std::atomic<bool> fertig{false};
  beenden_fortsetzung(p, platz, std::vector<std::string>{"a"}, [&](const auto&, std::chrono::seconds zeit) {
    EXPECT_EQ(zeit, 2s);
    fertig = true;
  });
  while (!fertig) std::this_thread::sleep_for(1ms);
  while (p.abarbeiten() == 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(aktion.load(), 1);

  Einmalplatz spaet([&] { ++aktion; });
  p.schleife_beendet();
  einmal_rueckruf(p, spaet);
  EXPECT_EQ(p.abarbeiten(), 0u);
  EXPECT_EQ(aktion.load(), 1);
}

TEST(Laufereignisse, NurDasEndeSchreibtDenStartbericht) {
  Laufereignisse ereignisse;
  ereignisse(Laufereignis::ende);  // no writer registered yet: nothing happens
  int geschrieben = 0;
  ereignisse.startprotokoll_setzen([&] { ++geschrieben; });
  ereignisse(Laufereignis::bereit);
  EXPECT_EQ(geschrieben, 0);
  ereignisse(Laufereignis::ende);
  EXPECT_EQ(geschrieben, 1);
}

TEST(Laufereignisse, ZweiteInstanzHoltNurDasFensterNachVorn) {
  PlattformDouble p;
  ASSERT_TRUE(p.fenster_erstellen(fo("main")).ok());
  zweite_instanz({"--devtools"}, "/tmp", [&] { p.fenster_nach_vorn("main", ""); });
  const auto protokoll = p.protokoll();
  EXPECT_EQ(protokoll.back(), "fenster_nach_vorn main");
  EXPECT_EQ(protokoll.size(), 2u);
}

}  // namespace
