// The frame-script actions end to end under a window manager: the real window-frame script in
// tab webviews on fake ERP pages that send the ERP's `default-src 'self'`, its action addresses
// through the engine's new-window request (with its user-gesture flag) to the shell's handling,
// on the real shell state. Pointer and keys come from outside through xdotool.

#include <nlohmann/json.hpp>

#include "fensterrahmen/fensternachricht.hpp"
#include "rahmen/aktionen.hpp"
#include "schalentest.hpp"
#include "webview/ereignisse.hpp"

using namespace quorva;
using probe::ausfuehren;
using probe::warte_bis;
using probe::xdotool;

namespace {

constexpr const char* RICHTLINIE = "Content-Security-Policy: default-src 'self'\n";

// Every page records what the shell pushes into it and what the policy blocks. Its own timer
// opens what the test leaves in window.__oeffnen: a script the test evaluates counts as a user
// action in this engine, and so does a timer it starts, but a timer of the page does not.
constexpr const char* SEITENSKRIPT =
    "window.__emails=null;window.__verstoesse=[];window.__klicks=0;window.__oeffnen=null;"
    "setInterval(function(){var a=window.__oeffnen;if(a){window.__oeffnen=null;window.open(a);}},100);"
    "addEventListener('quorva-fenster-emails',function(e){window.__emails=e.detail;});"
    "document.addEventListener('securitypolicyviolation',function(e){window.__verstoesse.push(e.violatedDirective);});"
    "document.addEventListener('DOMContentLoaded',function(){var k=document.getElementById('knopf');"
    "if(k)k.addEventListener('click',function(){window.__klicks++;});});";

class RahmenTest : public probe::Schalentest {
 protected:
  void SetUp() override {
    if (!probe::fenstermanager_laeuft()) GTEST_SKIP() << "needs a window manager on the display";
    Schalentest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* seite : {"app.html", "anmeldung.html"}) server->datei_schreiben(std::string(seite) + ".kopf", RICHTLINIE);
    server->datei_schreiben("assets/seite.js", SEITENSKRIPT);
    server->datei_schreiben("assets/app.css",
                            ":root{--bg:#f5f6f8;--surface:#ffffff;--text:#1f2328;--accent:#2a78d6;color-scheme:light}"
                            "body{margin:0;font:16px sans-serif;background:var(--bg)}"
                            ".topbar{display:flex;gap:16px;align-items:center;height:56px;padding:0 12px;"
                            "background:#123456;color:#fafafa}.topbar a{color:inherit}"
                            "main{padding:100px 20px}main a{font-size:24px}.login-page{padding:150px 40px}");
    server->datei_schreiben("app.html",
                            "<!DOCTYPE html><html><head><title>App</title><link rel=stylesheet href=/assets/app.css>"
                            "<script src=/assets/seite.js></script></head><body><header class=topbar>"
                            "<button id=knopf class=icon-btn>Suche</button></header><main>"
                            "<a id=link href=/app.html?beleg=7>Beleg 7</a></main></body></html>");
    server->datei_schreiben("anmeldung.html",
                            "<!DOCTYPE html><html><head><title>Anmeldung</title><link rel=stylesheet href=/assets/app.css>"
                            "<script src=/assets/seite.js></script></head><body><div class=login-page>"
                            "<form class=login-card action=/app.html><input id=mail type=email autocomplete=username>"
                            "<input id=pw type=password autocomplete=current-password value=geheim>"
                            "<button id=anmelden>Anmelden</button></form><main><a id=link href=/app.html?beleg=7>Beleg 7</a>"
                            "</main></div></body></html>");
    auto schritte = std::make_shared<fenster::Schritte>(*app.schritte);
    schritte->rahmenaktion = [this](const std::string& webview, const std::string& adresse, bool geste) {
      rahmen::fensternachricht_ausfuehren(app, webview, adresse, geste);
    };
    schritte->leiste_aktualisieren = [this](const std::string& fenster) {
      if (fenster == "main") ++leiste;
      fenster::einfach_anordnen(app, fenster, false);
    };
    schritte->vorladen_bereit = [this](const std::string& webview) { bereit.push_back(webview); };
    app.schritte = schritte;
    // The routing of the shell's new-window handler: a frame action goes to the step, no window opens.
    p->neue_fenster_setzen([this](plattform::Fensteranfrage& anfrage) {
      const auto u = url::parsen(anfrage.adresse);
      if (u && fensterrahmen::ist_fensterschema(*u)) app.schritte->rahmenaktion(anfrage.webview, anfrage.adresse, anfrage.geste);
    });
  }
  void TearDown() override {
    if (!p) return;  // skipped before the fixture was set up
    p->neue_fenster_setzen({});
    Schalentest::TearDown();
  }

