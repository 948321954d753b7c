// The window layout: the pure computation on a shell state, and its application on the
// platform double.
#include "fenster/anordnung.hpp"

#include <chrono>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "fensterrahmen/seitenskripte.hpp"
#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "testhilfe.hpp"

namespace quorva::fenster {
namespace {

using huelle::Rahmen;

// A window "w" with the tabs 1..n (1 active), a bar label and whether its page is ready.
huelle::Hauptzustand zustand(int tabs, bool leiste_bereit, bool mit_leiste = true) {
  huelle::Hauptzustand z;
  auto& e = z.fenster["w"];
  for (int i = 1; i <= tabs; ++i) {
    e.tabliste.ids.push_back(static_cast<std::uint32_t>(i));
    z.tabs[static_cast<std::uint32_t>(i)].titel = "Seite " + std::to_string(i);
  }
  if (tabs > 0) e.tabliste.aktiv = 1;
  if (mit_leiste) e.leiste_label = "leiste-w";
  e.leiste_bereit = leiste_bereit;
  return z;
}

Fensterlage lage(int breite, int hoehe, double skalierung = 1.0) {
  return {false, false, plattform::Rechteck{0, 0, breite, hoehe}, skalierung};
}

Anordnungswerte werte() { return {"de", "Quorva Suite", {"https://erp.example", std::nullopt, false}, std::nullopt}; }

const Webviewbefehl* befehl(const Anordnung& a, const std::string& label) {
  for (const auto& b : a.tabs)
    if (b.label == label) return &b;
  return nullptr;
}

TEST(Anordnung, BarHeightAndTabBoundsFollowTabsReadinessScaleAndArea) {
  struct Fall {
    int tabs;
    bool bereit;
    Fensterlage lage;
    Rahmen tab;                      // bounds of the active tab
    std::optional<Rahmen> leiste;    // bounds given to the bar
    Sichtwechsel leistensicht;
  };
  const std::map<std::string, Fall> faelle{
      {"one tab: no bar even when its page is ready", {1, true, lage(1000, 700), {0, 0, 1000, 700}, {}, Sichtwechsel::verbergen}},
      {"two tabs, bar page not loaded", {2, false, lage(1000, 700), {0, 0, 1000, 700}, {}, Sichtwechsel::verbergen}},
      {"two tabs, bar ready", {2, true, lage(1000, 700), {0, 36, 1000, 664}, Rahmen{0, 0, 1000, 36}, Sichtwechsel::zeigen}},
      {"scale 1.5: 54 pixels", {2, true, lage(1000, 700, 1.5), {0, 54, 1000, 646}, Rahmen{0, 0, 1000, 54}, Sichtwechsel::zeigen}},
      {"unusable scale counts as 1", {2, true, lage(1000, 700, -2), {0, 36, 1000, 664}, Rahmen{0, 0, 1000, 36}, Sichtwechsel::zeigen}},
      {"area lower than the bar: tabs of height 0", {2, true, lage(1000, 20), {0, 20, 1000, 0}, Rahmen{0, 0, 1000, 20}, Sichtwechsel::zeigen}},
  };
  for (const auto& [name, f] : faelle) {
    auto z = zustand(f.tabs, f.bereit);
    const auto a = anordnung_berechnen(z, "w", f.lage, werte(), false);
    ASSERT_TRUE(a) << name;
    const auto* aktiv = befehl(*a, "tab-1");
    ASSERT_TRUE(aktiv) << name;
    EXPECT_EQ(aktiv->platz, f.tab) << name;
    EXPECT_EQ(aktiv->sicht, Sichtwechsel::zeigen) << name;
    ASSERT_TRUE(a->leiste) << name;
    EXPECT_EQ(a->leiste->platz, f.leiste) << name;
    EXPECT_EQ(a->leiste->sicht, f.leistensicht) << name;
    // Every tab gets bounds at its first layout, also the hidden one.
    if (f.tabs == 2) {
      EXPECT_EQ(befehl(*a, "tab-2")->platz, f.tab) << name;
    }
  }
  auto ohne = zustand(1, false);
  EXPECT_FALSE(anordnung_berechnen(ohne, "anderes", lage(800, 600), werte(), false));
}

TEST(Anordnung, SecondLayoutWithoutChangeRequestsNothing) {
  auto z = zustand(2, true);
  const auto erste = anordnung_berechnen(z, "w", lage(1000, 700), werte(), true);
  ASSERT_TRUE(erste);
  EXPECT_EQ(erste->titel, "Seite 1");
  EXPECT_EQ(erste->zustaende.size(), 2u);
  ASSERT_TRUE(erste->leistenskript);
  EXPECT_EQ(erste->leistenskript->rfind("window.quorvaTabsZeigen&&window.quorvaTabsZeigen({", 0), 0u);
  EXPECT_EQ(erste->fokus, "tab-1");

  const auto zweite = anordnung_berechnen(z, "w", lage(1000, 700), werte(), false);
  ASSERT_TRUE(zweite);
  for (const auto& b : zweite->tabs) EXPECT_EQ(b, (Webviewbefehl{b.label, std::nullopt, Sichtwechsel::bleibt}));
  EXPECT_EQ(zweite->leiste, (Webviewbefehl{"leiste-w", std::nullopt, Sichtwechsel::bleibt}));
  EXPECT_FALSE(zweite->titel);
  EXPECT_TRUE(zweite->zustaende.empty());
  EXPECT_FALSE(zweite->leistenskript);
  EXPECT_FALSE(zweite->fokus);

  // A forced push (the bar's state forgotten) sends the same state again, and only that.
  z.fenster["w"].leiste_skript.reset();
  const auto dritte = anordnung_berechnen(z, "w", lage(1000, 700), werte(), false);
  EXPECT_EQ(dritte->leistenskript, erste->leistenskript);
  EXPECT_TRUE(dritte->zustaende.empty());
}

TEST(Anordnung, SwitchShowsTheNewTabFirstAndMovesOnlyTheActiveStaleTab) {
  auto z = zustand(3, true);
  ASSERT_TRUE(anordnung_berechnen(z, "w", lage(1000, 700), werte(), false));
  // Resized: only the active tab follows at once.
  auto a = anordnung_berechnen(z, "w", lage(900, 600), werte(), false);
  EXPECT_EQ(befehl(*a, "tab-1")->platz, (Rahmen{0, 36, 900, 564}));
  EXPECT_FALSE(befehl(*a, "tab-3")->platz);
  // tab-3 becomes active: it takes the new bounds and is shown before tab-1 is hidden.
  z.fenster["w"].tabliste.aktiv = 3;
  a = anordnung_berechnen(z, "w", lage(900, 600), werte(), true);
  ASSERT_EQ(a->tabs.size(), 3u);
  EXPECT_EQ(a->tabs[0], (Webviewbefehl{"tab-3", Rahmen{0, 36, 900, 564}, Sichtwechsel::zeigen}));
  EXPECT_EQ(a->tabs[1], (Webviewbefehl{"tab-1", std::nullopt, Sichtwechsel::verbergen}));
  EXPECT_EQ(a->tabs[2], (Webviewbefehl{"tab-2", std::nullopt, Sichtwechsel::bleibt}));
  EXPECT_EQ(a->titel, "Seite 3");
  EXPECT_EQ(a->fokus, "tab-3");
}

TEST(Anordnung, MinimisedWindowMovesNothingAndKeepsTheMaximisedStateOfItsPages) {
  auto z = zustand(2, true);
  Fensterlage maximiert = lage(1920, 1080);
  maximiert.maximiert = true;
  auto a = anordnung_berechnen(z, "w", maximiert, werte(), false);
  ASSERT_EQ(a->zustaende.size(), 2u);
  EXPECT_NE(a->zustaende[0].second.find("maximiert:true"), std::string::npos) << a->zustaende[0].second;

  // Minimised from the maximised state (the platform then reports neither maximised nor a
  // usable area): no bounds, no state event, no new bar state.
  Fensterlage minimiert{true, false, plattform::Rechteck{0, 0, 0, 0}, 1.0};
  a = anordnung_berechnen(z, "w", minimiert, werte(), false);
  for (const auto& b : a->tabs) EXPECT_FALSE(b.platz) << b.label;
  EXPECT_TRUE(a->zustaende.empty());
  EXPECT_FALSE(a->leistenskript);

  // Restored to the normal state: one event per tab with the new state.
  a = anordnung_berechnen(z, "w", lage(1000, 700), werte(), false);
  ASSERT_EQ(a->zustaende.size(), 2u);
  EXPECT_NE(a->zustaende[0].second.find("maximiert:false"), std::string::npos) << a->zustaende[0].second;
  EXPECT_TRUE(a->leistenskript);
}

TEST(Anordnung, TitleAndTheOtherSystemFollowTheTabsSystem) {
  auto z = zustand(2, false);
  z.tabs[1].test = true;
  auto w = werte();
  w.systeme = {"https://erp.example", "https://test.example", true};
  auto a = anordnung_berechnen(z, "w", lage(1000, 700), w, false);
  EXPECT_EQ(a->titel, "Seite 1 (Test)");
  const auto ereignis = [](bool test_tab) {
    fensterrahmen::Fensterzustand s;
    s.angemeldetBleiben = true;
    s.anderes = test_tab ? fensterrahmen::System::produktiv : fensterrahmen::System::test;
    return fensterrahmen::zustand_skript(s);
  };
  EXPECT_EQ(a->zustaende[0], std::pair(std::string("tab-1"), ereignis(true)));
  EXPECT_EQ(a->zustaende[1], std::pair(std::string("tab-2"), ereignis(false)));

  // Renamed to nothing: the window shows the application name, marked as test.
  z.tabs[1].titel.clear();
  a = anordnung_berechnen(z, "w", lage(1000, 700), w, false);
  EXPECT_EQ(a->titel, "Quorva Suite (Test)");
  EXPECT_TRUE(a->zustaende.empty());
  // The test system no longer offered: no other system for any tab.
  w.systeme.testAnbieten = false;
  a = anordnung_berechnen(z, "w", lage(1000, 700), w, false);
  EXPECT_EQ(a->zustaende.size(), 2u);
  fensterrahmen::Fensterzustand ohne;
  ohne.angemeldetBleiben = true;
  EXPECT_EQ(a->zustaende[0].second, fensterrahmen::zustand_skript(ohne));
}

// On the platform double with the real window code.
struct Aufbau {
  huelle::Testordner ordner;
  plattform::PlattformDouble p;
  Anwendung app;

