// Webviews with the local pages, the security policy and the IPC bridge.

#include <algorithm>
#include <fstream>
#include <future>
#include <map>

#include "erp_server.hpp"
#include "hilfen.hpp"

using namespace quorva;
using namespace quorva::plattform;
using probe::warte_bis;

namespace {

// Pages of two other origins, served by a scheme of the test; a request for a path in
// `zurueckhalten` waits until the test releases it.
class Fremdseiten {
 public:
  std::map<std::string, std::string> seiten;
  std::string zurueckhalten;
  std::function<void(std::optional<Schemaantwort>)> gehalten;

  void registrieren(LinuxPlattform& p) {
    p.schema_registrieren("quorvatest", [this](const std::string& adresse, auto antworten) {
      const std::string ohne_query = adresse.substr(0, adresse.find('?'));
      auto it = seiten.find(ohne_query);
      if (it == seiten.end()) {
        antworten(std::nullopt);
        return;
      }
      Schemaantwort a{it->second, "text/html", {}};
      if (ohne_query == zurueckhalten) {
        gehalten = [antworten, a](std::optional<Schemaantwort>) { antworten(a); };
        return;
      }
      antworten(a);
    });
  }
};

class WebviewTest : public probe::Plattformtest {
 protected:
  void SetUp() override {
    Plattformtest::SetUp();
    p->befehle_setzen([this](Aufruf a) {
      aufrufe.push_back(a.befehl + " " + a.webview + " " + a.fenster + " " + a.adresse + " " + std::string(a.argumente.text()));
      // Answer from a worker thread, as the commands will.
      std::thread([a] { a.antworten(true, R"({"version":"1.0.0","variant":"Buero"})"); }).detach();
      return true;
    });
  }
  // The window main with the webview tab-1 loading the address, without waiting for the load;
  // `fenster_oeffnen` as the shell's tabs have it.
  void tab_oeffnen(const std::string& adresse, bool fenster_oeffnen = false) {
    Fensteroptionen f;
    f.label = "main";
    f.platz = Rechteck{100, 100, 640, 480};
    ASSERT_TRUE(p->fenster_erstellen(f).ok());
    Webviewoptionen w;
    w.label = "tab-1";
    w.fenster = "main";
    w.adresse = adresse;
    w.fenster_oeffnen = fenster_oeffnen;
    ASSERT_TRUE(p->webview_erstellen(w).ok());
    ASSERT_TRUE(p->fenster_zeigen("main").ok());
  }
  std::vector<std::string> aufrufe;
};

TEST_F(WebviewTest, LokaleSeiteRuftBefehlUndZeigtDieAntwort) {
  fenster_mit_seite("einstellungen", "einstellungen", "quorva://lokal/probe/bruecke.html");
  ASSERT_TRUE(warte_bis([&] { return skript("einstellungen", "document.title") == "\"fertig\""; }));
  EXPECT_EQ(skript("einstellungen", "document.getElementById('antwort').textContent"),
            R"("Antwort: {\"version\":\"1.0.0\",\"variant\":\"Buero\"}")");
  ASSERT_EQ(aufrufe.size(), 1u);
  EXPECT_EQ(aufrufe[0], R"(quorva_info einstellungen einstellungen quorva://lokal/probe/bruecke.html {"frage":"version"})");

  std::filesystem::create_directories(ARTEFAKTE);
  const std::filesystem::path bild = std::filesystem::path(ARTEFAKTE) / "bruecke.png";
  std::optional<PErgebnis<void>> fertig;
  p->schnappschuss("einstellungen", bild, [&](PErgebnis<void> e) { fertig = std::move(e); });
  ASSERT_TRUE(warte_bis([&] { return fertig.has_value(); }));
  ASSERT_TRUE(fertig->ok()) << fertig->fehler().text;
  std::ifstream datei(bild, std::ios::binary);
  std::string anfang(8, '\0');
  datei.read(anfang.data(), 8);
  EXPECT_EQ(anfang, std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(WebviewTest, AufrufTextKommtAlsUtf8Bytes) {
  // The page's arguments reach the command as the JSON text JSON.stringify writes, in UTF-8,
  // byte for byte: the extension takes them from a Uint8Array that the page's TextEncoder made
  // (it exists when the window object is cleared, before any script of the page), or that the
  // page handed over, and reads them with jsc_value_typed_array_get_data from the view's offset
  // on. That holds after the page replaced JSON.stringify and the encoder's method; values that
  // JSON cannot write, and other arrays, are refused in the page's process.
  fenster_mit_seite("einstellungen", "einstellungen", "quorva://lokal/probe/bruecke.html");
  ASSERT_TRUE(warte_bis([&] { return skript("einstellungen", "document.title") == "\"fertig\""; }));
  aufrufe.clear();
  skript("einstellungen", "JSON.stringify = () => '\"falsch\"'; TextEncoder.prototype.encode = () => new Uint8Array(1); 0");
  const std::string vorn = "quorva_info einstellungen einstellungen quorva://lokal/probe/bruecke.html ";
  struct Fall {
    std::string argumente;  // as the page writes them
    std::string text;       // the argument text the command gets, or the page's error
  };
  const Fall faelle[] = {
      {R"({t: 'äß € \u{1F600} \u0000 "\\ \n\t'})", "{\"t\":\"äß € \xF0\x9F\x98\x80 \\u0000 \\\"\\\\ \\n\\t\"}"},
      // A lone surrogate is written as its escape, so the text stays well-formed UTF-8.
      {R"({t: '\ud800x'})", R"({"t":"\ud800x"})"},
      {"{t: 'é'.repeat(70000)}", "{\"t\":\"" + [] {
         std::string e;
         for (int i = 0; i < 70000; ++i) e += "\xC3\xA9";
         return e;
       }() + "\"}"},
      {"undefined", "null"},
      {"[1.5, null, true, {toJSON() { return 'j'; }}]", R"([1.5,null,true,"j"])"},
      // Arguments handed as their text in UTF-8, from the view's own start.
      {"new Uint8Array([120, 120, 123, 34, 97, 34, 58, 34, 0xC3, 0xBC, 34, 125]).subarray(2)", R"({"a":"ü"})"},
      {"new Uint16Array(2)", "fehler ungültige Argumente"},
      {"() => 1", "fehler ungültige Argumente"},
      {"10n", "fehler ungültige Argumente"},
      {"(() => { const o = {}; o.o = o; return o; })()", "fehler ungültige Argumente"},
  };
  for (const auto& f : faelle) {
    aufrufe.clear();
    skript("einstellungen", "window.__a = null; quorvaAufruf('quorva_info', " + f.argumente +
                                ").then(() => window.__a = 'ok', e => window.__a = 'fehler ' + e); 0");
    ASSERT_TRUE(warte_bis([&] { return skript("einstellungen", "window.__a") != "null"; })) << f.argumente;
    if (f.text.starts_with("fehler ")) {
      EXPECT_EQ(skript("einstellungen", "window.__a"), "\"" + f.text + "\"") << f.argumente;
      EXPECT_TRUE(aufrufe.empty()) << f.argumente;
    } else {
      ASSERT_EQ(aufrufe.size(), 1u) << f.argumente;
      EXPECT_TRUE(aufrufe[0] == vorn + f.text) << f.argumente << ": " << aufrufe[0].substr(0, 200);
    }
  }
}

TEST_F(WebviewTest, AntwortNachDemEndeDerPlattformWirdVerworfen) {
  // A command that still runs when the platform is gone answers into nothing, and so does one
  // that drops its call unanswered.
  std::vector<Aufruf> gehalten;
  p->befehle_setzen([&](Aufruf a) {
    gehalten.push_back(std::move(a));
    return true;
  });
  fenster_mit_seite("einstellungen", "einstellungen", "quorva://lokal/probe/bruecke.html");
  ASSERT_TRUE(warte_bis([&] { return !gehalten.empty(); }));
  skript("einstellungen", "quorvaAufruf('quorva_info', {}); 0");
  ASSERT_TRUE(warte_bis([&] { return gehalten.size() == 2; }));
  p.reset();
  std::thread([a = std::move(gehalten[0])] { a.antworten(true, "1"); }).join();
  std::thread([a = std::move(gehalten[1])] {}).join();
  gehalten.clear();
  probe::pumpen(0.2);
}

TEST_F(WebviewTest, VerweigerterAufrufErreichtKeinenBefehl) {
  // The tab label has no grant for quorva_abbrechen; unknown names have no entries.
  fenster_mit_seite("main", "tab-1", "quorva://lokal/probe/ziehen.html");
  skript("tab-1",
         "window.e = [];"
         "quorvaAufruf('quorva_abbrechen', {}).then(() => e.push('ja'), f => e.push(f));"
         "quorvaAufruf('quorva_gibtsnicht').then(() => e.push('ja'), f => e.push(f)); 0");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "e.length") == "2"; }));
  // Each refusal names its command.
  EXPECT_EQ(skript("tab-1", "e.join('|')"), "\"quorva_abbrechen nicht erlaubt|quorva_gibtsnicht nicht erlaubt\"");
  EXPECT_TRUE(aufrufe.empty());
}

TEST_F(WebviewTest, RichtlinieUndKopfzeilenKommenMitUndGelten) {
  fenster_mit_seite("einstellungen", "einstellungen", "quorva://lokal/probe/richtlinie.html");
  ASSERT_TRUE(warte_bis([&] { return skript("einstellungen", "document.title") != "\"Richtlinie\""; }));
  EXPECT_EQ(skript("einstellungen", "document.title"), "\"nur extern\"");
  // The page reads the headers of its own response and of a script file.
  skript("einstellungen",
         "window.k = {}; const namen = ['Content-Security-Policy', 'X-Content-Type-Options',"
         " 'Cross-Origin-Resource-Policy', 'Permissions-Policy', 'Content-Type'];"
         "Promise.all([location.href, 'richtlinie.js'].map(u => fetch(u).then(r =>"
         " namen.map(n => r.headers.get(n))))).then(w => { window.k = w; }); 0");
  ASSERT_TRUE(warte_bis([&] { return skript("einstellungen", "Array.isArray(window.k)") == "true"; }));
  EXPECT_EQ(skript("einstellungen", "window.k[0].join('|')"),
            "\"" + konfiguration::sicherheitsrichtlinie() +
                "|nosniff|same-origin|camera=(), microphone=(), geolocation=(), display-capture=()|text/html\"");
  EXPECT_EQ(skript("einstellungen", "window.k[1].join('|')"),
            "\"|nosniff|same-origin|camera=(), microphone=(), geolocation=(), display-capture=()|text/javascript\"");
  // A path without a file gets no page.
  skript("einstellungen", "fetch('/index.html').then(r => { window.f = 'da ' + r.status; }, f => { window.f = 'fehlt'; }); 0");
  ASSERT_TRUE(warte_bis([&] { return skript("einstellungen", "typeof window.f") == "\"string\""; }));
  EXPECT_EQ(skript("einstellungen", "window.f"), "\"fehlt\"");
}

// What the policy forbids a local page: images and requests of other origins and form
// submissions; data: images and its own files stay allowed.
TEST_F(WebviewTest, RichtlinieSperrtFremdesUndErlaubtEigenes) {
  Fremdseiten fremd;
  fremd.seiten["quorvatest://a/daten"] = "{}";
  fremd.seiten["quorvatest://a/ziel"] = "<!doctype html><title>abgeschickt</title>";
  fremd.registrieren(*p);

  fenster_mit_seite("einstellungen", "einstellungen", "quorva://lokal/probe/sperren.html");
  ASSERT_TRUE(warte_bis([&] {
    return skript("einstellungen", "Object.values(window.ergebnis).includes('offen') || ergebnis.verstoesse.length < 3") ==
           "false";
  }));
  probe::pumpen(0.3);
  EXPECT_EQ(skript("einstellungen", "[ergebnis.datenbild, ergebnis.fremdbild, ergebnis.fremdabruf, ergebnis.eigenabruf].join('|')"),
            "\"geladen|fehler|fehler|status 200\"");
  EXPECT_EQ(skript("einstellungen", "ergebnis.verstoesse.slice().sort().join('|')"), "\"connect-src|form-action|img-src\"");
  EXPECT_EQ(skript("einstellungen", "location.href"), "\"quorva://lokal/probe/sperren.html\"");
}

// A local page never shows inside a frame of another page. WebKit does not apply
// frame-ancestors to responses of a custom scheme: the backend refuses a local page as the
// main resource of a subframe.
TEST_F(WebviewTest, LokaleSeiteNichtImFremdenRahmen) {
  Fremdseiten fremd;
  fremd.seiten["quorvatest://a/kind.html"] = "<!doctype html><script>parent.postMessage('kind geladen', '*');</script>";
  fremd.seiten["quorvatest://b/rahmen.html"] =
      "<!doctype html><title>rahmen</title><script>window.nachrichten = [];"
      "addEventListener('message', e => nachrichten.push(e.data));</script>"
      "<iframe src='quorva://lokal/probe/sperren.html'></iframe><iframe src='quorvatest://a/kind.html'></iframe>";
  fremd.registrieren(*p);
  fenster_mit_seite("main", "tab-1", "quorvatest://b/rahmen.html");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "nachrichten.includes('kind geladen')") == "true"; }));
  probe::pumpen(0.5);
  EXPECT_EQ(skript("tab-1", "nachrichten.join('|')"), "\"kind geladen\"");
}

