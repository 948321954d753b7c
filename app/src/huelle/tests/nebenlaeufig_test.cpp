/*
 * Runs the shell's state operations, its file writers and the printer queues from several threads
 * and checks what is left behind. The threads of the first four tests are std::jthread objects in
 * an inner block, so leaving the block joins them and the checks after it see a finished state.
 * The queue tests steer their order with promises and shared futures instead of sleeping, and wait
 * until the queues are idle before they compare the recorded sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "huelle/druckerschlangen.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "huelle/schreiber.hpp"
#include "testhilfe.hpp"

namespace quorva::huelle {
namespace {

namespace fs = std::filesystem;

TEST(Nebenlaeufig, SpeichernAusVielenThreadsHinterlaesstDenNeuestenStand) {
  Testordner ordner;
  einstellungen::Einstellungen e;
  e.server = "https://erp.firma.example";
  auto h = test_huelle(ordner.pfad(), e);
  constexpr int THREADS = 8;
  constexpr int RUNDEN = 25;
  std::atomic<int> fehler{0};
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([&, t] {
        for (int r = 0; r < RUNDEN; ++r) {
          {
            // The access has its own block because it holds the main lock until it goes, and
            // einstellungen_speichern needs that lock for its copy; the mutex is not recursive.
            auto z = h->zustand_sperren();
            // Thread and round go into the values, so no two rounds make the same text ("Drucker
            // 3-7" occurs once) and an outdated file cannot pass for the newest.
            z->fensterplatz = einstellungen::Fensterplatz{t, r, 1000 + t, 700 + r, (r % 2) == 0};
            z->drucker.a4 = "Drucker " + std::to_string(t) + "-" + std::to_string(r);
          }
          if (!einstellungen_speichern(*h)) ++fehler;
        }
      });
    }
  }
  EXPECT_EQ(fehler.load(), 0);
  // Made from the state in memory after the join. Whichever thread changed it last, the file must
  // match; a save that let an older copy overwrite a newer one would show here.
  const std::string erwartet =
      einstellungen::einstellungen_json(einstellungen_aus_zustand(*h->zustand_sperren()));
  EXPECT_EQ(lesen(ordner.pfad() / "einstellungen.json"), erwartet);
  for (const auto& eintrag : fs::directory_iterator(ordner.pfad()))
    EXPECT_FALSE(eintrag.path().string().ends_with(".tmp")) << eintrag.path();
}

TEST(Nebenlaeufig, AnmeldungAusVielenThreadsHinterlaesstDenNeuestenStand) {
  Testordner ordner;
  auto h = test_huelle(ordner.pfad());
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (int r = 0; r < 20; ++r) {
          // Eight threads share three systems, for example 0, 3 and 6 all use s0, so they compete
          // for the same e-mail list and theme.
          email_eintragen(*h, "https://s" + std::to_string(t % 3) + ".example",
                          "n" + std::to_string(t) + "." + std::to_string(r) + "@firma.example");
          thema_merken(*h, "https://s" + std::to_string(t % 3) + ".example",
                       r % 2 ? anmeldung::Thema::dark : anmeldung::Thema::light);
          protokoll(*h, "thema", "runde " + std::to_string(r));
        }
      });
    }
  }
  // A text taken earlier may reach the writer later. Without its number it would replace the newer
  // one, and the file would differ from memory.
  EXPECT_EQ(lesen(ordner.pfad() / "anmeldung.json"),
            anmeldung::anmeldung_json(h->zustand_sperren()->anmeldung));
}

TEST(Nebenlaeufig, ProtokollzeilenBleibenGanzWaehrendDasProtokollGekuerztWird) {
  Testordner ordner;
  auto h = test_huelle(ordner.pfad());
  constexpr int THREADS = 8;
  constexpr int ZEILEN = 400;
  const std::string fuellung(900, 'x');  // 8 * 400 lines of ~1 KiB: the log is cut many times
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < ZEILEN; ++i)
          protokoll(*h, "druck", "t" + std::to_string(t) + " " + std::to_string(i) + " " + fuellung + " ende");
      });
    }
    // A ninth thread writes the start log while the others append and cut the main log.
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) startprotokoll_schreiben(*h);
    });
  }
  const std::string text = lesen(ordner.pfad() / "protokoll.log");
  // The slack of 2048 bytes is room for about two of this test's lines above the limit.
  EXPECT_LE(text.size(), dateien::PROTOKOLL_GRENZE + 2048);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // Matches a line from its first word to "ende" with exactly 900 fill characters, so a line cut
  // at the front or mixed with another thread's text fails.
  const std::regex zeile(R"(\S+ druck t\d \d+ x{900} ende)");
  std::istringstream strom(text);
  int anzahl = 0;
  for (std::string z; std::getline(strom, z); ++anzahl) ASSERT_TRUE(std::regex_match(z, zeile)) << z.substr(0, 80);
  // Of 3200 lines written, more than 500 must remain: cutting keeps a good part of the log, and
  // the loop above has really checked something.
  EXPECT_GT(anzahl, 500);
  const std::string start = lesen(ordner.pfad() / "startup.log");
  // Fifty calls leave a single line, so a call replaces the text of the start log and does not
  // append to it.
  EXPECT_EQ(std::count(start.begin(), start.end(), '\n'), 1);
}

TEST(Nebenlaeufig, OperationenAusVielenThreads) {
  Testordner ordner;
  auto h = test_huelle(ordner.pfad());
  {
    auto z = h->zustand_sperren();
    for (std::uint32_t f = 0; f < 4; ++f) {
      const std::string label = f == 0 ? "main" : "erp-" + std::to_string(f + 1);
      Fenstereintrag e;
      for (std::uint32_t i = 1; i <= 5; ++i) {
        // Window f gets the ids f * 10 + 1 to f * 10 + 5: main has 1 to 5, erp-4 has 31 to 35.
        const std::uint32_t id = f * 10 + i;
        tabs::tab_hinzufuegen(e.tabliste, id, false);
        z->tabs[id] = Tabeintrag{};
        z->labels[tab_label(id)] = TabZuordnung{label, id};
      }
      z->fenster[label] = std::move(e);
    }
  }
  std::vector<std::string> fenster = {"main", "erp-2", "erp-3", "erp-4"};
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 6; ++t) {
      threads.emplace_back([&, t] {
        for (int r = 0; r < 200; ++r) {
          // Round 7 gives 3 * 10 + 1 + 2 = 33. As 4 and 5 share no factor, 20 rounds in a row
          // visit all 20 tabs.
          const std::uint32_t id = static_cast<std::uint32_t>((r % 4) * 10 + 1 + (r % 5));
          // Reading the owner and moving the tab are two separate holds of the lock. Another
          // thread may move the tab in between; the source is then wrong and the move is refused,
          // so its result is not checked here.
          const auto besitz = zuordnung_lesen(*h, tab_label(id));
          if (besitz) {
            const auto& quelle = std::get<TabZuordnung>(*besitz).fenster;
            tab_umhaengen(*h, id, quelle, fenster[static_cast<std::size_t>(t + r) % 4]);
          }
          aktives_fenster_setzen(*h, fenster[static_cast<std::size_t>(r) % 4]);
          (void)aktives_fenster(*h);
          (void)fenster_labels(*h);
          (void)ist_testsystem(*h, tab_label(id));
          thema_setzen(*h, "https://s.example", r % 2 ? anmeldung::Thema::dark : anmeldung::Thema::light,
                       std::nullopt);
        }
      });
    }
  }
  // Every tab is in exactly one window, and its owner entry names that window.
  auto z = h->zustand_sperren();
  std::size_t gesamt = 0;
  for (const auto& [label, f] : z->fenster) {
    gesamt += f.tabliste.ids.size();
    // Holds because moving a window's last tab away is refused.
    EXPECT_FALSE(f.tabliste.ids.empty());
    for (auto id : f.tabliste.ids)
      EXPECT_EQ(std::get<TabZuordnung>(z->labels.at(tab_label(id))).fenster, label);
  }
  // Four windows with five tabs. A tab listed in two windows would fail the owner check above, so
  // the sum of 20 also rules out a lost one.
  EXPECT_EQ(gesamt, 20u);
}

// Entries of one printer run one after another in their order, on a thread that waits for no
// other printer; ended queues run nothing more and release what waited.
TEST(Nebenlaeufig, DruckerschlangenReihenJeDruckerUndNichtsNachDemEnde) {
  Druckerschlangen schlangen;
  std::mutex m;
  std::vector<std::string> reihe;
  int zugleich = 0, hoechstens = 0;
  const auto notieren = [&](const std::string& was) {
    std::lock_guard lock(m);
    reihe.push_back(was);
  };
  std::promise<void> etikett_lief;
  auto etikett = etikett_lief.get_future().share();
  std::promise<void> a4_frei;
  auto frei = a4_frei.get_future().share();
  std::promise<void> a4_lief;
  auto a4_laeuft = a4_lief.get_future();
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(schlangen.einreihen("A4", [&, i, frei, etikett] {
      {
        std::lock_guard lock(m);
        // Keeps the largest number of A4 entries seen running together. The guard ends before
        // notieren is called, which locks m itself and would otherwise deadlock.
        hoechstens = std::max(hoechstens, ++zugleich);
      }
      // The first A4 entry holds its printer until the label printer has run its own entry.
      if (i == 0) {
        // Tells the test that entry 0 has left the queue and is running, which makes the count of
        // waiting entries below exact: 5 - 1 = 4.
        a4_lief.set_value();
        EXPECT_EQ(etikett.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        frei.wait();
      }
      notieren("A4 " + std::to_string(i));
      std::lock_guard lock(m);
      --zugleich;
    }));
  ASSERT_TRUE(schlangen.einreihen("Etikett", [&] {
    notieren("Etikett");
    etikett_lief.set_value();
  }));
  EXPECT_EQ(etikett.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(a4_laeuft.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(schlangen.wartend("A4"), 4u);
  a4_frei.set_value();
  ASSERT_TRUE(schlangen.leer_abwarten(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
  // "Etikett" comes first because "A4 0" is recorded only after a4_frei is set, and that happens
  // after the label entry has run.
  EXPECT_EQ(reihe, (std::vector<std::string>{"Etikett", "A4 0", "A4 1", "A4 2", "A4 3", "A4 4"}));
  EXPECT_EQ(hoechstens, 1);
  EXPECT_EQ(schlangen.laufend(), 0u);

  // The end: the entry that runs finishes, the waiting ones are released unrun, new ones too.
  std::promise<void> weiter;
  auto w = weiter.get_future().share();
  std::promise<void> laeuft;
  auto begonnen = laeuft.get_future();  // taken before the entry may set it
  ASSERT_TRUE(schlangen.einreihen("A4", [&, w] {
    laeuft.set_value();
    // Keeps this entry running across beenden, which must therefore return without waiting for it,
    // or the test would hang.
    w.wait();
    notieren("letzter");
  }));
  begonnen.wait();
  // The waiting entry captures a copy of marke, which raises the count above 1. Back at 1, the
  // entry has been destroyed and not merely skipped.
  auto marke = std::make_shared<int>(0);
  ASSERT_TRUE(schlangen.einreihen("A4", [&, marke] { notieren("nie"); }));
  schlangen.beenden();
  EXPECT_EQ(marke.use_count(), 1) << "a waiting entry is released at the end";
  EXPECT_FALSE(schlangen.einreihen("Etikett", [&, marke] { notieren("nie"); }));
  EXPECT_EQ(marke.use_count(), 1);
  // The deadline is already reached and the running entry still waits for weiter, so the queues
  // cannot be idle.
  EXPECT_FALSE(schlangen.leer_abwarten(std::chrono::steady_clock::now()));
  weiter.set_value();
  ASSERT_TRUE(schlangen.leer_abwarten(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
  EXPECT_EQ(reihe.back(), "letzter");
  EXPECT_EQ(std::count(reihe.begin(), reihe.end(), "nie"), 0);
}

// The places of one sender keep its order: an entry waits for the sender's earlier places, one
// given up holds up nothing, another sender's entries never wait for them; the end drops what
// waits, in the order it would have run, and tells each why.
TEST(Nebenlaeufig, DruckerschlangenHaltenDieReihenfolgeEinesAbsenders) {
  Druckerschlangen schlangen;
  std::mutex m;
  std::vector<std::string> reihe;
  const auto notieren = [&](const std::string& was) {
    std::lock_guard lock(m);
    reihe.push_back(was);
  };
  const auto eintrag = [&](const std::string& name) {
    // One function runs the entry and the other is told why it was dropped: "drei" notes either
    // "drei" or "drei beenden".
    return Schlangeneintrag{[&, name] { notieren(name); },
                            [&, name](std::string_view grund) { notieren(name + " " + std::string(grund)); }};
  };
  const auto warten = [&] {
    return schlangen.leer_abwarten(std::chrono::steady_clock::now() + std::chrono::seconds(20));
  };
  auto eins = schlangen.platz_nehmen("main");
  auto zwei = schlangen.platz_nehmen("main");
  auto drei = schlangen.platz_nehmen("main");
  auto fremd = schlangen.platz_nehmen("erp-2");
  // The third place of main: it waits for eins and zwei although its printer is free, while the
  // entry of erp-2 goes past it.
  schlangen.einreihen(std::move(drei), "A4", eintrag("drei"));
  schlangen.einreihen(std::move(fremd), "A4", eintrag("fremd"));
  ASSERT_TRUE(warten());
  EXPECT_EQ(reihe, std::vector<std::string>{"fremd"});
  // leer_abwarten has returned true all the same: an entry still waiting for its turn does not
  // keep the queues busy and is counted here.
  EXPECT_EQ(schlangen.vorgemerkt(), 1u);
  // eins is still open, so giving up zwei does not yet let drei through.
  zwei.aufgeben();
  EXPECT_EQ(schlangen.vorgemerkt(), 1u);
  // Fills the last open place before drei, which now gets its turn as well.
  schlangen.einreihen(std::move(eins), "Etikett", eintrag("eins"));
  ASSERT_TRUE(warten());
  EXPECT_EQ(schlangen.vorgemerkt(), 0u);
  std::sort(reihe.begin() + 1, reihe.end());  // two printers: their threads run side by side
  EXPECT_EQ(reihe, (std::vector<std::string>{"fremd", "drei", "eins"}));

  // The end: the entry in its printer's queue and the one waiting for its turn are told, in that
  // order; one that comes after the end too.
  reihe.clear();
  std::promise<void> weiter;
  auto w = weiter.get_future().share();
  std::promise<void> laeuft;
  auto begonnen = laeuft.get_future();
  ASSERT_TRUE(schlangen.einreihen("A4", [&, w] {
    laeuft.set_value();
    w.wait();
  }));
  begonnen.wait();
  // Stays unfilled until after beenden, so the entry in danach waits for its turn, while "wartet"
  // stands in the A4 queue behind the blocked entry.
  auto offen = schlangen.platz_nehmen("main");
  auto danach = schlangen.platz_nehmen("main");
  schlangen.einreihen(schlangen.platz_nehmen("erp-2"), "A4", eintrag("wartet"));
  schlangen.einreihen(std::move(danach), "A4", eintrag("nach seinem Zug"));
  schlangen.beenden();
  // The place was taken before the end but is filled after it; the entry is still told "beenden"
  // and not dropped in silence.
  schlangen.einreihen(std::move(offen), "A4", eintrag("nach dem Ende"));
  weiter.set_value();
  ASSERT_TRUE(warten());
  EXPECT_EQ(reihe, (std::vector<std::string>{"wartet beenden", "nach seinem Zug beenden", "nach dem Ende beenden"}));
}

}  // namespace
}  // namespace quorva::huelle