  Aufbau() {
    einstellungen::Einstellungen e;
    e.server = "http://127.0.0.1:9";
    app.plattform = &p;
    app.post = p.posthandle();
    app.huelle = huelle::test_huelle(ordner.pfad(), std::move(e));
    app.druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", std::nullopt);
    auto schritte = std::make_shared<Schritte>();
    schritte->anordnen = [this](const std::string& f, bool fokus) { fenster_anordnen(app, f, fokus); };
    schritte->leiste_aktualisieren = [this](const std::string& f) { anordnung_anfordern(app, f); };
    app.schritte = schritte;
  }
  std::vector<std::string> aufrufe(const std::string& anfang) {
    std::vector<std::string> treffer;
    for (const auto& eintrag : p.protokoll())
      if (eintrag.rfind(anfang, 0) == 0) treffer.push_back(eintrag);
    return treffer;
  }
  bool warten_bis(const std::function<bool()>& bedingung) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!bedingung()) {
      if (std::chrono::steady_clock::now() > ende) return false;
      p.abarbeiten();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

TEST(Anordnung, AppliedOnThePlatformInOrderAndRefreshesCoalesce) {
  Aufbau a;
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "main", false));
  fenster_anordnen(a.app, "main", true);
  EXPECT_EQ(a.aufrufe("fenster_titel_setzen"), std::vector<std::string>{"fenster_titel_setzen main Quorva Suite"});
  tab_oeffnen(a.app, "main", std::nullopt, true, false);
  const auto protokoll = a.p.protokoll();
  const auto stelle = [&](const std::string& eintrag) {
    return std::find(protokoll.begin(), protokoll.end(), eintrag) - protokoll.begin();
  };
  // The new tab is shown before the old one is hidden, then gets the focus.
  EXPECT_LT(stelle("webview_sichtbar tab-2 ja"), stelle("webview_sichtbar tab-1 nein"));
  EXPECT_LT(stelle("webview_sichtbar tab-1 nein"), stelle("webview_fokussieren tab-2"));