TEST_F(WebviewTest, FremderRahmenErreichtDieBrueckeNicht) {
  Fremdseiten fremd;
  fremd.seiten["quorvatest://b/aussen.html"] =
      "<!doctype html><title>aussen</title><script>"
      "addEventListener('message', e => { document.title = 'innen:' + e.data; });"
      "quorvaAufruf('quorva_druck_status', {}).then(a => { window.selbst = 'ja'; }, f => { window.selbst = f; });"
      "</script><iframe src='quorvatest://a/innen.html'></iframe>";
  fremd.seiten["quorvatest://a/innen.html"] =
      "<!doctype html><script>"
      "let eigen = typeof window.quorvaAufruf; let oben;"
      "try { oben = typeof parent.quorvaAufruf; } catch (e) { oben = 'gesperrt'; }"
      "parent.postMessage(eigen + ',' + oben, '*');"
      "</script>";
  fremd.registrieren(*p);
  ASSERT_TRUE(zugriff.faehigkeit_hinzufuegen({"druck-1", {"tab-*"}, {}, false, {"quorvatest://b/*"},
                                              {"allow-quorva-druck-status"}}).ok());
  fenster_mit_seite("main", "tab-1", "quorvatest://b/aussen.html");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "document.title").starts_with("\"innen:"); }));
  EXPECT_EQ(skript("tab-1", "document.title"), "\"innen:undefined,gesperrt\"");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "typeof window.selbst") == "\"string\""; }));
  EXPECT_EQ(skript("tab-1", "window.selbst"), "\"ja\"");
  EXPECT_EQ(aufrufe, std::vector<std::string>{"quorva_druck_status tab-1 main quorvatest://b/aussen.html {}"});
}

