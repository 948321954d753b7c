#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "aufruf_hilfe.hpp"
#include "druck/helfer.hpp"
#include "druck/helferantwort.hpp"
#include "druck/helferargumente.hpp"
#include "huelle/protokoll.hpp"
#include "testhilfe.hpp"

namespace quorva::druck {
namespace {

using huelle::lesen;
using huelle::Testordner;

// A stand-in helper that notes which printers are printing: a job that finds its own printer
// busy answers "ueberlappt"; one that finds another printer busy leaves a mark.
class Auftraege : public ::testing::Test {
 protected:
  Auftraege() {
    const std::string laeuft = (ordner.pfad() / "laeuft").string();
    const std::string zugleich = (ordner.pfad() / "zugleich").string();
    std::filesystem::create_directory(laeuft);
    const auto helfer = skript(ordner.pfad(), "helfer",
        "d='" + laeuft + "'/\"$3\"\n"
        "mkdir \"$d\" 2>/dev/null || { echo '{\"ok\":false,\"grund\":\"ueberlappt\"}'; exit 8; }\n"
        "[ \"$(ls '" + laeuft + "' | wc -l)\" -gt 1 ] && touch '" + zugleich + "'\n"
        "sleep 0.2\n"
        "[ \"$(ls '" + laeuft + "' | wc -l)\" -gt 1 ] && touch '" + zugleich + "'\n"
        "rmdir \"$d\"\n"
        "echo '{\"ok\":true}'");
    druck = std::make_unique<huelle::Druck>(ordner.pfad() / "druck", helfer);
    h = huelle::test_huelle(ordner.pfad());
  }

  // One job as the print command runs it: the printer's lock from the file to the log line.
  json::Wert auftrag(const std::string& drucker) {
    std::lock_guard sperre(*druck->drucker_sperre(drucker));
    const std::uint64_t nummer = druck->auftragszaehler.fetch_add(1);
    {
      std::lock_guard n(nummern_m);
      nummern.insert(nummer);
    }
    const auto datei = druck->druckordner / ("auftrag-" + std::to_string(nummer) + ".pdf");
    const json::Wert ergebnis = druck::druckhelfer_ergebnis(
        druckhelfer_ausfuehren(*druck, druck::druckhelfer_argumente(drucker, datei.string(), 1, "")));
    huelle::protokoll(*h, "druck", druck::druck_protokolltext("a4", ergebnis));
    return ergebnis;
  }

  void ausfuehren(const std::vector<std::string>& drucker, int je_drucker) {
    std::vector<std::jthread> threads;
    for (const auto& name : drucker)
      for (int i = 0; i < je_drucker; ++i)
        threads.emplace_back([this, name] {
          const auto e = auftrag(name);
          if (e.dump() != R"({"ok":true})") ++fehler;
        });
  }

  Testordner ordner;
  std::unique_ptr<huelle::Druck> druck;
  std::unique_ptr<huelle::Huelle> h;
  std::atomic<int> fehler{0};
  std::mutex nummern_m;
  std::set<std::uint64_t> nummern;
};

TEST_F(Auftraege, EinDruckerNacheinander) {
  ausfuehren({"A4"}, 5);
  EXPECT_EQ(fehler.load(), 0);
  EXPECT_FALSE(std::filesystem::exists(ordner.pfad() / "zugleich"));
  EXPECT_EQ(nummern.size(), 5u);
  const std::string log = lesen(ordner.pfad() / "protokoll.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5);
}

TEST_F(Auftraege, MehrereDruckerZugleich) {
  ausfuehren({"A4", "PDF", "Etikett", "Versand"}, 3);
  EXPECT_EQ(fehler.load(), 0);  // never two jobs on one printer
  EXPECT_TRUE(std::filesystem::exists(ordner.pfad() / "zugleich"));  // different printers overlap
  EXPECT_EQ(nummern.size(), 12u);
}

TEST_F(Auftraege, DruckerlisteAusVielenThreads) {
  Testordner anderer;
  huelle::Druck liste(anderer.pfad(), skript(anderer.pfad(), "helfer",
      R"(echo '{"ok":true,"drucker":[{"name":"A4","standard":true}],"ausgelassen":0}')"));
  std::vector<std::jthread> threads;
  std::atomic<int> gut{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      for (int r = 0; r < 5; ++r)
        if (druckernamen_holen(liste, (i + r) % 3 == 0) == std::vector<std::string>{"A4"}) ++gut;
    });
  threads.clear();
  EXPECT_EQ(gut.load(), 40);
}

}  // namespace
}  // namespace quorva::druck