  plattform::Rechteck platz(const std::string& fenster = "main") { return *p->fenster_platz(fenster); }
  // A click at a point of the window's page.
  void klicken(int x, int y, const std::vector<std::vector<std::string>>& davor = {},
               const std::vector<std::vector<std::string>>& danach = {}) {
    const auto f = platz();
    std::vector<std::vector<std::string>> schritte{{"mousemove", std::to_string(f.x + x), std::to_string(f.y + y)}};
    schritte.insert(schritte.end(), davor.begin(), davor.end());
    schritte.push_back({"click", "1"});
    schritte.insert(schritte.end(), danach.begin(), danach.end());
    xdotool(schritte);
  }
  std::pair<int, int> mitte(const std::string& webview, const std::string& id) {
    const auto j = nlohmann::json::parse(skript(webview, "(function(){var r=document.getElementById('" + id +
                                                         "').getBoundingClientRect();return [Math.round(r.left+r.width/2),"
                                                         "Math.round(r.top+r.height/2)];})()"));
    return {j[0].get<int>(), j[1].get<int>()};
  }
  // Waits until the frame script of the tab has run its first pass (its buttons are in the page).
  void bereit_warten(const std::string& webview) {
    ASSERT_TRUE(warte_bis([&] {
      return skript(webview, "document.readyState==='complete'&&!!document.querySelector('quorva-fensterknoepfe')") == "true";
    })) << webview;
    probe::pumpen(0.5);
  }
  std::string protokoll() { return huelle::lesen(datenordner / "protokoll.log"); }
  huelle::Tabeintrag tab(std::uint32_t id) {
    auto z = app.huelle->zustand_sperren();
    return z->tabs.at(id);
  }

  int leiste = 0;  // tab-bar refreshes of main
  std::vector<std::string> bereit;
};

TEST_F(RahmenTest, KnoepfeLinksFarbenThemaUndBereitschaft) {
  erp_fenster("main", server->http("/app.html"), {100, 100, 1280, 800});
  bereit_warten("tab-1");
  const int breite = platz().breite;
  // The frame buttons from the right: close, maximise, minimise (46 px each).
  klicken(breite - 69, 30);
  ASSERT_TRUE(warte_bis([&] { return p->fenster_maximiert("main"); }, 10));
  probe::pumpen(0.5);
  klicken(platz().breite - 69, 30);
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_maximiert("main"); }, 10));
  probe::pumpen(0.5);
  klicken(platz().breite - 115, 30);
  ASSERT_TRUE(warte_bis([&] { return p->fenster_minimiert("main"); }, 10));
  p->fenster_entminimieren("main");
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_minimiert("main"); }, 10));
  probe::pumpen(0.5);
  schliessen_erlaubt = false;
  klicken(platz().breite - 23, 30);
  ASSERT_TRUE(warte_bis([&] { return !angefragt.empty(); }, 10));
  EXPECT_EQ(angefragt, std::vector<std::string>{"main"});
  EXPECT_EQ(skript("tab-1", "window.__klicks"), "0") << "the page saw no click";

  // Ctrl+click on a link of the system: a background tab; Shift+click: a new ERP window.
  const auto [lx, ly] = mitte("tab-1", "link");
  klicken(lx, ly, {{"keydown", "ctrl"}}, {{"keyup", "ctrl"}});
  // (The view names its new address once the engine has started the load.)
  const auto beleg = server->http("/app.html?beleg=7");
  ASSERT_TRUE(warte_bis([&] { return p->webview_adresse("tab-2") == beleg; }, 10)) << p->webview_adresse("tab-2").value_or("-");
  EXPECT_EQ(eintrag("main").tabliste.ids.size(), 2u);
  EXPECT_EQ(eintrag("main").tabliste.aktiv, 1u);
  klicken(lx, ly, {{"keydown", "shift"}}, {{"keyup", "shift"}});
  ASSERT_TRUE(warte_bis([&] { return p->webview_adresse("tab-3") == beleg; }, 10)) << p->webview_adresse("tab-3").value_or("-");
  EXPECT_EQ(p->fenster_der_webview("tab-3"), "erp-2");
  EXPECT_EQ(skript("tab-1", "location.search"), "\"\"") << "the tab itself stayed";
  bereit_warten("tab-2");
  bereit_warten("tab-3");

  // An action that needs a gesture, opened from a timer, is refused.
  skript("tab-1", "window.__oeffnen='quorva-fenster:neu?wahl=tab',0");
  ASSERT_TRUE(warte_bis([&] { return protokoll().find("gesperrt quorva-fenster: ohne-benutzeraktion") != std::string::npos; }, 10))
      << protokoll();
  EXPECT_EQ(eintrag("main").tabliste.ids.size(), 2u);

  // With the tab bar shown the header colours come once and refresh the bar; nothing more while
  // they stay.
  const int vorher = leiste;
  skript("tab-1", "dispatchEvent(new CustomEvent('quorva-fenster-zustand',{detail:{tableiste:true}})),0");
  ASSERT_TRUE(warte_bis([&] { return tab(1).kopf.has_value() && tab(1).erp.has_value(); }, 10));
  EXPECT_EQ(*tab(1).kopf, (tabs::Kopffarben{"#123456", "#fafafa"}));
  EXPECT_EQ(tab(1).erp->farben.at("accent"), "#2a78d6");
  probe::pumpen(0.3);
  EXPECT_GT(leiste, vorher);
  const int danach = leiste;
  probe::pumpen(3.5);
  EXPECT_EQ(leiste, danach) << "colours that stay are not reported again";

  // A theme change in one tab goes into the other tabs of the system, and is logged.
  skript("tab-1", "localStorage.setItem('erp-theme','dark');document.documentElement.dataset.theme='dark';0");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-2", "document.documentElement.dataset.theme") == "\"dark\""; }, 10));
  EXPECT_TRUE(warte_bis([&] { return protokoll().find(" thema " + server->http() + " dark 2\n") != std::string::npos; }, 30))
      << protokoll();

  // A preloaded tab that reports its page ready is handed to the swap.
  std::uint32_t id = 0;
  {
    auto z = app.huelle->zustand_sperren();
    id = z->naechster_tab++;
  }
  auto vorgeladen = fenster::tab_anlegen(app, "main", id, false, false);
  ASSERT_TRUE(vorgeladen) << vorgeladen.fehler();
  {
    auto z = app.huelle->zustand_sperren();
    z->vorgeladen[vorgeladen.wert()] = huelle::Vorladung{"main", "tab-1"};
  }
  // As in the shell, the preload counts as ready only once a page of its system has committed.
  p->ladeereignisse_setzen([this](const plattform::Ladeereignis& e) {
    ladeereignisse.push_back(e);
    if (e.art == plattform::Ladeereignisart::uebernommen) webview::ladeereignis(app, e);
  });
  p->webview_laden(vorgeladen.wert(), server->http("/app.html"));
  ASSERT_TRUE(warte_bis([&] { return !bereit.empty(); }, 20));
  EXPECT_EQ(bereit, std::vector<std::string>{vorgeladen.wert()});
  for (const char* t : {"tab-1", "tab-2"}) EXPECT_EQ(skript(t, "window.__verstoesse.length"), "0") << t;
}