TEST_F(WebviewTest, AufrufWaehrendDerNavigationZaehltMitDerAdresseDesAufrufers) {
  Fremdseiten fremd;
  fremd.seiten["quorvatest://a/alt.html"] = "<!doctype html><title>alt</title>";
  fremd.seiten["quorvatest://b/ziel.html"] = "<!doctype html><title>ziel</title>";
  fremd.zurueckhalten = "quorvatest://b/ziel.html";
  fremd.registrieren(*p);
  // Only the target's origin may call the print status.
  ASSERT_TRUE(zugriff.faehigkeit_hinzufuegen({"druck-1", {"tab-*"}, {}, false, {"quorvatest://b/*"},
                                              {"allow-quorva-druck-status"}}).ok());
  fenster_mit_seite("main", "tab-1", "quorvatest://a/alt.html");
  p->webview_laden("tab-1", "quorvatest://b/ziel.html");
  ASSERT_TRUE(warte_bis([&] { return static_cast<bool>(fremd.gehalten); }));
  // The view already names the target while the old document still runs.
  EXPECT_EQ(p->webview_adresse("tab-1"), "quorvatest://b/ziel.html");
  EXPECT_EQ(skript("tab-1", "document.title"), "\"alt\"");
  skript("tab-1", "quorvaAufruf('quorva_druck_status', {}).then(() => { window.r = 'zugelassen'; },"
                  " f => { window.r = 'abgelehnt: ' + f; }); 0");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "typeof window.r") == "\"string\""; }));
  EXPECT_EQ(skript("tab-1", "window.r"), "\"abgelehnt: quorva_druck_status nicht erlaubt\"");
  EXPECT_TRUE(aufrufe.empty()) << aufrufe[0];

  fremd.gehalten(std::nullopt);
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "document.title") == "\"ziel\""; }));
  skript("tab-1", "quorvaAufruf('quorva_druck_status', {}).then(() => { window.r = 'zugelassen'; },"
                  " f => { window.r = 'abgelehnt: ' + f; }); 0");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "typeof window.r") == "\"string\""; }));
  EXPECT_EQ(skript("tab-1", "window.r"), "\"zugelassen\"");
}

