// The system choice and error pages in WebKitGTK with the real command layer, shell state and
// bridge, against fake ERP servers: the look of the ERP login page with its background picture,
// the choice, the error page's retry and change buttons, the footer, the refusals of the page
// gate and the bridge, and commands that wait for blocking work beside one that does not.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

#include "befehle/befehlsschicht.hpp"
#include "erp_server.hpp"
#include "hilfen.hpp"
#include "hintergrund/suche.hpp"
#include "huelle/operationen.hpp"
#include "testhilfe.hpp"

using namespace quorva;
using probe::warte_bis;

namespace {

// The plain window steps, with a record of every call.
class Aufgaben : public befehle::Grundaufgaben {
 public:
  using Grundaufgaben::Grundaufgaben;
  void system_vorladen(const std::string& tab, const std::string& server, bool test) override {
    notieren("vorladen " + tab + " " + server + (test ? " test" : " produktiv"));
    Grundaufgaben::system_vorladen(tab, server, test);
  }
  void tab_laden(const std::string& label, const url::Url& adresse) override {
    notieren("laden " + label + " " + adresse.href());
    Grundaufgaben::tab_laden(label, adresse);
  }
  std::vector<std::string> aufrufe() {
    std::lock_guard l(m_);
    return aufrufe_;
  }

 private:
  void notieren(std::string s) {
    std::lock_guard l(m_);
    aufrufe_.push_back(std::move(s));
  }
  std::mutex m_;
  std::vector<std::string> aufrufe_;
};

// A picture for the login page: a diagonal gradient with a light band, as PNG bytes.
std::string bild_machen() {
  const int b = 1200, h = 800;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, b, h);
  guchar* pixel = gdk_pixbuf_get_pixels(pixbuf);
  const int zeile = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < b; ++x) {
      guchar* p = pixel + y * zeile + x * 3;
      const double t = (x + y) / double(b + h);
      const double band = std::max(0.0, 1.0 - std::abs(y - 0.6 * x - 120) / 90.0);
      const auto kanal = [](double v) { return static_cast<guchar>(std::clamp(v, 0.0, 255.0)); };
      p[0] = kanal(20 + 60 * t + 120 * band);
      p[1] = kanal(60 + 90 * t + 110 * band);
      p[2] = kanal(130 + 100 * t + 60 * band);
    }
  gchar* puffer = nullptr;
  gsize laenge = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &puffer, &laenge, "png", nullptr, nullptr);
  std::string bytes(puffer, laenge);
  g_free(puffer);
  g_object_unref(pixbuf);
  return bytes;
}

// The start page of an ERP server whose script names the style of the login page.
void anmeldeseite(const testhilfe::ErpServer& server, const std::string& bild) {
  server.datei_schreiben("index.html", R"(<!DOCTYPE html><title>ERP Anmeldung</title><script type="module" src="/assets/index-1.js"></script><div class="login-page">Anmeldung</div>)");
  server.datei_schreiben("assets/index-1.js", R"(import "./assets/login-1.css";)");
  server.datei_schreiben("assets/login-1.css", ".login-page::before{background:url(/assets/login-bg.png) center/cover}");
  server.datei_schreiben("assets/login-bg.png", bild);
}

