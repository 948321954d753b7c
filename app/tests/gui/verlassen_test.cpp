// How WebKitGTK runs a page's leave prompt when the shell sends the tab to about:blank, how it
// asks for history steps and restores documents, what its own close and a dying page process
// do, and how the context's cookie manager reads and deletes cookies without a webview: the
// engine facts the close coordination, the navigation filter and the cookie sweep rely on.

#include <algorithm>

#include "programmtest.hpp"

using namespace quorva;
using namespace quorva::plattform;
using probe::warte_bis;

namespace {


class VerlassenTest : public probe::Plattformtest {
 protected:
  void SetUp() override {
    Plattformtest::SetUp();
    p->schema_registrieren("quorvatest", [](const std::string&, auto antworten) {
      antworten(Schemaantwort{std::string(probe::FRAGENDE_SEITE), "text/html", {}});
    });
  }

  std::vector<Ladeereignisart> ereignisse_nach(std::size_t ab, const std::string& webview) {
    std::vector<Ladeereignisart> arten;
    for (std::size_t i = ab; i < ladeereignisse.size(); ++i)
      if (const auto art = ladeereignisse[i].art;
          ladeereignisse[i].webview == webview &&
          (art == Ladeereignisart::gestartet || art == Ladeereignisart::uebernommen ||
           art == Ladeereignisart::abgeschlossen || art == Ladeereignisart::fehlgeschlagen))
        arten.push_back(art);
    return arten;
  }

  // Sends the probe of the close coordination; the flag is set once it completes.
  std::shared_ptr<bool> probe_senden(const std::string& webview) {
    auto fertig = std::make_shared<bool>(false);
    p->skript_ausfuehren(webview, "0", [fertig](PErgebnis<std::string>) { *fertig = true; });
    return fertig;
  }
};

TEST_F(VerlassenTest, LeaveAbfrageHaeltDieProbeUndBleibenLaedtNichts) {
  fenster_mit_seite("f", "w", "quorvatest://seite/bleiben.html", {100, 100, 640, 480});
  // The prompt runs only after a real user gesture on the page.
  probe::xdotool({{"mousemove", "400", "300"}, {"click", "1"}});
  ASSERT_TRUE(warte_bis([&] { return skript("w", "window.geklickt === true") == "true"; }, 20));

  // Stay: the prompt opens before any load event, the probe waits while it is open.
  std::size_t ab = ladeereignisse.size();
  p->webview_laden("w", "about:blank");
  probe::pumpen(0.4);
  auto probe = probe_senden("w");
  probe::pumpen(1.5);
  EXPECT_FALSE(*probe) << "the probe completed while the prompt is open";
  EXPECT_TRUE(ereignisse_nach(ab, "w").empty());
  probe::bildschirm("verlassen-abfrage.png");
  probe::xdotool({{"key", "Escape"}});
  EXPECT_TRUE(warte_bis([&] { return *probe; }));
  probe::pumpen(1.0);
  EXPECT_TRUE(ereignisse_nach(ab, "w").empty());
  // The page stays, but the view goes on naming the target it was not allowed to reach.
  EXPECT_EQ(skript("w", "location.href"), "\"quorvatest://seite/bleiben.html\"");
  EXPECT_EQ(p->webview_adresse("w").value_or(""), "about:blank");

  // Leave: the prompt answered with Return, about:blank is started, committed and finished.
  ab = ladeereignisse.size();
  p->webview_laden("w", "about:blank");
  probe::pumpen(0.6);
  probe::xdotool({{"key", "Return"}});
  ASSERT_TRUE(warte_bis([&] { return ereignisse_nach(ab, "w").size() >= 3; }));
  EXPECT_EQ(ereignisse_nach(ab, "w"), (std::vector<Ladeereignisart>{Ladeereignisart::gestartet,
                                                                    Ladeereignisart::uebernommen,
                                                                    Ladeereignisart::abgeschlossen}));
  EXPECT_EQ(ladeereignisse.back().adresse, "about:blank");
}

// The store is the web context's: a page of the server sets the cookies, the platform reads
// and deletes them with no webview left, and the deletion has reached cookies.sqlite when it
// completes.
TEST_F(VerlassenTest, CookiesLesenUndLoeschenOhneWebview) {
  auto server = testhilfe::ErpServer::starten();
  ASSERT_TRUE(server);
  server->datei_schreiben("index.html", "<!doctype html><title>ERP</title><p>ERP</p>");
  server->datei_schreiben("index.html.kopf",
                          "Set-Cookie: erp_session=s1; Path=/; HttpOnly\n"
                          "Set-Cookie: __Host-erp_session=d1; Path=/; Max-Age=86400\n");
  fenster_mit_seite("f", "w", server->http("/"));
  p->fenster_schliessen("f");
  probe::pumpen(0.3);

  const auto lesen = [&] {
    std::optional<PErgebnis<std::vector<Cookie>>> e;
    p->cookies_lesen(server->http("/"), [&](PErgebnis<std::vector<Cookie>> r) { e = std::move(r); });
    EXPECT_TRUE(warte_bis([&] { return e.has_value(); }));
    EXPECT_TRUE(e && e->ok());
    return e && e->ok() ? e->wert() : std::vector<Cookie>{};
  };
  auto cookies = lesen();
  std::sort(cookies.begin(), cookies.end(), [](const Cookie& a, const Cookie& b) { return a.name < b.name; });
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[0], (Cookie{"__Host-erp_session", "d1", "127.0.0.1", "/", false}));
  EXPECT_EQ(cookies[1], (Cookie{"erp_session", "s1", "127.0.0.1", "/", true}));

