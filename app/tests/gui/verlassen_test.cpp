// How WebKitGTK runs a page's leave prompt when the shell sends the tab to about:blank, and how
// the context's cookie manager reads and deletes cookies without a webview: the engine facts
// the close coordination and the cookie sweep rely on.

#include <algorithm>

#include "programmtest.hpp"

using namespace quorva;
using namespace quorva::plattform;
using probe::warte_bis;

namespace {

constexpr std::string_view SEITE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Bleiben</title></head>
<body style="margin:0;background:#fff3e0;font:28px sans-serif;height:100vh">
<p style="margin:40px">Ungespeicherte Eingaben</p>
<script>
window.addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'x'; });
window.addEventListener('mousedown', () => { window.geklickt = true; });
</script>
</body></html>
)";

class VerlassenTest : public probe::Plattformtest {
 protected:
  void SetUp() override {
    Plattformtest::SetUp();
    p->schema_registrieren("quorvatest", [](const std::string&, auto antworten) {
      antworten(Schemaantwort{std::string(SEITE), "text/html", {}});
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

}  // namespace