class SeitenTest : public probe::Plattformtest {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    Plattformtest::SetUp();
    if (HasFatalFailure()) return;
    huelle = huelle::test_huelle(ordner.pfad());
    {
      auto z = huelle->zustand_sperren();
      z->labels["tab-1"] = huelle::TabZuordnung{"main", 1};
      z->tabs[1] = {};
    }
    aufgaben = std::make_shared<Aufgaben>(*p, huelle);
    schicht = befehle::Befehlsschicht::einrichten(*p, huelle, aufgaben);
  }
  void TearDown() override {
    schicht.reset();
    Plattformtest::TearDown();
  }
  void systeme(std::optional<std::string> server, std::optional<std::string> test, bool anbieten) {
    auto z = huelle->zustand_sperren();
    z->server = std::move(server);
    z->testserver = std::move(test);
    z->test_anbieten = anbieten;
  }
  // Calls a command from the page and waits for its outcome: "ok <json>" or "fehler <text>".
  std::string seite_ruft(const std::string& befehl, const std::string& argumente = "undefined", double sekunden = 20) {
    const std::string name = "__ruf" + std::to_string(++rufe);
    skript("tab-1", "window." + name + " = null; window.quorvaAufruf('" + befehl + "', " + argumente +
                        ").then(v => window." + name + " = 'ok ' + JSON.stringify(v), e => window." + name +
                        " = 'fehler ' + e); 0");
    std::string ergebnis;
    warte_bis(
        [&] {
          ergebnis = skript("tab-1", "window." + name);
          return ergebnis != "null" && !ergebnis.empty();
        },
        sekunden);
    return ergebnis;
  }
  std::string text(const std::string& id) {
    return skript("tab-1", "document.getElementById('" + id + "').textContent");
  }
  std::string log() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }
  void schnappschuss(const std::string& name) {
    std::filesystem::create_directories(ARTEFAKTE);
    std::optional<plattform::PErgebnis<void>> fertig;
    p->schnappschuss("tab-1", std::filesystem::path(ARTEFAKTE) / name, [&](plattform::PErgebnis<void> e) { fertig = std::move(e); });
    ASSERT_TRUE(warte_bis([&] { return fertig.has_value(); }));
    ASSERT_TRUE(fertig->ok()) << fertig->fehler().text;
  }

  huelle::Testordner ordner;
  std::shared_ptr<huelle::Huelle> huelle;
  std::shared_ptr<Aufgaben> aufgaben;
  std::shared_ptr<befehle::Befehlsschicht> schicht;
  int rufe = 0;
};

constexpr plattform::Rechteck GROSS{0, 0, 1100, 760};

TEST_F(SeitenTest, AuswahlSiehtAusWieDieErpAnmeldungUndWaehltProduktiv) {
  auto erp = testhilfe::ErpServer::starten();
  auto test = testhilfe::ErpServer::starten();
  ASSERT_TRUE(erp && test);
  const std::string bild = bild_machen();
  anmeldeseite(*erp, bild);
  systeme(erp->http(), test->http(), true);

  fenster_mit_seite("main", "tab-1", "quorva://lokal/auswahl.html?lang=de&thema=dark", GROSS);
  ASSERT_TRUE(warte_bis([&] {
    return skript("tab-1", "document.body.classList.contains('mit-bild') && document.getElementById('fuss').textContent !== ''") == "true";
  }));
  EXPECT_EQ(huelle::lesen(ordner.pfad() / hintergrund::DATEINAME), bild);
  EXPECT_EQ(text("fuss"), "\"Quorva Suite Desktop 1.2.3\"");
  EXPECT_EQ(text("adresse-produktiv"), "\"" + erp->http() + "\"");
  EXPECT_EQ(text("adresse-test"), "\"" + test->http() + "\"");
  EXPECT_EQ(skript("tab-1", "document.title"), "\"Quorva Suite – System wählen\"");
  EXPECT_EQ(skript("tab-1", "document.documentElement.dataset.thema"), "\"dark\"");
  EXPECT_EQ(skript("tab-1", "document.documentElement.classList.contains('wie-erp-laedt')"), "false");
  EXPECT_EQ(skript("tab-1", "getComputedStyle(document.querySelector('.wortmarke-dunkel')).display"), "\"block\"");
  EXPECT_EQ(skript("tab-1", "getComputedStyle(document.querySelector('.wortmarke-hell')).display"), "\"none\"");
  EXPECT_EQ(skript("tab-1", "getComputedStyle(document.body).backgroundColor"), "\"rgb(12, 14, 18)\"");
  EXPECT_EQ(skript("tab-1", "document.activeElement.id"), "\"system-produktiv\"");
  ASSERT_TRUE(warte_bis([&] {
    return skript("tab-1", "[...document.fonts].some(f => f.family.includes('Inter') && f.status === 'loaded')") == "true";
  }, 10));
  probe::pumpen(0.5);
  schnappschuss("auswahl-dunkel.png");

  // The light theme; the picture now comes from the file.
  p->webview_laden("tab-1", "quorva://lokal/auswahl.html?lang=en&thema=light");
  ASSERT_TRUE(warte_bis([&] {
    return skript("tab-1", "document.body.classList.contains('mit-bild') && document.documentElement.lang === 'en' && "
                           "document.getElementById('fuss').textContent !== ''") == "true";
  }));
  EXPECT_EQ(skript("tab-1", "getComputedStyle(document.querySelector('.wortmarke-hell')).display"), "\"block\"");
  EXPECT_EQ(text("titel"), "\"Choose a system\"");
  probe::pumpen(0.5);
  schnappschuss("auswahl-hell.png");

  // Choosing production marks the button and loads the production login page into the tab.
  skript("tab-1", "document.getElementById('system-produktiv').click(); 0");
  ASSERT_TRUE(warte_bis([&] { return p->webview_adresse("tab-1") == erp->http("/"); }));
  const auto aufrufe = aufgaben->aufrufe();
  ASSERT_GE(aufrufe.size(), 1u);
  EXPECT_EQ(aufrufe[0], "vorladen tab-1 " + erp->http() + " produktiv");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "document.title") == "\"ERP Anmeldung\""; }));
}