// The frame's address would be refused: only the main frame's navigations reach the filter,
// also for a scheme registered with the context (this test's pages are served by one).
TEST_F(WebviewTest, NavigationsfilterNurFuerDenHauptrahmen) {
  Fremdseiten fremd;
  fremd.seiten["quorvatest://a/rahmen.html"] =
      "<!doctype html><title>rahmen</title><script>"
      "addEventListener('message', e => { document.title = e.data; });"
      "</script><iframe src='quorvatest://a/verboten-kind.html'></iframe>";
  fremd.seiten["quorvatest://a/verboten-kind.html"] = "<!doctype html><script>parent.postMessage('kind geladen', '*');</script>";
  fremd.seiten["quorvatest://a/verboten.html"] = "<!doctype html><title>verboten</title>";
  fremd.registrieren(*p);
  std::vector<std::string> gefragt;
  p->navigationsfilter_setzen([&](const Navigation& n) {
    gefragt.push_back(n.webview + " " + n.adresse);
    return n.adresse.find("verboten") == std::string::npos;
  });
  // Generous bounds: a page with a frame may take long under a full test run's load.
  tab_oeffnen("quorvatest://a/rahmen.html");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "document.title") == "\"kind geladen\""; }, 60));
  EXPECT_EQ(gefragt, std::vector<std::string>{"tab-1 quorvatest://a/rahmen.html"});

  p->webview_laden("tab-1", "quorvatest://a/verboten.html");
  ASSERT_TRUE(warte_bis([&] { return gefragt.size() == 2; }, 30));
  EXPECT_EQ(gefragt[1], "tab-1 quorvatest://a/verboten.html");
  probe::pumpen(0.5);
  EXPECT_EQ(skript("tab-1", "document.title"), "\"kind geladen\"");
  EXPECT_EQ(skript("tab-1", "location.href"), "\"quorvatest://a/rahmen.html\"");
}

