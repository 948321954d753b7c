#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>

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
            auto z = h->zustand_sperren();
            z->fensterplatz = einstellungen::Fensterplatz{t, r, 1000 + t, 700 + r, (r % 2) == 0};
            z->drucker.a4 = "Drucker " + std::to_string(t) + "-" + std::to_string(r);
          }
          if (!einstellungen_speichern(*h)) ++fehler;
        }
      });
    }
  }
  EXPECT_EQ(fehler.load(), 0);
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
          email_eintragen(*h, "https://s" + std::to_string(t % 3) + ".example",
                          "n" + std::to_string(t) + "." + std::to_string(r) + "@firma.example");
          thema_merken(*h, "https://s" + std::to_string(t % 3) + ".example",
                       r % 2 ? anmeldung::Thema::dark : anmeldung::Thema::light);
          protokoll(*h, "thema", "runde " + std::to_string(r));
        }
      });
    }
  }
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
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) startprotokoll_schreiben(*h);
    });
  }
  const std::string text = lesen(ordner.pfad() / "protokoll.log");
  EXPECT_LE(text.size(), dateien::PROTOKOLL_GRENZE + 2048);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const std::regex zeile(R"(\S+ druck t\d \d+ x{900} ende)");
  std::istringstream strom(text);
  int anzahl = 0;
  for (std::string z; std::getline(strom, z); ++anzahl) ASSERT_TRUE(std::regex_match(z, zeile)) << z.substr(0, 80);
  EXPECT_GT(anzahl, 500);
  const std::string start = lesen(ordner.pfad() / "startup.log");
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
          const std::uint32_t id = static_cast<std::uint32_t>((r % 4) * 10 + 1 + (r % 5));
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
    EXPECT_FALSE(f.tabliste.ids.empty());
    for (auto id : f.tabliste.ids)
      EXPECT_EQ(std::get<TabZuordnung>(z->labels.at(tab_label(id))).fenster, label);
  }
  EXPECT_EQ(gesamt, 20u);
}

}  // namespace
}  // namespace quorva::huelle