  const auto sqlite = datenordner / "webkit" / "cookies.sqlite";
  const auto im_speicher = [&](const std::string& name) {
    return probe::ausfuehren({"python3", "-c",
                              "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
                              "print(c.execute('select count(*) from moz_cookies where name=?',(sys.argv[2],)).fetchone()[0])",
                              sqlite.string(), name});
  };
  EXPECT_EQ(im_speicher("__Host-erp_session"), "1\n");
  std::optional<PErgebnis<void>> geloescht;
  p->cookie_loeschen(cookies[0], [&](PErgebnis<void> r) { geloescht = std::move(r); });
  ASSERT_TRUE(warte_bis([&] { return geloescht.has_value(); }));
  EXPECT_TRUE(geloescht->ok());
  EXPECT_EQ(im_speicher("__Host-erp_session"), "0\n");
  ASSERT_EQ(lesen().size(), 1u);
}

// --- History steps, the start entry, the engine's own close and a dying page process -------


constexpr std::string_view ERP_SEITE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>ERP</title></head>
<body style="margin:0;background:#e3f2fd;font:28px sans-serif;height:100vh">
<input id="t" style="margin:40px;font:28px sans-serif">
<a id="weiter" href="zwei.html">weiter</a>
<script>
window.marke = Math.random();
window.entladen = 0;
window.addEventListener('beforeunload', (e) => { window.entladen++; e.preventDefault(); e.returnValue = 'x'; });
</script>
</body></html>
)";

// What the engine asks and tells of one view, seen by handlers that run after the platform's.
struct Beobachtung {
  struct Entscheidung {
    WebKitPolicyDecisionType art;
    std::string adresse;
    int navigationsart = -1;
    std::string aktuell;  // the history's current entry when it was asked
  };
  std::vector<Entscheidung> entscheidungen;
  std::vector<WebKitScriptDialogType> dialoge;
  int geschlossen = 0;
  bool zurueck_verwerfen = false;  // back/forward navigations are ignored at the action stage
  std::optional<bool> antwort;     // a leave prompt is answered with this (true: leave)