TEST_F(SeitenTest, AbgelehnteWahlGibtDieKnoepfeWiederFrei) {
  auto erp = testhilfe::ErpServer::starten();
  ASSERT_TRUE(erp);
  // A test address is stored but not offered.
  systeme(erp->http(), "http://127.0.0.1:9", false);
  fenster_mit_seite("main", "tab-1", "quorva://lokal/auswahl.html?lang=de", GROSS);
  ASSERT_TRUE(warte_bis([&] { return text("fuss") != "\"\""; }));
  skript("tab-1", "document.getElementById('system-test').click(); 0");
  ASSERT_TRUE(warte_bis([&] { return log().find(" gesperrt waehlen\n") != std::string::npos; }));
  ASSERT_TRUE(warte_bis([&] {
    return skript("tab-1", "!document.getElementById('system-test').disabled && !document.body.classList.contains('waehlt')") == "true";
  }));
  EXPECT_EQ(skript("tab-1", "document.querySelectorAll('.gewaehlt, [aria-busy]').length"), "0");
  EXPECT_EQ(skript("tab-1", "document.getElementById('system-produktiv').disabled"), "false");
  EXPECT_TRUE(aufgaben->aufrufe().empty());
  // Without a picture the page has none.
  EXPECT_EQ(skript("tab-1", "document.body.classList.contains('mit-bild')"), "false");
}

TEST_F(SeitenTest, OhneDenErpStilZeigtSichDieSeiteImGrundstil) {
  // The early look's style sheet cannot be had: the page is shown all the same, in the base style.
  for (auto& d : seiten)
    if (d.pfad == "auswahl-erp.css") d.pfad = "nicht-da.css";
  systeme("https://erp.example", "https://test.example", true);
  fenster_mit_seite("main", "tab-1", "quorva://lokal/auswahl.html?lang=de&thema=dark", GROSS);
  ASSERT_TRUE(warte_bis([&] { return text("fuss") != "\"\""; }));
  probe::pumpen(1.2);
  EXPECT_EQ(skript("tab-1", "document.documentElement.classList.contains('wie-erp-laedt')"), "false");
  EXPECT_EQ(skript("tab-1", "getComputedStyle(document.body).visibility"), "\"visible\"");
  EXPECT_EQ(skript("tab-1", "getComputedStyle(document.body).fontFamily.includes('Inter')"), "false");
  EXPECT_EQ(skript("tab-1", "getComputedStyle(document.querySelector('.logo')).display"), "\"block\"");
}

