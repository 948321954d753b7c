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
  // The refusal names the command.
  EXPECT_EQ((*nein)->json, "\"quorva_waehlen nicht erlaubt\"");
  EXPECT_EQ(angekommen, std::vector<std::string>{"quorva_info einstellungen quorva://lokal/einstellungen.html"});
}

TEST(PlattformDouble, FaehigkeitZurLaufzeit) {
  quorva::konfiguration::Zugriffstabelle zugriff;
  PlattformDouble p(&zugriff);
  ASSERT_TRUE(p.fenster_erstellen(fo("main")).ok());
  ASSERT_TRUE(p.webview_erstellen(wo("tab-1", "main", "")).ok());
  p.befehle_setzen([](Aufruf a) {
    a.antworten(true, "1");
    return true;
  });
  const std::string erp = "https://erp.example/api/invoices/7/pdf";
  auto vorher = p.seite_ruft("tab-1", "quorva_druck_status", "{}", erp);
  EXPECT_EQ((*vorher)->json, "\"quorva_druck_status nicht erlaubt\"");
  quorva::konfiguration::Faehigkeit druck{"druck-erp", {"tab-*"}, {}, false, {"https://erp.example/*"},
                                          {"allow-quorva-druck-status"}};
  ASSERT_TRUE(p.faehigkeit_hinzufuegen(druck).ok());
  auto nachher = p.seite_ruft("tab-1", "quorva_druck_status", "{}", erp);
  EXPECT_TRUE((*nachher)->ok);
  druck.erlaubnisse = {"allow-quorva-gibt-es-nicht"};
  EXPECT_FALSE(p.faehigkeit_hinzufuegen(druck).ok());
}

TEST(PlattformDouble, PosthandleUeberlebtDiePlattform) {
  auto p = std::make_unique<PlattformDouble>();
  const Posthandle post = p->posthandle();
  const Posthandle kopie = post;
  int gelaufen = 0;
  kopie.posten([&] { ++gelaufen; });
  EXPECT_EQ(p->abarbeiten(), 1u);
  EXPECT_EQ(gelaufen, 1);
  // Queued when the platform goes: dropped and released at once.
  auto gehalten = std::make_shared<int>(0);
  post.posten([gehalten] {});
  p.reset();
  EXPECT_EQ(gehalten.use_count(), 1);
  // After it: dropped; a question from another thread answers none instead of waiting.
  post.posten([&] { ++gelaufen; });
  std::optional<int> antwort = 1;
  std::thread([&] { antwort = fragen(post, [] { return 5; }); }).join();
  EXPECT_EQ(antwort, std::nullopt);
  EXPECT_EQ(gelaufen, 1);
}

TEST(PlattformDouble, SchliessanfrageNurFuerAbfangendeFensterGehalten) {
  PlattformDouble p;
  std::vector<std::string> ereignisse;
  p.fensterereignisse_setzen([&](const Fensterereignis& e) {
    ereignisse.push_back(e.label + " " + std::to_string(static_cast<int>(e.art)));
  });
  auto erp = fo("main");
  erp.schliessen_abfangen = true;
  ASSERT_TRUE(p.fenster_erstellen(erp).ok());
  ASSERT_TRUE(p.fenster_erstellen(fo("einstellungen")).ok());
  p.fenster_schliessen_anfragen("main");
  p.fenster_schliessen_anfragen("einstellungen");
  EXPECT_TRUE(ereignisse.empty());  // the requests arrive from the loop
  p.abarbeiten();
  const auto angefragt = std::to_string(static_cast<int>(Fensterereignisart::schliessen_angefragt));
  const auto zerstoert = std::to_string(static_cast<int>(Fensterereignisart::zerstoert));
  EXPECT_EQ(ereignisse, (std::vector<std::string>{"main " + angefragt, "einstellungen " + angefragt,
                                                  "einstellungen " + zerstoert}));
  EXPECT_TRUE(p.fenster_existiert("main"));
  EXPECT_FALSE(p.fenster_existiert("einstellungen"));
}

TEST(PlattformDouble, ZerstoertesFensterNimmtSeineWebviewsMit) {
  PlattformDouble p;
  int zerstoert = 0;
  p.fensterereignisse_setzen([&](const Fensterereignis& e) {
    if (e.art == Fensterereignisart::zerstoert) ++zerstoert;
  });
  ASSERT_TRUE(p.fenster_erstellen(fo("erp-2")).ok());
  for (const char* tab : {"tab-1", "tab-2", "tab-3"}) ASSERT_TRUE(p.webview_erstellen(wo(tab, "erp-2", "")).ok());
  EXPECT_TRUE(p.verwaiste_aufrufe().empty());
  p.fenster_schliessen("erp-2");
  p.fenster_schliessen("erp-2");
  EXPECT_EQ(zerstoert, 1);
  EXPECT_FALSE(p.webview("tab-2"));
  // A shell that still reaches for the records is caught by the lifetime check.
  p.webview_laden("tab-2", "about:blank");
  EXPECT_EQ(p.verwaiste_aufrufe(), (std::vector<std::string>{"fenster_schliessen erp-2", "webview_laden tab-2"}));
}

TEST(PlattformDouble, VerlegteWebviewRuftAusDemNeuenFenster) {
  quorva::konfiguration::Zugriffstabelle zugriff;
  PlattformDouble p(&zugriff);
  ASSERT_TRUE(p.fenster_erstellen(fo("main")).ok());
  ASSERT_TRUE(p.fenster_erstellen(fo("erp-2")).ok());
  ASSERT_TRUE(p.webview_erstellen(wo("tab-1", "main", "")).ok());
  std::string fenster;
  p.befehle_setzen([&](Aufruf a) {
    fenster = a.fenster;
    a.antworten(true, "null");
    return true;
  });
  ASSERT_TRUE(p.webview_verlegen("tab-1", "erp-2", Rechteck{0, 36, 800, 564}).ok());
  EXPECT_EQ(p.webview("tab-1")->optionen.platz, (Rechteck{0, 36, 800, 564}));
  p.seite_ruft("tab-1", "quorva_info", "{}", "quorva://lokal/auswahl.html");
  EXPECT_EQ(fenster, "erp-2");
  EXPECT_FALSE(p.webview_verlegen("tab-1", "erp-9", std::nullopt).ok());
  p.fehlschlagen("webview_verlegen");
  EXPECT_FALSE(p.webview_verlegen("tab-1", "main", std::nullopt).ok());
  EXPECT_EQ(p.fenster_der_webview("tab-1"), "erp-2");
}

}  // namespace
