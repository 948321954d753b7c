// The context menu of tab webviews on the platform double with a real shell state.
#include "kontextmenue/kontextmenue.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "plattform/double.hpp"
#include "sprache/tabelle.hpp"
#include "testhilfe.hpp"

namespace quorva::kontextmenue {
namespace {

using plattform::Kontextmenue;
using plattform::PlattformDouble;

plattform::Webviewoptionen webview_in(const std::string& label, const std::string& fenster) {
  plattform::Webviewoptionen o;
  o.label = label;
  o.fenster = fenster;
  return o;
}

constexpr const char* SERVER = "http://127.0.0.1:9";
constexpr const char* TESTSERVER = "http://127.0.0.2:9";

struct Aufbau {
  huelle::Testordner ordner;
  PlattformDouble p;
  fenster::Anwendung app;

  Aufbau() {
    einstellungen::Einstellungen e;
    e.server = SERVER;
    e.testserver = TESTSERVER;
    e.testAnbieten = true;
    app.plattform = &p;
    app.post = p.posthandle();
    app.huelle = huelle::test_huelle(ordner.pfad(), std::move(e));
    app.druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", std::nullopt);
    auto schritte = std::make_shared<fenster::Schritte>();
    schritte->webview_einrichten = [this](const std::string& w, fenster::Webviewart art) {
      webview_einrichten(app, w, art);
    };
    app.schritte = schritte;
    kontextmenue_setzen(app);
  }
  std::string fenster_mit_tab(const std::string& label, bool test) {
    auto tab = fenster::erp_fenster_mit_tab(app, label, test);
    EXPECT_TRUE(tab);
    p.abarbeiten();
    return tab ? tab.wert() : "";
  }
  std::optional<plattform::Menueaenderung> menue(const std::string& webview, std::optional<std::string> link) {
    return p.kontextmenue(Kontextmenue{webview, std::move(link), {"openLink", "openLinkInNewWindow", "copyLinkLocation"}});
  }
  tabs::TabListe liste(const std::string& fenster) {
    auto z = app.huelle->zustand_sperren();
    return z->fenster.at(fenster).tabliste;
  }
  template <class F>
  bool warten_bis(F bedingung) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!bedingung()) {
      if (std::chrono::steady_clock::now() > ende) return false;
      p.abarbeiten();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void nachlaufen() {
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      p.abarbeiten();
    }
  }
};

std::vector<std::string> texte(const plattform::Menueaenderung& a) {
  std::vector<std::string> t;
  for (const auto& e : a.vorne) t.push_back(e.text);
  return t;
}

TEST(Kontextmenue, WelcheEintraege) {
  Aufbau a;
  const auto tab = a.fenster_mit_tab("main", false);
  const auto test_tab = a.fenster_mit_tab("erp-9", true);
  const std::vector<std::string> nur_speichern{"saveAs"};
  const std::vector<std::string> beide{"saveAs", "openLinkInNewWindow"};
  struct Fall {
    const char* name;
    std::string webview;
    std::optional<std::string> link;
    std::vector<std::string> entfernen;
    bool eigene;
  };
  const Fall faelle[] = {
      {"Seitentext", tab, std::nullopt, nur_speichern, false},
      {"eigenes System", tab, std::string(SERVER) + "/rechnungen/7", beide, true},
      {"anderer Ursprung", tab, "https://example.org/x", nur_speichern, false},
      {"Mail-Link", tab, "mailto:info@example.org", nur_speichern, false},
      {"Link des anderen Systems", tab, std::string(TESTSERVER) + "/a", nur_speichern, false},
      {"Testsystem im Test-Tab", test_tab, std::string(TESTSERVER) + "/a", beide, true},
  };
  const auto sprache = a.app.huelle->sprache;
  const std::vector<std::string> eigene{sprache::text_holen(sprache, "menue.link_neuer_tab"),
                                        sprache::text_holen(sprache, "menue.link_neues_fenster"), ""};
  for (const auto& f : faelle) {
    const auto m = a.menue(f.webview, f.link);
    ASSERT_TRUE(m) << f.name;
    EXPECT_EQ(m->entfernen, f.entfernen) << f.name;
    EXPECT_EQ(texte(*m), f.eigene ? eigene : std::vector<std::string>{}) << f.name;
  }
  // On the login page a link of the system gets no own entries and no engine entry for a new
  // window.
  huelle::eintrag_setzen(*a.app.huelle, 1, true);
  const auto m = a.menue(tab, std::string(SERVER) + "/x");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->entfernen, beide);
  EXPECT_TRUE(m->vorne.empty());
  // Only tab webviews take their menus.
  ASSERT_TRUE(a.p.webview_erstellen(webview_in("leiste-main", "main")));
  webview_einrichten(a.app, "leiste-main", fenster::Webviewart::leiste);
  EXPECT_FALSE(a.menue("leiste-main", std::string(SERVER) + "/x"));
}