  static gboolean entscheiden(WebKitWebView* view, WebKitPolicyDecision* d, WebKitPolicyDecisionType art, gpointer roh) {
    auto* b = static_cast<Beobachtung*>(roh);
    Entscheidung e;
    e.art = art;
    if (art == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      e.adresse = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(WEBKIT_RESPONSE_POLICY_DECISION(d)));
    } else {
      auto* a = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
      e.adresse = webkit_uri_request_get_uri(webkit_navigation_action_get_request(a));
      e.navigationsart = webkit_navigation_action_get_navigation_type(a);
      WebKitBackForwardListItem* item =
          webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
      e.aktuell = item ? webkit_back_forward_list_item_get_uri(item) : "";
    }
    b->entscheidungen.push_back(e);
    if (b->zurueck_verwerfen && e.navigationsart == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) {
      webkit_policy_decision_ignore(d);
      return TRUE;
    }
    return FALSE;
  }
  static gboolean dialog(WebKitWebView*, WebKitScriptDialog* d, gpointer roh) {
    auto* b = static_cast<Beobachtung*>(roh);
    b->dialoge.push_back(webkit_script_dialog_get_dialog_type(d));
    if (!b->antwort) return FALSE;
    webkit_script_dialog_confirm_set_confirmed(d, *b->antwort);
    return TRUE;
  }
  static void schliessen(WebKitWebView*, gpointer roh) { ++static_cast<Beobachtung*>(roh)->geschlossen; }
  void verbinden(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(entscheiden), this);
    g_signal_connect(view, "script-dialog", G_CALLBACK(dialog), this);
    g_signal_connect(view, "close", G_CALLBACK(schliessen), this);
  }
  // History steps to the address; each must find its entry already the history's current one.
  std::size_t mit_art(int navigationsart, const std::string& adresse) const {
    return static_cast<std::size_t>(std::count_if(entscheidungen.begin(), entscheidungen.end(), [&](const auto& e) {
      const bool passt = e.art == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && e.navigationsart == navigationsart &&
                         e.adresse == adresse;
      if (passt && navigationsart == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) {
        EXPECT_EQ(e.aktuell, adresse);
      }
      return passt;
    }));
  }
};

class VerlaufTest : public VerlassenTest {
 protected:
  void SetUp() override {
    VerlassenTest::SetUp();
    server = testhilfe::ErpServer::starten();
    ASSERT_TRUE(server);
    server->datei_schreiben("erp.html", ERP_SEITE);
    server->datei_schreiben("zwei.html", "<!doctype html><title>Zwei</title><p>zwei</p>"
                                         "<script>window.marke = Math.random();</script>");
  }
  // A view as the shell makes a tab: it starts at about:blank and is then sent to its page.
  WebKitWebView* tab_mit_erp_seite() {
    fenster_mit_seite("f", "w", "about:blank", {100, 100, 640, 480});
    WebKitWebView* view = probe::webview_in(GTK_WIDGET(p->gtk_fenster("f")));
    b.verbinden(view);
    p->webview_laden("w", server->http("/erp.html"));
    EXPECT_TRUE(warte_bis([&] { return skript("w", "document.title") == "\"ERP\""; }));
    return view;
  }
  // Types into the page's field: a real user's input.
  void tippen(const std::string& text) {
    probe::xdotool({{"mousemove", "300", "170"}, {"click", "1"}, {"type", text}});
    EXPECT_TRUE(warte_bis([&] { return skript("w", "document.getElementById('t').value") == "\"" + text + "\""; }));
  }

  std::unique_ptr<testhilfe::ErpServer> server;
  Beobachtung b;
};