  // Title changes from a handler: any number of requests before the posted layout runs give
  // one layout with the newest title.
  const auto titel_vorher = a.aufrufe("fenster_titel_setzen").size();
  tab_titel_setzen(a.app, "tab-2", "Eins");
  tab_titel_setzen(a.app, "tab-2", "Zwei");
  ASSERT_TRUE(a.warten_bis([&] { return a.aufrufe("fenster_titel_setzen").size() > titel_vorher; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  a.p.abarbeiten();
  EXPECT_EQ(a.aufrufe("fenster_titel_setzen").size(), titel_vorher + 1);
  EXPECT_EQ(a.aufrufe("fenster_titel_setzen").back(), "fenster_titel_setzen main Zwei");
  EXPECT_TRUE(a.p.verwaiste_aufrufe().empty());
}

TEST(Anordnung, NewDocumentGetsItsStateThemeAndEmailsAgain) {
  Aufbau a;
  ASSERT_TRUE(erp_fenster_mit_tab(a.app, "main", false));
  {
    auto z = a.app.huelle->zustand_sperren();
    z->anmeldung.emails["http://127.0.0.1:9"] = {"anna@example.com"};
  }
  huelle::thema_setzen(*a.app.huelle, "http://127.0.0.1:9", anmeldung::Thema::dark, std::nullopt);
  // Nothing sent yet: the layout sends the state.
  tab_skripte_erneuern(a.app, "tab-1");
  ASSERT_TRUE(a.warten_bis([&] { return a.aufrufe("skript_ausfuehren tab-1").size() >= 3; }));
  // Theme and e-mails at once, the state with the layout that follows.
  const auto skripte = a.aufrufe("skript_ausfuehren tab-1");
  ASSERT_EQ(skripte.size(), 3u);
  EXPECT_NE(skripte[1].find(fensterrahmen::EMAILS_EREIGNIS), std::string::npos) << skripte[1];
  EXPECT_NE(skripte[2].find(fensterrahmen::ZUSTAND_EREIGNIS), std::string::npos) << skripte[2];
  // Once sent, the same state goes again as it is, first.
  tab_skripte_erneuern(a.app, "tab-1");
  const auto danach = a.aufrufe("skript_ausfuehren tab-1");
  ASSERT_EQ(danach.size(), 6u);
  EXPECT_EQ(danach[3], skripte[2]);
  EXPECT_EQ(danach[4], skripte[0]);
  EXPECT_EQ(danach[5], skripte[1]);
  tab_skripte_erneuern(a.app, "leiste-main");  // not a tab: nothing
  EXPECT_EQ(a.aufrufe("skript_ausfuehren").size(), danach.size());
}

}  // namespace
}  // namespace quorva::fenster