TEST_F(RahmenTest, AnmeldeseiteOhneMenueUndLinksDieAdresseGehtAnAlleTabs) {
  erp_fenster("main", server->http("/anmeldung.html"), {100, 100, 1280, 800});
  fenster::tab_oeffnen(app, "main", url::parsen(server->http("/app.html")), false, false);
  bereit_warten("tab-1");
  bereit_warten("tab-2");
  ASSERT_TRUE(warte_bis([&] { return tab(1).anmeldung; }, 10)) << "the login page reported itself";

  // Modified clicks on links and the new button's place open nothing.
  const auto [lx, ly] = mitte("tab-1", "link");
  klicken(lx, ly, {{"keydown", "ctrl"}}, {{"keyup", "ctrl"}});
  klicken(lx, ly, {{"keydown", "shift"}}, {{"keyup", "shift"}});
  // A script asking for a tab with a user's key press is refused on the login page too.
  skript("tab-1", "addEventListener('keydown',function(){window.open('quorva-fenster:neu?wahl=tab');},{once:true}),0");
  klicken(640, 400, {}, {{"key", "a"}});
  ASSERT_TRUE(warte_bis([&] { return protokoll().find("gesperrt quorva-fenster: anmeldung") != std::string::npos; }, 10))
      << protokoll();
  probe::pumpen(0.5);
  EXPECT_EQ(eintrag("main").tabliste.ids.size(), 2u);
  EXPECT_FALSE(p->fenster_existiert("erp-2"));
  EXPECT_EQ(skript("tab-1", "location.pathname"), "\"/anmeldung.html\"");

  // The submitted address is remembered and pushed to the other tabs of the system (the sender,
  // which leaves for the form's target, gets it too).
  const auto [mx, my] = mitte("tab-1", "mail");
  klicken(mx, my, {}, {{"type", "jemand@firma.example"}, {"key", "Return"}});
  ASSERT_TRUE(warte_bis([&] {
    return huelle::lesen(datenordner / "anmeldung.json").find("jemand@firma.example") != std::string::npos;
  }, 10)) << protokoll();
  EXPECT_TRUE(warte_bis([&] { return skript("tab-2", "JSON.stringify(window.__emails)") == "\"[\\\"jemand@firma.example\\\"]\""; }, 10))
      << skript("tab-2", "JSON.stringify(window.__emails)");
  EXPECT_EQ(skript("tab-2", "window.__verstoesse.length"), "0");
}

}  // namespace