// The tab's start entry is a history entry Back reaches, and the step to it is asked at the
// action stage, typed as a history step (its entry already the history's current one), before
// the page is asked whether it may be left: an ignored step leaves the page, its input and its
// scripts as they were, with no load event.
TEST_F(VerlaufTest, ZurueckZumStarteintragWirdVorDemEntladenGefragt) {
  WebKitWebView* view = tab_mit_erp_seite();
  ASSERT_TRUE(view);
  tippen("Entwurf");
  WebKitBackForwardList* liste = webkit_web_view_get_back_forward_list(view);
  ASSERT_TRUE(webkit_web_view_can_go_back(view));
  EXPECT_STREQ(webkit_back_forward_list_item_get_uri(webkit_back_forward_list_get_back_item(liste)), "about:blank");
  const std::string marke = skript("w", "window.marke");

  b.zurueck_verwerfen = true;
  for (const bool von_der_seite : {false, true}) {
    const std::size_t ab = ladeereignisse.size();
    const std::size_t gefragt = b.mit_art(WEBKIT_NAVIGATION_TYPE_BACK_FORWARD, "about:blank");
    if (von_der_seite) {
      skript("w", "history.back(), 0");
    } else {
      webkit_web_view_go_back(view);
    }
    EXPECT_TRUE(warte_bis([&] { return b.mit_art(WEBKIT_NAVIGATION_TYPE_BACK_FORWARD, "about:blank") > gefragt; }));
    probe::pumpen(1.0);
    EXPECT_TRUE(ereignisse_nach(ab, "w").empty());
    EXPECT_TRUE(b.dialoge.empty()) << "the page was asked before the step was decided";
    EXPECT_EQ(skript("w", "window.entladen"), "0");
    EXPECT_EQ(skript("w", "window.marke"), marke);
    EXPECT_EQ(skript("w", "document.getElementById('t').value"), "\"Entwurf\"");
  }
  // Let through, the step asks the page (it has had input) and then commits about:blank.
  b.zurueck_verwerfen = false;
  b.antwort = true;
  const std::size_t ab = ladeereignisse.size();
  webkit_web_view_go_back(view);
  ASSERT_TRUE(warte_bis([&] { return ereignisse_nach(ab, "w").size() >= 3; }));
  EXPECT_EQ(b.dialoge, std::vector<WebKitScriptDialogType>{WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM});
  EXPECT_EQ(p->webview_dokument("w").value_or(""), "about:blank");
}

// A document restored from the back-forward cache (its scripts' state is still there) is asked
// at the action stage as a history step, and gets no response-stage decision.
TEST_F(VerlaufTest, WiederhergestellteSeitenWerdenNurAlsVerlaufsschrittGefragt) {
  WebKitWebView* view = tab_mit_erp_seite();
  ASSERT_TRUE(view);
  b.antwort = true;
  const std::string erp_marke = skript("w", "window.marke");
  p->webview_laden("w", server->http("/zwei.html"));
  ASSERT_TRUE(warte_bis([&] { return skript("w", "document.title") == "\"Zwei\""; }));
  const std::string zwei_marke = skript("w", "window.marke");

  b.entscheidungen.clear();
  webkit_web_view_go_back(view);
  ASSERT_TRUE(warte_bis([&] { return skript("w", "document.title") == "\"ERP\""; }));
  EXPECT_EQ(skript("w", "window.marke"), erp_marke) << "restored from the cache";
  EXPECT_EQ(b.mit_art(WEBKIT_NAVIGATION_TYPE_BACK_FORWARD, server->http("/erp.html")), 1u);
  b.entscheidungen.clear();
  skript("w", "history.forward(), 0");
  ASSERT_TRUE(warte_bis([&] { return skript("w", "document.title") == "\"Zwei\""; }));
  EXPECT_EQ(skript("w", "window.marke"), zwei_marke) << "restored from the cache";
  EXPECT_EQ(b.mit_art(WEBKIT_NAVIGATION_TYPE_BACK_FORWARD, server->http("/zwei.html")), 1u);
  EXPECT_EQ(std::count_if(b.entscheidungen.begin(), b.entscheidungen.end(),
                          [](const auto& e) { return e.art == WEBKIT_POLICY_DECISION_TYPE_RESPONSE; }),
            0);
  EXPECT_EQ(p->webview_dokument("w").value_or(""), server->http("/zwei.html"));
}

