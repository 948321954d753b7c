#include "plattform/double.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quorva::plattform;

namespace {

Fensteroptionen fo(std::string label, std::optional<Rechteck> platz = std::nullopt) {
  Fensteroptionen o;
  o.label = std::move(label);
  o.platz = platz;
  return o;
}

Webviewoptionen wo(std::string label, std::string fenster, std::string adresse) {
  Webviewoptionen o;
  o.label = std::move(label);
  o.fenster = std::move(fenster);
  o.adresse = std::move(adresse);
  return o;
}

TEST(PlattformDouble, FragenWartetAufDenHauptthread) {
  PlattformDouble p;
  std::optional<int> antwort;
  std::atomic<bool> fertig{false};
  std::thread aufgabe([&] {
    antwort = fragen(p, [] { return 42; });
    fertig = true;
  });
  while (!fertig) {
    p.abarbeiten();
    std::this_thread::yield();
  }
  aufgabe.join();
  EXPECT_EQ(antwort, 42);
  // On the main thread a question runs at once.
  EXPECT_EQ(fragen(p, [] { return 7; }), 7);
}

TEST(PlattformDouble, NachDemEndeWirdVerworfen) {
  PlattformDouble p;
  bool gelaufen = false;
  p.posten([&] { gelaufen = true; });
  p.schleife_beendet();
  p.posten([&] { gelaufen = true; });
  EXPECT_EQ(p.abarbeiten(), 0u);
  EXPECT_FALSE(gelaufen);
  std::optional<int> antwort = 1;
  std::thread([&] { antwort = fragen(p, [] { return 5; }); }).join();
  EXPECT_EQ(antwort, std::nullopt);
}

TEST(PlattformDouble, FensterUndFehlschlaege) {
  PlattformDouble p;
  ASSERT_TRUE(p.fenster_erstellen(fo("main", Rechteck{10, 20, 300, 200})).ok());
  EXPECT_FALSE(p.fenster_erstellen(fo("main")).ok());
  ASSERT_TRUE(p.webview_erstellen(wo("tab-1", "main", "quorva://lokal/tabs.html")).ok());
  EXPECT_EQ(p.fenster_der_webview("tab-1"), "main");
  p.fehlschlagen("fenster_zeigen");
  EXPECT_FALSE(p.fenster_zeigen("main").ok());
  p.fenster_nach_vorn("main", "t");
  p.zeiger_setzen(Punkt{15, 25});
  EXPECT_EQ(p.fenster_unter_zeiger(), "main");
  const auto protokoll = p.protokoll();
  EXPECT_NE(std::find(protokoll.begin(), protokoll.end(), "fenster_nach_vorn main t"), protokoll.end());
}

TEST(PlattformDouble, BrueckeFragtDieZugriffstabelle) {
  quorva::konfiguration::Zugriffstabelle zugriff;
  PlattformDouble p(&zugriff);
  ASSERT_TRUE(p.fenster_erstellen(fo("einstellungen")).ok());
  ASSERT_TRUE(p.webview_erstellen(wo("einstellungen", "einstellungen", "")).ok());
  std::vector<std::string> angekommen;
  p.befehle_setzen([&](Aufruf a) {
    angekommen.push_back(a.befehl + " " + a.fenster + " " + a.adresse);
    a.antworten(true, "{\"version\":\"1\"}");
    a.antworten(true, "zweite Antwort zählt nicht");
    return true;
  });
  auto ja = p.seite_ruft("einstellungen", "quorva_info", "{}", "quorva://lokal/einstellungen.html");
  ASSERT_TRUE(*ja);
  EXPECT_TRUE((*ja)->ok);
  EXPECT_EQ((*ja)->json, "{\"version\":\"1\"}");
  auto nein = p.seite_ruft("einstellungen", "quorva_waehlen", "{}", "quorva://lokal/einstellungen.html");
  ASSERT_TRUE(*nein);
  EXPECT_FALSE((*nein)->ok);
  EXPECT_EQ((*nein)->json, "\"nicht erlaubt\"");
  EXPECT_EQ(angekommen, std::vector<std::string>{"quorva_info einstellungen quorva://lokal/einstellungen.html"});
}

}  // namespace