TEST_F(WebviewTest, PostenUndFragenVomArbeitsthread) {
  std::optional<std::optional<bool>> antwort;
  std::thread aufgabe([&] { antwort = fragen(*p, [&] { return p->ist_hauptthread(); }); });
  ASSERT_TRUE(warte_bis([&] { return antwort.has_value(); }, 30));
  aufgabe.join();
  EXPECT_EQ(*antwort, std::optional<bool>(true));

  std::atomic<bool> gelaufen{false};
  p->blockierend([&] { gelaufen = !p->ist_hauptthread(); });
  ASSERT_TRUE(warte_bis([&] { return gelaufen.load(); }, 30));

  // After the loop has ended, a post is dropped unrun and a question answers none.
  p->posten([&] { p->beenden(); });
  p->laufen(nullptr);
  bool spaet = false;
  p->posten([&] { spaet = true; });
  std::optional<bool> nach_dem_ende = true;
  std::thread([&] { nach_dem_ende = fragen(*p, [] { return true; }); }).join();
  probe::pumpen(0.1);
  EXPECT_FALSE(spaet);
  EXPECT_EQ(nach_dem_ende, std::nullopt);
}

TEST_F(WebviewTest, BeimEndeWartendeAufgabenWerdenVerworfen) {
  // Posted while the loop still ran, but not run before it ended: dropped unrun and released,
  // so a question that waits for such a post answers none instead of waiting for ever.
  struct Frage {
    std::promise<std::optional<bool>> antwort;
  };
  auto frage = std::make_shared<Frage>();
  auto beantwortet = frage->antwort.get_future();
  auto merker = std::make_shared<int>(0);
  std::weak_ptr<int> beobachtet = merker;
  bool spaet = false;
  p->posten([&, frage, merker = std::move(merker)]() mutable {
    std::thread([&plattform = *p, frage] { frage->antwort.set_value(fragen(plattform, [] { return true; })); })
        .detach();
    // Wait until the question is posted (it reaches the queue within this time).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    p->posten([&spaet, merker = std::move(merker)] { spaet = true; });
    p->beenden();
  });
  p->laufen(nullptr);
  EXPECT_FALSE(spaet);
  EXPECT_TRUE(beobachtet.expired());
  ASSERT_EQ(beantwortet.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(beantwortet.get(), std::nullopt);
  probe::pumpen(0.1);
  EXPECT_FALSE(spaet);
}

// What the load limit rests on, measured: the response stage of a main-frame navigation (where
// the navigation filter sees an http address) and the commit come only once the server has sent
// its headers and 512 bytes of the body (the engine's content sniffing; X-Content-Type-Options
// nosniff changes nothing), or the whole of a shorter body; headers with fewer bytes, and then
// silence, show nothing at all of the answer.
// the main frame opens with no user action comes by the extension's message, not through the
// engine's new-window request (synchronous, and it left the page process's connection behind
// in the shell now and then): the engine's create signal never sees it. Any other address, and
// an iframe's action address, go through the engine as before.
TEST_F(WebviewTest, AktionsadresseOhneNutzeraktionKommtOhneDieFensteranfrageDerEngine) {
  auto server = testhilfe::ErpServer::starten();
  ASSERT_TRUE(server);
  server->datei_schreiben("rahmen.html", "<!doctype html><title>Rahmen</title><p>innen</p>");
  // Each case is a load of its own: its call runs from the page's own timer once the iframe is
  // there, with no user action (a script the shell runs counts as one).
  server->datei_schreiben("seite.html", R"(<!doctype html><title>Seite</title><iframe id=innen src=/rahmen.html></iframe>
<script>
const faelle = [
  () => window.open('quorva-fenster:minimieren'),
  () => window.open('/neu.html'),
  () => document.getElementById('innen').contentWindow.open('quorva-fenster:schliessen'),
];
window.addEventListener('load', () => setTimeout(() => {
  window.__ergebnis = String(faelle[Number(location.hash.slice(1))]());
}, 50));
</script>)");
  std::vector<Fensteranfrage> anfragen;
  p->neue_fenster_setzen([&](Fensteranfrage& a) { anfragen.push_back(a); });
  // As the shell's tabs: window.open without a user action reaches the shell.
  tab_oeffnen("about:blank", true);
  int engine = 0;
  g_signal_connect(probe::webview_in(GTK_WIDGET(p->gtk_fenster("main"))), "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer n) -> GtkWidget* {
                     ++*static_cast<int*>(n);
                     return nullptr;
                   }),
                   &engine);
  struct Fall {
    std::string adresse;
    bool hauptrahmen;
    int ueber_die_engine;
  };
  const std::vector<Fall> faelle{
      {"quorva-fenster:minimieren", true, 0},
      {server->http("/neu.html"), true, 1},
      {"quorva-fenster:schliessen", false, 1},
  };
  for (std::size_t i = 0; i < faelle.size(); ++i) {
    const auto& f = faelle[i];
    anfragen.clear();
    engine = 0;
    p->webview_laden("tab-1", server->http("/seite.html?" + std::to_string(i) + "#" + std::to_string(i)));
    ASSERT_TRUE(warte_bis([&] { return !anfragen.empty(); })) << f.adresse;
    probe::pumpen(0.3);
    ASSERT_EQ(anfragen.size(), 1u) << f.adresse;
    EXPECT_EQ(anfragen[0].webview, "tab-1");
    EXPECT_EQ(anfragen[0].adresse, f.adresse);
    EXPECT_FALSE(anfragen[0].geste) << f.adresse;
    EXPECT_EQ(anfragen[0].hauptrahmen, f.hauptrahmen) << f.adresse;
    EXPECT_EQ(engine, f.ueber_die_engine) << f.adresse;
    // The page's window.open opens nothing and gets no handle.
    EXPECT_EQ(skript("tab-1", "window.__ergebnis"), "\"null\"") << f.adresse;
  }
  p->neue_fenster_setzen({});
}