TEST_F(SeitenTest, SpaeterErpStilLaesstDenFokusAufProduktiv) {
  // The early look's style sheet is added only after 1.5 s, so the page starts while the body is
  // still hidden and the 1 s limit shows it: the production button has the focus all the same.
  systeme("https://erp.example", "https://test.example", true);
  const std::string zurueckhalten = R"(
    const anhaengen = Node.prototype.appendChild;
    Node.prototype.appendChild = function (kind) {
      if (kind instanceof HTMLLinkElement && kind.href.endsWith('auswahl-erp.css')) {
        setTimeout(() => anhaengen.call(this, kind), 1500);
        return kind;
      }
      return anhaengen.call(this, kind);
    };)";
  fenster_mit_seite("main", "tab-1", "quorva://lokal/auswahl.html?lang=de&thema=dark", GROSS, {zurueckhalten});
  ASSERT_TRUE(warte_bis([&] { return text("fuss") != "\"\""; }));
  ASSERT_TRUE(warte_bis([&] {
    return skript("tab-1", "document.documentElement.classList.contains('wie-erp-laedt')") == "false";
  }, 10));
  EXPECT_TRUE(warte_bis([&] { return skript("tab-1", "document.activeElement.id") == "\"system-produktiv\""; }, 30))
      << skript("tab-1", "document.activeElement.tagName");
}

TEST_F(SeitenTest, FehlerseiteZeigtDenCodeUndLaedtNachDerRueckkehrNeu) {
  auto erp = testhilfe::ErpServer::starten();
  ASSERT_TRUE(erp);
  erp->datei_schreiben("seite", "<!DOCTYPE html><title>ERP Seite</title>Wieder da");
  erp->datei_schreiben("seite.typ", "text/html");
  systeme(erp->http(), std::nullopt, false);

  // The server is down: the address fails to load.
  erp->datei_schreiben("aus", "");
  const std::string fehlgeschlagen = erp->http("/seite?x=1#teil");
  fenster_mit_seite("main", "tab-1", fehlgeschlagen, GROSS);
  bool gescheitert = false;
  for (const auto& e : ladeereignisse) gescheitert |= e.art == plattform::Ladeereignisart::fehlgeschlagen;
  EXPECT_TRUE(gescheitert);
  huelle::ladefehler_merken(*huelle, "tab-1", *url::parsen(fehlgeschlagen));
  // WebKit's own handling of the failure ends first; a load started before is dropped.
  probe::pumpen(1.0);

  p->webview_laden("tab-1", "quorva://lokal/fehler.html?lang=de&kind=network&code=CONNECTION_RESET&server=" + erp->http());
  ASSERT_TRUE(warte_bis([&] { return text("fuss") == "\"Quorva Suite Desktop 1.2.3\""; }))
      << text("fuss") << " " << skript("tab-1", "location.href") << " " << log();
  EXPECT_EQ(text("titel"), "\"Server nicht erreichbar\"");
  EXPECT_EQ(text("text"), "\"Quorva Suite unter " + erp->http() +
                              " antwortet nicht. Bitte die Netzwerkverbindung und die Adresse prüfen.\"");
  EXPECT_EQ(text("code"), "\"Fehlercode: CONNECTION_RESET\"");
  EXPECT_EQ(skript("tab-1", "document.activeElement.id"), "\"erneut\"");
  probe::pumpen(0.3);
  schnappschuss("fehler.png");

  // The change button: logged while there is no settings window.
  skript("tab-1", "document.getElementById('aendern').click(); 0");
  ASSERT_TRUE(warte_bis([&] { return log().find(" fehler einstellungen main: kein Einstellungsfenster\n") != std::string::npos; }));

  // The server is back: the retry loads the failed address itself.
  erp->datei_loeschen("aus");
  skript("tab-1", "document.getElementById('erneut').click(); 0");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "document.title") == "\"ERP Seite\""; }));
  EXPECT_EQ(p->webview_adresse("tab-1"), fehlgeschlagen);
}

TEST_F(SeitenTest, FehlerseiteOhneCodeUndMitTlsTexten) {
  systeme("https://erp.example", std::nullopt, false);
  fenster_mit_seite("main", "tab-1", "quorva://lokal/fehler.html?lang=fr&kind=dns&code=", GROSS);
  ASSERT_TRUE(warte_bis([&] { return text("fuss") != "\"\""; }));
  EXPECT_EQ(skript("tab-1", "document.getElementById('code').hidden"), "true");
  EXPECT_EQ(skript("tab-1", "document.documentElement.lang"), "\"fr\"");
  const auto netz_titel = text("titel");
  p->webview_laden("tab-1", "quorva://lokal/fehler.html?lang=fr&kind=tls&code=-202&server=https%3A%2F%2Ferp.example");
  ASSERT_TRUE(warte_bis([&] { return text("code") != "\"\"" && text("fuss") != "\"\""; }));
  EXPECT_NE(text("titel"), netz_titel);
  EXPECT_NE(text("text").find("https://erp.example"), std::string::npos);
  EXPECT_NE(text("code").find("-202"), std::string::npos);
}

