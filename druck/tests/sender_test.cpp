// The sender's thread: texts reach the spooler whole and in order however the caller reuses
// its memory, a failed write ends the job with its own error, and a cancel stops both threads.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drucker/sender.hpp"

namespace quorva::druckhelfer {
namespace {

// A spooler that takes the texts; the write of text number `halt` waits until it is let go.
struct Spooler {
  std::mutex m;
  std::condition_variable cv;
  std::string erhalten;
  int geschrieben = 0;
  int halt = -1;
  bool haelt = false;  // the write of text `halt` has begun
  bool los = false;
  int fehler_bei = -1;

  Ergebnis<void> schreiben(std::string_view text) {
    std::unique_lock l(m);
    if (geschrieben == halt) {
      haelt = true;
      cv.notify_all();
      cv.wait(l, [&] { return los; });
    }
    if (geschrieben++ == fehler_bei) {
      return fehlschlag(fehler_aus_text(Fehlerart::druck, "cupsWriteRequestData: HTTP 500"));
    }
    erhalten += text;
    return {};
  }
  void warten_bis_gehalten() {
    std::unique_lock l(m);
    cv.wait(l, [&] { return haelt; });
  }
  void loslassen() {
    const std::lock_guard l(m);
    los = true;
    cv.notify_all();
  }
};

Schreiber schreiber(Spooler& s) {
  return [&s](std::string_view t) { return s.schreiben(t); };
}

TEST(Sender, TextsArriveWholeAndInOrderWhileTheCallerReusesItsBuffer) {
  Spooler spooler;
  std::string erwartet;
  {
    // A small bound, so that the caller waits for the writer again and again.
    Sender sender(schreiber(spooler), 4096);
    std::string puffer;
    for (int i = 0; i < 2000; ++i) {
      // One buffer, overwritten as soon as the sender has it; some texts beyond the bound.
      puffer.assign(static_cast<std::size_t>(1 + (i * 7919) % (i % 97 == 0 ? 20000 : 3000)),
                    static_cast<char>('a' + i % 26));
      erwartet += puffer;
      ASSERT_TRUE(sender.schicken(puffer));
      puffer.assign(puffer.size(), '#');
    }
    ASSERT_TRUE(sender.abwarten());
    const std::lock_guard l(spooler.m);
    EXPECT_EQ(spooler.erhalten, erwartet);
    EXPECT_EQ(spooler.geschrieben, 2000);
  }
  // An empty sender waits for nothing.
  Sender leer(schreiber(spooler));
  EXPECT_TRUE(leer.abwarten());
}

// A text handed over is written from its own memory, in order with the copied ones.
TEST(Sender, AHandedOverTextIsWrittenFromItsOwnMemory) {
  std::vector<const char*> adressen;
  std::string erhalten;
  std::mutex m;
  {
    Sender sender([&](std::string_view t) -> Ergebnis<void> {
      const std::lock_guard l(m);
      adressen.push_back(t.data());
      erhalten += t;
      return {};
    });
    std::vector<const char*> eigene;
    for (int i = 0; i < 20; ++i) {
      std::string text(70000, static_cast<char>('a' + i));
      eigene.push_back(text.data());
      ASSERT_TRUE(i % 2 == 0 ? sender.uebergeben(std::move(text)) : sender.schicken("-"));
    }
    ASSERT_TRUE(sender.abwarten());
    const std::lock_guard l(m);
    ASSERT_EQ(adressen.size(), 20U);
    for (std::size_t i = 0; i < 20; i += 2) EXPECT_EQ(adressen[i], eigene[i]) << i;
  }
  std::string erwartet;
  for (int i = 0; i < 20; ++i) erwartet += i % 2 == 0 ? std::string(70000, static_cast<char>('a' + i)) : "-";
  EXPECT_TRUE(erhalten == erwartet);
}

TEST(Sender, ACallerBeyondTheBoundWaitsForTheWriter) {
  Spooler spooler;
  spooler.halt = 0;
  Sender sender(schreiber(spooler), 100);
  // One text always, however long; the writer holds it.
  ASSERT_TRUE(sender.schicken(std::string(500, 'a')));
  spooler.warten_bis_gehalten();
  ASSERT_TRUE(sender.schicken(std::string(60, 'b')));
  std::atomic<bool> losgelassen = false;
  std::atomic<bool> danach = false;
  std::thread dritter([&] {
    EXPECT_TRUE(sender.schicken(std::string(60, 'c')));
    // 60 + 60 bytes exceed the bound: this text is queued only once the writer took the second.
    danach = losgelassen.load();
  });
  losgelassen = true;
  spooler.loslassen();
  dritter.join();
  EXPECT_TRUE(danach);
  ASSERT_TRUE(sender.abwarten());
  const std::lock_guard l(spooler.m);
  EXPECT_EQ(spooler.erhalten, std::string(500, 'a') + std::string(60, 'b') + std::string(60, 'c'));
}

TEST(Sender, AFailedWriteInMidJobGivesItsErrorAndNothingAfterItIsWritten) {
  Spooler spooler;
  spooler.fehler_bei = 3;
  Sender sender(schreiber(spooler), 64);
  bool gescheitert = false;
  Fehler fehler;
  // The caller learns of the failure at a later text, or at the latest when it waits.
  for (int i = 0; i < 1000 && !gescheitert; ++i) {
    auto r = sender.schicken(std::string(40, static_cast<char>('a' + i % 26)));
    if (!r) {
      gescheitert = true;
      fehler = r.fehler();
    }
  }
  auto r = sender.abwarten();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.fehler().art, Fehlerart::druck);
  EXPECT_EQ(r.fehler().text, "cupsWriteRequestData: HTTP 500");
  // The bound holds the caller back until each write is done, so it learns of it soon.
  EXPECT_TRUE(gescheitert);
  EXPECT_EQ(fehler.art, r.fehler().art);
  EXPECT_EQ(fehler.text, r.fehler().text);
  EXPECT_FALSE(sender.schicken("x"));
  const std::lock_guard l(spooler.m);
  EXPECT_EQ(spooler.geschrieben, 4);
  EXPECT_EQ(spooler.erhalten, std::string(40, 'a') + std::string(40, 'b') + std::string(40, 'c'));
}

TEST(Sender, ACancelDuringAWriteDropsTheRestAndStopsBothThreads) {
  Spooler spooler;
  spooler.halt = 1;
  Sender sender(schreiber(spooler));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(sender.schicken(std::string(10, static_cast<char>('a' + i))));
  spooler.warten_bis_gehalten();
  // The cancel waits for the write in progress, so that the connection is free afterwards.
  std::atomic<bool> losgelassen = false;
  std::atomic<bool> danach = false;
  std::thread abbruch([&] {
    sender.verwerfen();
    danach = losgelassen.load();
  });
  // The writer is let go once the cancel has begun: the sender then takes no more texts.
  while (sender.schicken("p")) std::this_thread::yield();
  losgelassen = true;
  spooler.loslassen();
  abbruch.join();
  EXPECT_TRUE(danach);
  EXPECT_FALSE(sender.schicken("zu spät"));
  EXPECT_FALSE(sender.abwarten());
  const std::lock_guard l(spooler.m);
  EXPECT_EQ(spooler.erhalten, std::string(10, 'a') + std::string(10, 'b'));
  EXPECT_EQ(spooler.geschrieben, 2);
}

TEST(Sender, DestroyedWithTextsQueuedItEndsWithoutWaitingForThem) {
  Spooler spooler;
  std::string alle;
  {
    Sender sender(schreiber(spooler));
    for (int i = 0; i < 200; ++i) {
      const std::string text(1000, static_cast<char>('a' + i % 26));
      alle += text;
      ASSERT_TRUE(sender.schicken(text));
    }
  }
  // What was written before the end is the beginning of the texts, in whole texts.
  const std::lock_guard l(spooler.m);
  EXPECT_EQ(spooler.erhalten, alle.substr(0, spooler.erhalten.size()));
  EXPECT_EQ(spooler.erhalten.size(), 1000U * static_cast<std::size_t>(spooler.geschrieben));
}

}  // namespace
}  // namespace quorva::druckhelfer