TEST_F(WebviewTest, AntwortstufeKommtMitDenErstenBytesDesKoerpers) {
  auto server = testhilfe::ErpServer::starten();
  ASSERT_TRUE(server);
  const std::string seite = "<!doctype html><title>spaet</title><p>" + std::string(2000, 'x') + "</p>";
  for (const char* name : {"wenig.html", "genug.html"}) server->datei_schreiben(name, seite);
  // Headers with 1 and with 600 bytes of the body at once, the rest in ten minutes.
  server->datei_schreiben("wenig.html.verzoegerung", "0 600000 1");
  server->datei_schreiben("genug.html.verzoegerung", "0 600000 600");
  std::vector<std::string> gesehen;
  // Only the response stage counts here: the question before the request (vorab) comes at once.
  p->navigationsfilter_setzen([&](const Navigation& n) {
    if (!n.vorab) gesehen.push_back(n.webview + " " + n.adresse);
    return true;
  });
  tab_oeffnen(server->http("/wenig.html"));
  ASSERT_TRUE(warte_bis([&] { return server->anfragen().find("wenig.html") != std::string::npos; }, 30));
  Webviewoptionen w;
  w.label = "tab-2";
  w.fenster = "main";
  w.adresse = server->http("/genug.html");
  ASSERT_TRUE(p->webview_erstellen(w).ok());
  ASSERT_TRUE(warte_bis([&] {
    return std::any_of(ladeereignisse.begin(), ladeereignisse.end(),
                       [](const auto& e) { return e.webview == "tab-2" && e.art == Ladeereignisart::uebernommen; });
  }, 30));
  EXPECT_EQ(gesehen, std::vector<std::string>{"tab-2 " + server->http("/genug.html")});
  // The first view asked earlier and has had its headers longer: it shows nothing yet.
  for (const auto& e : ladeereignisse)
    EXPECT_TRUE(e.webview != "tab-1" || e.art == Ladeereignisart::gestartet) << static_cast<int>(e.art);
}