TEST_F(SeitenTest, BrueckeUndSeitentorVerweigern) {
  systeme("https://erp.example", "https://test.example", true);
  fenster_mit_seite("main", "tab-1", "quorva://lokal/fehler.html?lang=de", GROSS);
  // The page gate: a command the error page may not use; logged with the page's origin and path.
  EXPECT_EQ(seite_ruft("quorva_hintergrund"), "\"fehler nicht erlaubt\"");
  EXPECT_NE(log().find(" gesperrt bruecke quorva://lokal/fehler.html\n"), std::string::npos) << log();
  std::filesystem::remove(ordner.pfad() / "protokoll.log");
  // Argument errors come first and are not logged; nor are the bridge's own refusals.
  const auto arg = seite_ruft("quorva_waehlen", "{system: 5}");
  EXPECT_EQ(arg.rfind("\"fehler Argument system von quorva_waehlen", 0), 0u) << arg;
  // The bridge's own refusal (its wording is the bridge's; nothing is logged for it).
  const auto bruecke = seite_ruft("quorva_tab_neu");
  EXPECT_TRUE(bruecke.starts_with("\"fehler ") && bruecke.ends_with("nicht erlaubt\"")) << bruecke;
  EXPECT_EQ(seite_ruft("quorva_INFO").rfind("\"fehler ", 0), 0u);
  EXPECT_EQ(seite_ruft("quorva_update_stand").rfind("\"fehler ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(ordner.pfad() / "protokoll.log")) << log();
  EXPECT_EQ(seite_ruft("quorva_info"), R"("ok {\"version\":\"1.2.3\",\"variant\":\"Buero\",\"engine\":\"WebKitGTK 2.44.0\"}")");

  // A page on the local origin that is none of the local pages.
  p->webview_laden("tab-1", "quorva://lokal/probe/bruecke.html");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "document.title") == "\"abgelehnt\""; }));
  EXPECT_EQ(seite_ruft("quorva_systeme_lesen"), "\"fehler nicht erlaubt\"");
  EXPECT_NE(log().find(" gesperrt bruecke quorva://lokal/probe/bruecke.html\n"), std::string::npos) << log();
}

TEST_F(SeitenTest, ZweiWartendeBefehleHaltenDenDrittenNichtAuf) {
  auto erp = testhilfe::ErpServer::starten();
  ASSERT_TRUE(erp);
  // A server that accepts and never answers: every background search waits for its time-out.
  systeme("http://127.0.0.1:" + std::to_string(erp->schweigen_port()), std::nullopt, false);
  fenster_mit_seite("main", "tab-1", "quorva://lokal/auswahl.html?lang=de", GROSS);
  skript("tab-1", "window.__a = null; window.__b = null; "
                  "quorvaAufruf('quorva_hintergrund').then(v => window.__a = 'ok ' + v, e => window.__a = 'fehler ' + e); "
                  "quorvaAufruf('quorva_hintergrund').then(v => window.__b = 'ok ' + v, e => window.__b = 'fehler ' + e); 0");
  const auto info = seite_ruft("quorva_systeme_lesen", "undefined", 3);
  EXPECT_EQ(info.rfind("\"ok ", 0), 0u) << info;
  EXPECT_EQ(skript("tab-1", "window.__a === null && window.__b === null"), "true");
  // The page's own search and the two calls run one after another, each until the server's
  // time-out: about 17 s alone, far longer under a parallel test run.
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "window.__a !== null && window.__b !== null") == "true"; }, 120));
  EXPECT_EQ(skript("tab-1", "window.__a + ' ' + window.__b"), "\"ok null ok null\"");
}

}  // namespace
