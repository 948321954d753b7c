// The page workers as processes: the texts of the orders in their order whatever worker made
// them, a worker's error and a worker's death at the page they hit, and the deadline while a
// worker hangs. The painters here write made-up text; the PDFium painter is in werk_pdfium_test.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "wache/wache.hpp"
#include "werk/seitenwerk.hpp"

namespace quorva::druckhelfer {
namespace {

// The text of order `index`: a few short pieces and one longer than a pipe holds, so that the
// workers wait for the reader and run ahead of it.
std::vector<std::string> stuecke(std::int32_t index) {
  std::vector<std::string> s;
  for (int j = 0; j <= index % 3; ++j) s.push_back("Seite " + std::to_string(index) + "." + std::to_string(j) + ";");
  s.push_back(std::string(std::size_t{1536} * 1024 + static_cast<std::size_t>(index), static_cast<char>('a' + index % 26)));
  return s;
}

Seitenmaler schreiber(std::function<Ergebnis<void>(std::int32_t)> vorher = {}) {
  return [vorher](const Seitenauftrag& a, const Werksenke& senke) -> Ergebnis<void> {
    for (const std::string& s : stuecke(a.index)) {
      if (vorher) {
        if (auto r = vorher(a.index); !r) return r;
      }
      if (auto r = senke(s); !r) return r;
    }
    return {};
  };
}

Ergebnis<void> ohne_frist() { return {}; }

// Orders pages 0..n-1, at most two a worker ahead of the reading as the print job does, and
// reads their texts; stops at the first error, which it returns with the pages read whole.
struct Gelesen {
  std::vector<std::string> seiten;
  std::optional<Fehler> fehler;
};
Gelesen alle_lesen(Seitenwerk& werk, std::int32_t n,
                   const std::function<Ergebnis<void>()>& frist = ohne_frist) {
  Gelesen g;
  std::int32_t bestellt = 0;
  for (std::int32_t seite = 0; seite < n; ++seite) {
    while (bestellt < n && bestellt < seite + 2 * static_cast<std::int32_t>(werk.anzahl())) {
      Seitenauftrag a;
      a.index = bestellt++;
      EXPECT_TRUE(werk.auftragen(a).ok());
    }
    std::string text;
    for (;;) {
      auto stueck = werk.lesen(frist);
      if (!stueck) {
        g.fehler = stueck.fehler();
        return g;
      }
      if (stueck->empty()) break;
      text += *stueck;
    }
    g.seiten.push_back(text);
  }
  return g;
}

std::string erwartet(std::int32_t index) {
  std::string t;
  for (const std::string& s : stuecke(index)) t += s;
  return t;
}

TEST(Seitenwerk, TextsComeInTheOrderOfTheOrders) {
  for (const unsigned anzahl : {1U, 3U, 4U}) {
    auto werk = Seitenwerk::starten(anzahl, [] { return schreiber(); });
    ASSERT_TRUE(werk.ok());
    EXPECT_EQ((*werk)->anzahl(), anzahl);
    const Gelesen g = alle_lesen(**werk, 13);
    ASSERT_FALSE(g.fehler) << g.fehler->text;
    ASSERT_EQ(g.seiten.size(), 13U);
    for (std::int32_t i = 0; i < 13; ++i) EXPECT_TRUE(g.seiten[static_cast<std::size_t>(i)] == erwartet(i)) << "page " << i << " of " << anzahl;
  }
}

TEST(Seitenwerk, AFailingOrDeadWorkerFailsItsPage) {
  struct Fall {
    const char* name;
    std::function<Ergebnis<void>(std::int32_t)> vorher;
    Fehlerart art;
    std::string text;
  };
  const std::vector<Fall> faelle = {
      {"error of the painter",
       [](std::int32_t i) -> Ergebnis<void> {
         if (i == 5) return fehlschlag(fehler_aus_text(Fehlerart::zu_gross, "Seite zu groß"));
         return {};
       },
       Fehlerart::zu_gross, "Seite zu groß"},
      {"death while PDFium works on a page",
       [](std::int32_t i) -> Ergebnis<void> {
         if (i == 5) {
           const Seitenmarke marke(6);
           std::abort();
         }
         return {};
       },
       Fehlerart::kein_pdf, "Seite 6 nicht lesbar"},
      {"death elsewhere",
       [](std::int32_t i) -> Ergebnis<void> {
         if (i == 5) ::raise(SIGKILL);
         return {};
       },
       Fehlerart::intern, std::string(INTERN_TEXT)},
      {"fault of the painter",
       [](std::int32_t i) -> Ergebnis<void> {
         if (i == 5) throw std::runtime_error("kaputt");
         return {};
       },
       Fehlerart::intern, std::string(INTERN_TEXT)},
  };
  for (const Fall& f : faelle) {
    auto werk = Seitenwerk::starten(3, [&f] { return schreiber(f.vorher); });
    ASSERT_TRUE(werk.ok());
    const Gelesen g = alle_lesen(**werk, 9);
    // Every page before is whole; the page itself fails, and so does all that follows.
    ASSERT_EQ(g.seiten.size(), 5U) << f.name;
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_TRUE(g.seiten[static_cast<std::size_t>(i)] == erwartet(i)) << f.name;
    ASSERT_TRUE(g.fehler) << f.name;
    EXPECT_EQ(g.fehler->art, f.art) << f.name;
    EXPECT_EQ(g.fehler->text, f.text) << f.name;
    EXPECT_FALSE((*werk)->lesen(ohne_frist).ok()) << f.name;
    EXPECT_FALSE((*werk)->auftragen(Seitenauftrag{}).ok()) << f.name;
  }
}

TEST(Seitenwerk, TheDeadlineEndsTheWaitForAHangingWorker) {
  auto werk = Seitenwerk::starten(2, [] {
    return schreiber([](std::int32_t i) -> Ergebnis<void> {
      if (i == 2) ::pause();
      return {};
    });
  });
  ASSERT_TRUE(werk.ok());
  int gefragt = 0;
  // The deadline passes once the reader has waited for the hanging worker.
  const Gelesen g = alle_lesen(**werk, 4, [&]() -> Ergebnis<void> {
    if (++gefragt < 3) return {};
    return fehlschlag(fehler_aus_text(Fehlerart::zeitlimit, "Zeitlimit"));
  });
  EXPECT_EQ(g.seiten.size(), 2U);
  ASSERT_TRUE(g.fehler);
  EXPECT_EQ(g.fehler->art, Fehlerart::zeitlimit);
}

TEST(Seitenwerk, OneWorkerACoreAtMostFour) {
  const std::vector<std::pair<unsigned, unsigned>> faelle = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {64, 4}};
  for (const auto& [kerne, werke] : faelle) EXPECT_EQ(werke_fuer(kerne), werke) << kerne;
}

}  // namespace
}  // namespace quorva::druckhelfer