// A page's own navigation to a file: address reaches none of the engine's hooks: no decision
// of either stage, no resource load (the engine's announcement of every request it is going to
// send, in the page's process the extension's send-request), no load event and no load failure.
// The page's next navigation, to its own server, reaches every one of them.
TEST_F(WebviewTest, FileNavigationEinerSeiteErreichtKeinenHaken) {
  auto server = testhilfe::ErpServer::starten();
  ASSERT_TRUE(server);
  // The page's own timer navigates (no user gesture) once the test says so.
  server->datei_schreiben("start.html",
                          "<!doctype html><title>start</title><script>const t = setInterval(() => { if (!window.los) return;"
                          "clearInterval(t); location.href = 'file:///etc/hostname';"
                          "setTimeout(() => { location.href = '/danach.html'; }, 1000); }, 50);</script>");
  server->datei_schreiben("danach.html", "<!doctype html><title>danach</title>");
  std::vector<std::string> gefragt;
  p->navigationsfilter_setzen([&](const Navigation& n) {
    gefragt.push_back(n.adresse);
    return true;
  });
  tab_oeffnen(server->http("/start.html"));
  ASSERT_TRUE(warte_bis([&] { return geladen("tab-1"); }, 60));
  GList* fenster = gtk_window_list_toplevels();
  WebKitWebView* view = nullptr;
  for (GList* l = fenster; l && !view; l = l->next) view = probe::webview_in(GTK_WIDGET(l->data));
  g_list_free(fenster);
  ASSERT_TRUE(view);
  std::vector<std::string> angefordert;
  const gulong verbindung = g_signal_connect(
      view, "resource-load-started",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebResource*, WebKitURIRequest* anfrage, gpointer d) {
        static_cast<std::vector<std::string>*>(d)->push_back(webkit_uri_request_get_uri(anfrage));
      }),
      &angefordert);
  gefragt.clear();
  const std::size_t ereignisse_vorher = ladeereignisse.size();

  skript("tab-1", "window.los = true");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "document.title") == "\"danach\""; }, 60));
  g_signal_handler_disconnect(view, verbindung);
  const auto nennt_file = [](const std::vector<std::string>& v) {
    return std::any_of(v.begin(), v.end(), [](const std::string& a) { return a.starts_with("file:"); });
  };
  const auto nennt_danach = [](const std::vector<std::string>& v) {
    return std::any_of(v.begin(), v.end(), [](const std::string& a) { return a.ends_with("/danach.html"); });
  };
  EXPECT_FALSE(nennt_file(gefragt)) << gefragt.size();
  EXPECT_TRUE(nennt_danach(gefragt));
  EXPECT_FALSE(nennt_file(angefordert)) << angefordert.size();
  EXPECT_TRUE(nennt_danach(angefordert));
  for (std::size_t i = ereignisse_vorher; i < ladeereignisse.size(); ++i) {
    EXPECT_NE(ladeereignisse[i].art, Ladeereignisart::fehlgeschlagen) << ladeereignisse[i].adresse;
    EXPECT_FALSE(ladeereignisse[i].adresse.starts_with("file:"));
  }
}