TEST(Kontextmenue, NeuerTabImHintergrundUndNeuesFenster) {
  Aufbau a;
  const auto tab = a.fenster_mit_tab("main", false);
  const std::string link = std::string(SERVER) + "/rechnungen/7";
  auto m = a.menue(tab, link);
  ASSERT_TRUE(m && m->vorne.size() == 3);
  m->vorne[0].auswahl();
  ASSERT_TRUE(a.warten_bis([&] { return a.liste("main").ids.size() == 2; }));
  // The new tab is added in the background: the current tab stays active.
  EXPECT_EQ(a.liste("main").aktiv, 1u);
  const auto neu = huelle::tab_label(a.liste("main").ids.back());
  EXPECT_EQ(a.p.webview(neu)->adresse, link);
  // A tab of the test system opens the link in a window of the test system.
  const auto test_tab = a.fenster_mit_tab("erp-9", true);
  auto t = a.menue(test_tab, std::string(TESTSERVER) + "/b");
  ASSERT_TRUE(t && t->vorne.size() == 3);
  t->vorne[1].auswahl();
  ASSERT_TRUE(a.warten_bis([&] { return a.p.fenster("erp-2").has_value(); }));
  const auto fenster_tab = huelle::tab_label(*a.liste("erp-2").aktiv);
  EXPECT_TRUE(huelle::ist_testsystem(*a.app.huelle, fenster_tab));
  EXPECT_EQ(a.p.webview(fenster_tab)->adresse, std::string(TESTSERVER) + "/b");
}

TEST(Kontextmenue, AuswahlPrueftErneut) {
  Aufbau a;
  const auto tab = a.fenster_mit_tab("main", false);
  auto m = a.menue(tab, std::string(SERVER) + "/x");
  ASSERT_TRUE(m && m->vorne.size() == 3);
  // The tab has reached the login page meanwhile: nothing opens, nothing is logged.
  huelle::eintrag_setzen(*a.app.huelle, 1, true);
  m->vorne[0].auswahl();
  a.nachlaufen();
  EXPECT_EQ(a.liste("main").ids.size(), 1u);
  // The system's address has changed meanwhile: refused and logged.
  huelle::eintrag_setzen(*a.app.huelle, 1, false);
  {
    auto z = a.app.huelle->zustand_sperren();
    z->server = "http://127.0.0.3:9";
  }
  m->vorne[1].auswahl();
  a.nachlaufen();
  EXPECT_FALSE(a.p.fenster("erp-2"));
  EXPECT_NE(huelle::lesen(a.ordner.pfad() / "protokoll.log").find(" gesperrt http://127.0.0.1:9/x"), std::string::npos);
  // The tab is gone: nothing.
  huelle::label_vergessen(*a.app.huelle, tab);
  m->vorne[0].auswahl();
  a.nachlaufen();
  EXPECT_EQ(a.liste("main").ids.size(), 1u);
}

}  // namespace
}  // namespace quorva::kontextmenue