// After "stay", the page is asked again by the next navigation away, with or without input
// between; the engine's own close (webkit_web_view_try_close) asks the page the same way
// without a navigation, a history entry or a load event, and closes only once it is left.
TEST_F(VerlaufTest, NachBleibenFragtDieSeiteErneut) {
  WebKitWebView* view = tab_mit_erp_seite();
  ASSERT_TRUE(view);
  tippen("Entwurf");
  b.antwort = false;
  for (int mal = 0; mal < 2; ++mal) {
    const std::size_t ab = ladeereignisse.size(), dialoge = b.dialoge.size();
    p->webview_laden("w", "about:blank");
    EXPECT_TRUE(warte_bis([&] { return b.dialoge.size() > dialoge; })) << "asked again, time " << mal;
    probe::pumpen(0.8);
    EXPECT_TRUE(ereignisse_nach(ab, "w").empty());
    EXPECT_EQ(p->webview_adresse("w").value_or(""), "about:blank");
    EXPECT_EQ(p->webview_dokument("w").value_or(""), server->http("/erp.html"));
  }
  const auto eintraege = webkit_back_forward_list_get_length(webkit_web_view_get_back_forward_list(view));
  const std::size_t ab = ladeereignisse.size(), dialoge = b.dialoge.size();
  webkit_web_view_try_close(view);
  EXPECT_TRUE(warte_bis([&] { return b.dialoge.size() > dialoge; }));
  probe::pumpen(0.8);
  EXPECT_EQ(b.geschlossen, 0);
  b.antwort = true;
  webkit_web_view_try_close(view);
  EXPECT_TRUE(warte_bis([&] { return b.geschlossen == 1; }));
  EXPECT_EQ(b.dialoge.size(), dialoge + 2);
  EXPECT_TRUE(ereignisse_nach(ab, "w").empty());
  EXPECT_EQ(webkit_back_forward_list_get_length(webkit_web_view_get_back_forward_list(view)), eintraege);
  EXPECT_EQ(skript("w", "document.getElementById('t').value"), "\"Entwurf\"") << "try_close unloads nothing";
}

// The page's process killed while its leave prompt is open: the view reports the end and the
// pending probe completes (with an error), but nothing tells the leave: no load event of the
// navigation that asked, and the engine's prompt stays drawn over the dead page. The engine's
// own close of a view without a process closes at once.
TEST_F(VerlaufTest, EinSterbenderSeitenprozessBeendetDieProbeNichtDieAbfrage) {
  WebKitWebView* view = tab_mit_erp_seite();
  ASSERT_TRUE(view);
  tippen("Entwurf");
  const auto kinder = [](WebKitWebView* v) {
    int n = 0;
    gtk_container_forall(GTK_CONTAINER(v), [](GtkWidget*, gpointer d) { ++*static_cast<int*>(d); }, &n);
    return n;
  };
  const int ohne_dialog = kinder(view);
  std::size_t ab = ladeereignisse.size();
  p->webview_laden("w", "about:blank");
  ASSERT_TRUE(warte_bis([&] { return !b.dialoge.empty(); }));
  auto probe = probe_senden("w");
  probe::pumpen(0.5);
  ASSERT_FALSE(*probe);
  EXPECT_GT(kinder(view), ohne_dialog) << "the prompt is a child of the view";
  webkit_web_view_terminate_web_process(view);
  EXPECT_TRUE(warte_bis([&] { return *probe; }));
  bool beendet = false, verlassen = false;
  for (std::size_t i = ab; i < ladeereignisse.size(); ++i) {
    beendet = beendet || ladeereignisse[i].art == Ladeereignisart::prozess_beendet;
    verlassen = verlassen || ladeereignisse[i].adresse == "about:blank";
  }
  EXPECT_TRUE(beendet);
  EXPECT_FALSE(verlassen);
  probe::pumpen(1.0);
  EXPECT_GT(kinder(view), ohne_dialog) << "the engine leaves its prompt drawn over the dead page";
  webkit_web_view_try_close(view);
  EXPECT_TRUE(warte_bis([&] { return b.geschlossen == 1; }));
}

}  // namespace