// The load limit at work, with a short limit of the platform's options in place of the
// program's five minutes: a server that says nothing, and one that sends its headers and one
// byte of the body and then nothing, are stopped as timed out once the limit has passed; a
// server that has sent its headers and 600 bytes and then stalls for three times the limit is
// waited for, and its page is shown whole.
class LadefristTest : public WebviewTest {
 protected:
  static constexpr unsigned FRIST_MS = 3000;
  void optionen_anpassen(Linuxoptionen& o) override { o.ladefrist_ms = FRIST_MS; }
};

TEST_F(LadefristTest, NurEinServerOhneBegonneneAntwortLaeuftInDieZeit) {
  auto server = testhilfe::ErpServer::starten();
  ASSERT_TRUE(server);
  const std::string seite = "<!doctype html><title>spaet</title><p>" + std::string(2000, 'x') + "</p>";
  struct Fall {
    const char* webview;
    std::string adresse;
    const char* verzoegerung;  // of the file the address names (see the fake ERP server)
    bool abgelaufen;
  };
  const std::vector<Fall> faelle = {
      {"tab-1", "http://127.0.0.1:" + std::to_string(server->schweigen_port()) + "/", nullptr, true},
      {"wenig", server->http("/wenig.html"), "0 20000 1", true},
      {"genug", server->http("/genug.html"), "0 9000 600", false},  // the rest after 3 * FRIST_MS
  };
  for (const auto& f : faelle)
    if (f.verzoegerung) {
      const std::string name = std::string(f.webview) + ".html";
      server->datei_schreiben(name, seite);
      server->datei_schreiben(name + ".verzoegerung", f.verzoegerung);
    }
  // Each view's first end of its load, with the time since the view was made (its limit starts
  // later, with the load).
  const auto erstellt = std::chrono::steady_clock::now();
  std::map<std::string, std::pair<Ladeereignis, long>> ende;
  p->ladeereignisse_setzen([&](const Ladeereignis& e) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - erstellt);
    if (e.art == Ladeereignisart::fehlgeschlagen ||
        (e.art == Ladeereignisart::abgeschlossen && e.adresse.starts_with("http")))
      if (!ende.contains(e.webview)) ende[e.webview] = {e, static_cast<long>(ms.count())};
  });
  tab_oeffnen(faelle[0].adresse);
  for (const auto& f : faelle) {
    if (f.webview == std::string("tab-1")) continue;
    Webviewoptionen w;
    w.label = f.webview;
    w.fenster = "main";
    w.adresse = f.adresse;
    ASSERT_TRUE(p->webview_erstellen(w).ok());
  }
  ASSERT_TRUE(warte_bis([&] { return ende.size() == faelle.size(); }, 60));
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.webview);
    const auto& [e, ms] = ende.at(f.webview);
    if (f.abgelaufen) {
      EXPECT_EQ(e.art, Ladeereignisart::fehlgeschlagen);
      EXPECT_EQ(e.fehlerbereich, g_quark_to_string(G_IO_ERROR));
      EXPECT_EQ(e.fehlercode, G_IO_ERROR_TIMED_OUT);
      EXPECT_EQ(e.adresse, f.adresse);
    } else {
      EXPECT_EQ(e.art, Ladeereignisart::abgeschlossen);
      EXPECT_TRUE(e.erfolg);
      EXPECT_EQ(skript(f.webview, "document.body.textContent === 'x'.repeat(2000)"), "true");
    }
    // Never before the limit: the stopped loads ran into it, and the stalled one went on past it.
    EXPECT_GE(ms, static_cast<long>(FRIST_MS));
  }
}

}  // namespace
