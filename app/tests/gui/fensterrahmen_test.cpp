// The window-frame script in the real engine, on fake ERP pages that send the ERP's own security
// policy (`default-src 'self'`). A probe script installed before the frame script stands in for
// window.open (the frame script saves the function it finds at its start) and records every
// action address and every security-policy violation of the document; the shell's handling of
// the addresses is not part of these tests. Pointer input comes from outside through xdotool.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "erp_server.hpp"
#include "fensterrahmen/fensternachricht.hpp"
#include "hilfen.hpp"
#include "seiten.hpp"
#include "url/url.hpp"

using namespace quorva;
using probe::ausfuehren;
using probe::warte_bis;

namespace {

constexpr const char* RICHTLINIE = "Content-Security-Policy: default-src 'self'\n";

// Runs before the frame script: records what the frame script opens and what the policy blocks.
constexpr const char* AUFZEICHNER = R"JS(
(function () {
  const aktionen = [], verstoesse = [];
  Object.defineProperty(window, '__aktionen', { value: aktionen });
  Object.defineProperty(window, '__verstoesse', { value: verstoesse });
  window.open = function (adresse) { aktionen.push(String(adresse)); return null; };
  document.addEventListener('securitypolicyviolation', function (e) {
    verstoesse.push(e.violatedDirective + ' ' + e.blockedURI + ' ' + e.sourceFile + ':' + e.lineNumber);
  }, true);
})();
)JS";

// Stands in for the print bridge on the preview page: the print status names one A4 printer, and
// every order is recorded and answered as the test says. Records the closed shadow roots the
// frame script makes, so that the test can read its print button.
constexpr const char* DRUCKPROBE = R"JS(
(function () {
  const auftraege = [], wurzeln = [];
  let antwort = { ok: true };
  Object.defineProperty(window, '__auftraege', { value: auftraege });
  Object.defineProperty(window, '__wurzeln', { value: wurzeln });
  window.__antwort = function (a) { antwort = a; };
  const anhaengen = Element.prototype.attachShadow;
  Element.prototype.attachShadow = function (o) {
    const r = anhaengen.call(this, o);
    wurzeln.push([this, r]);
    return r;
  };
  window.__knopf = function () {
    const paar = wurzeln.find((p) => p[0].localName === 'quorva-druckknopf' && p[0].isConnected);
    if (!paar) return null;
    const b = paar[1].querySelector('button'), r = paar[0].getBoundingClientRect();
    return { text: b.textContent, titel: b.title, label: b.getAttribute('aria-label'), klasse: b.className,
             bereit: paar[0].classList.contains('bereit'), vor: paar[0].nextElementSibling && paar[0].nextElementSibling.localName,
             x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), breite: r.width };
  };
  window.quorvaDruck = {
    status: () => Promise.resolve({ formate: { a4: { drucker: 'Büro' } }, dokumente: { mahnung: { drucker: 'Mahnwesen' } } }),
    drucken: (a) => {
      auftraege.push({ format: a.format, dokument: a.dokument === undefined ? '-' : a.dokument, titel: a.titel,
                       kopien: a.kopien, laenge: a.pdf.length, anfang: String.fromCharCode.apply(null, a.pdf.slice(0, 5)) });
      return Promise.resolve(antwort);
    },
  };
})();
)JS";

constexpr const char* TEXTE =
    R"J({"neu":"Neu","minimieren":"Minimieren","maximieren":"Maximieren","wiederherstellen":"Wiederherstellen",)J"
    R"J("schliessen":"Schließen","neuerTab":"Neuer Tab","neuesFenster":"Neues Fenster","fensterTest":"Neues Fenster (Test)",)J"
    R"J("fensterProduktiv":"Neues Fenster (Produktiv)","strg":"Strg","update":"Update","updateTitel":"Version {version}",)J"
    R"J("drucken":"Drucken","druckenTitel":"Auf {drucker} drucken","druckt":"Druckt","gedruckt":"Gedruckt",)J"
    R"J("nichtGedruckt":"Nicht gedruckt","adressen":[["/api/invoices/*/pdf","rechnung","a4"],)J"
    R"J(["/api/dunning/notices/*/pdf","mahnung","a4"],["/api/shipments/*/label","","versand"]]})J";

std::string rahmenskript() {
  for (const auto& d : eingebettet::seiten()) {
    if (d.pfad != "skripte/fensterrahmen.js") continue;
    std::string text(d.daten);
    const std::string platzhalter = "__QUORVA_FENSTER_TEXTE__";
    const auto pos = text.rfind(platzhalter);
    if (pos != std::string::npos) text.replace(pos, platzhalter.size(), TEXTE);
    return text;
  }
  return {};
}

// Window geometry of the tests; the window has no decoration, so page and screen agree.
constexpr int X = 100, Y = 100, BREITE = 900, HOEHE = 600;

void seiten_schreiben(const testhilfe::ErpServer& s) {
  for (const char* seite : {"app.html", "anmeldung.html", "leer.html"}) s.datei_schreiben(std::string(seite) + ".kopf", RICHTLINIE);
  s.datei_schreiben("assets/app.css",
                    ":root{--bg:#f5f6f8;--surface:#ffffff;--text:#1f2328;--accent:#2a78d6;--border:rgb(208 215 222);"
                    "color-scheme:light}body{margin:0;font:14px sans-serif;background:var(--bg)}"
                    ".topbar{display:flex;gap:8px;align-items:center;height:56px;padding:0 12px;"
                    "background:#123456;color:#fafafa}.topbar a{color:inherit}#mail{width:320px}");
  s.datei_schreiben("assets/app.js",
                    "localStorage.setItem('erp-theme','dark');window.__seitenklicks=0;"
                    "window.open=function(){throw new Error('page open');};"
                    "document.addEventListener('DOMContentLoaded',function(){"
                    "document.getElementById('knopf').addEventListener('click',function(){window.__seitenklicks++;});});");
  s.datei_schreiben("app.html",
                    "<!DOCTYPE html><html><head><title>App</title><link rel=stylesheet href=/assets/app.css>"
                    "<script src=/assets/app.js></script></head><body><header class=topbar>"
                    "<button class=icon-btn id=knopf>Suche</button><a id=link href=/app.html?seite=2>Zwei</a>"
                    "<a id=fremd href=https://andere.example/x>Fremd</a><a id=laden href=/app.html download>Laden</a>"
                    "<span class=topbar-user id=nutzer>Nutzer</span></header><main>Inhalt</main></body></html>");
  s.datei_schreiben("assets/anmeldung.js",
                    "document.addEventListener('submit',function(e){e.preventDefault();},false);");
  s.datei_schreiben("anmeldung.html",
                    "<!DOCTYPE html><html><head><title>Anmeldung</title><link rel=stylesheet href=/assets/app.css>"
                    "<script src=/assets/anmeldung.js></script></head><body><div class=login-page>"
                    "<form class=login-card><input id=mail type=email autocomplete=username>"
                    "<input id=pw type=password autocomplete=current-password>"
                    "<label><input id=bleiben type=checkbox checked> Angemeldet bleiben</label>"
                    "<a id=link href=/app.html>App</a><button>Anmelden</button></form></div></body></html>");
  s.datei_schreiben("leer.html", "<!DOCTYPE html><title>Leer</title><p>ohne Kopf</p>");
  // The ERP's PDF preview: an invoice that the table knows, and a document that it does not.
  s.datei_schreiben("vorschau.html.kopf", RICHTLINIE);
  s.datei_schreiben("assets/vorschau.css",
                    ".preview-modal{position:fixed;left:0;right:0;top:80px;height:240px;background:#fff}"
                    "#zwei{top:340px}.preview-head{display:flex;align-items:center;gap:12px;height:56px;padding:0 16px}"
                    ".pdf-name{width:300px}.preview-body iframe{width:400px;height:150px;border:0}");
  s.datei_schreiben("vorschau.html",
                    "<!DOCTYPE html><html><head><title>Vorschau</title><link rel=stylesheet href=/assets/app.css>"
                    "<link rel=stylesheet href=/assets/vorschau.css></head><body><header class=topbar>Kopf</header>"
                    "<div class=preview-modal id=eins><div class=preview-head><span class=pdf-name> Rechnung 7 </span>"
                    "<a class=btn href=\"/api/invoices/7/pdf?download=true\">Laden</a></div>"
                    "<div class=preview-body><iframe src=\"/api/invoices/7/pdf#page=1\"></iframe></div></div>"
                    "<div class=preview-modal id=zwei><div class=preview-head><span class=pdf-name>Fremd</span></div>"
                    "<div class=preview-body><iframe src=/api/unbekannt/7></iframe></div></div></body></html>");
  // Served as text: checked here, a frame showing application/pdf never completes its load in
  // WebKitGTK 2.50 (the page stays "interactive" and never reports ready); the button fetches the
  // bytes itself, whatever the type.
  // A page whose whole document scrolls below its header, with a box that scrolls itself.
  s.datei_schreiben("bildlauf.html.kopf", RICHTLINIE);
  s.datei_schreiben("assets/bildlauf.css",
                    ".top-sticky{position:sticky;top:0;z-index:1}.content-shell{background:#eef1f5}"
                    ".content-shell.selbst{overflow-y:auto;height:300px}#lang{height:3000px}"
                    "#kasten{overflow:auto;height:100px;width:300px;margin:20px}#kasten div{height:1000px}");
  s.datei_schreiben("bildlauf.html",
                    "<!DOCTYPE html><html><head><title>Bildlauf</title><link rel=stylesheet href=/assets/app.css>"
                    "<link rel=stylesheet href=/assets/bildlauf.css></head><body><div class=top-sticky>"
                    "<header class=topbar>Kopf</header></div><div class=content-shell><div id=kasten><div></div></div>"
                    "<div id=lang>Inhalt</div></div></body></html>");
  for (const char* pfad : {"api/invoices/7/pdf", "api/dunning/notices/3/pdf"}) {
    s.datei_schreiben(pfad, "%PDF-1.4\n% Probe " + std::string(pfad) + "\n%%EOF\n");
    s.datei_schreiben(std::string(pfad) + ".typ", "text/plain");
  }
}

class FensterrahmenTest : public probe::Plattformtest {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    Plattformtest::SetUp();
    if (HasFatalFailure()) return;
    erp = testhilfe::ErpServer::starten();
    ASSERT_TRUE(erp);
    seiten_schreiben(*erp);
    skripttext = rahmenskript();
    ASSERT_FALSE(skripttext.empty());
  }

  // A window whose tab runs the frame script (twice: it must draw its buttons once).
  void oeffnen(const std::string& pfad, const std::vector<std::string>& vorab = {}) {
    oeffnen_adresse(erp->http(pfad), vorab);
  }
  void oeffnen_adresse(const std::string& adresse, const std::vector<std::string>& vorab = {}) {
    plattform::Fensteroptionen f;
    f.label = "main";
    f.titel = "Rahmen";
    f.platz = plattform::Rechteck{X, Y, BREITE, HOEHE};
    ASSERT_TRUE(p->fenster_erstellen(f).ok());
    plattform::Webviewoptionen w;
    w.label = "tab-1";
    w.fenster = "main";
    w.adresse = adresse;
    w.init_skripte = {AUFZEICHNER};
    w.init_skripte.insert(w.init_skripte.end(), vorab.begin(), vorab.end());
    w.init_skripte.insert(w.init_skripte.end(), {skripttext, skripttext});
    ASSERT_TRUE(p->webview_erstellen(w).ok());
    ASSERT_TRUE(p->fenster_zeigen("main").ok());
    ASSERT_TRUE(warte_bis([&] { return geladen("tab-1"); })) << adresse;
    ASSERT_TRUE(warte_bis([&] { return hat("bereit"); }, 10)) << aktionen_text();
  }

  std::vector<std::string> aktionen() {
    std::vector<std::string> liste;
    const auto j = nlohmann::json::parse(skript("tab-1", "window.__aktionen"), nullptr, false);
    if (j.is_array())
      for (const auto& e : j) liste.push_back(e.get<std::string>());
    return liste;
  }
  std::string aktionen_text() {
    std::string t;
    for (const auto& a : aktionen()) t += a + "\n";
    return t;
  }
  int anzahl(const std::string& aktion) {
    int n = 0;
    for (const auto& a : aktionen()) n += a == "quorva-fenster:" + aktion;
    return n;
  }
  bool hat(const std::string& aktion) { return anzahl(aktion) > 0; }
  int beginnt_mit(const std::string& anfang) {
    int n = 0;
    for (const auto& a : aktionen()) n += a.rfind("quorva-fenster:" + anfang, 0) == 0;
    return n;
  }
  std::string verstoesse() { return skript("tab-1", "window.__verstoesse"); }

  void klicken(int x, int y) {
    probe::xdotool({{"mousemove", std::to_string(X + x), std::to_string(Y + y)}, {"click", "1"}});
  }
  // A click on a page element as a script would send it, with modifier keys.
  void linkklick(const std::string& id, const std::string& art, const std::string& init) {
    skript("tab-1", "document.getElementById('" + id + "').dispatchEvent(new MouseEvent('" + art +
                        "',{bubbles:true,cancelable:true,composed:true," + init + "})),0");
  }

  // Every address the script opened is one the shell's grammar accepts.
  void alle_lesbar() {
    for (const auto& a : aktionen()) {
      const auto u = url::parsen(a);
      ASSERT_TRUE(u) << a;
      EXPECT_TRUE(fensterrahmen::fensternachricht_lesen(*u)) << a;
    }
  }

  // A picture of the tab for the artefacts.
  void schnappschuss(const std::string& name) {
    std::optional<plattform::PErgebnis<void>> fertig;
    std::filesystem::create_directories(ARTEFAKTE);
    p->schnappschuss("tab-1", std::filesystem::path(ARTEFAKTE) / name,
                     [&](plattform::PErgebnis<void> e) { fertig = std::move(e); });
    ASSERT_TRUE(warte_bis([&] { return fertig.has_value(); }));
    ASSERT_TRUE(fertig->ok()) << fertig->fehler().text;
  }

  // Pixels of the w x h area at (ax, ay) of kept picture a that differ from those at (bx, by) of
  // kept picture b by more than a little (text smoothing) in any channel; -1 when one is missing.
  static int abweichende_pixel(const std::string& a, int ax, int ay, const std::string& b, int bx, int by, int w, int h) {
    GdkPixbuf* bild_a = gdk_pixbuf_new_from_file((std::filesystem::path(ARTEFAKTE) / a).c_str(), nullptr);
    GdkPixbuf* bild_b = gdk_pixbuf_new_from_file((std::filesystem::path(ARTEFAKTE) / b).c_str(), nullptr);
    int n = -1;
    const auto drin = [&](GdkPixbuf* bild, int x, int y) {
      return x >= 0 && y >= 0 && x + w <= gdk_pixbuf_get_width(bild) && y + h <= gdk_pixbuf_get_height(bild);
    };
    if (bild_a && bild_b && drin(bild_a, ax, ay) && drin(bild_b, bx, by)) {
      n = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const guchar* pa = gdk_pixbuf_get_pixels(bild_a) + (ay + y) * gdk_pixbuf_get_rowstride(bild_a) +
                             (ax + x) * gdk_pixbuf_get_n_channels(bild_a);
          const guchar* pb = gdk_pixbuf_get_pixels(bild_b) + (by + y) * gdk_pixbuf_get_rowstride(bild_b) +
                             (bx + x) * gdk_pixbuf_get_n_channels(bild_b);
          n += std::abs(pa[0] - pb[0]) > 48 || std::abs(pa[1] - pb[1]) > 48 || std::abs(pa[2] - pb[2]) > 48;
        }
    }
    if (bild_a) g_object_unref(bild_a);
    if (bild_b) g_object_unref(bild_b);
    return n;
  }

  // Pixels of a kept picture within [x0, x1) x [y0, y1) that are darker than light grey in any
  // channel.
  static int dunkle_pixel(const std::string& name, int x0, int y0, int x1, int y1) {
    GdkPixbuf* bild = gdk_pixbuf_new_from_file((std::filesystem::path(ARTEFAKTE) / name).c_str(), nullptr);
    if (!bild) return -1;
    const int kanaele = gdk_pixbuf_get_n_channels(bild), zeile = gdk_pixbuf_get_rowstride(bild);
    const guchar* pixel = gdk_pixbuf_get_pixels(bild);
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, gdk_pixbuf_get_height(bild)); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, gdk_pixbuf_get_width(bild)); ++x) {
        const guchar* p = pixel + y * zeile + x * kanaele;
        n += p[0] < 160 || p[1] < 160 || p[2] < 160;
      }
    g_object_unref(bild);
    return n;
  }

  // Whether the engine shows a popup window (the suggestions of a field's list).
  static bool vorschlaege_offen() {
    bool offen = false;
    GList* fenster = gtk_window_list_toplevels();
    for (GList* e = fenster; e; e = e->next)
      offen = offen || (gtk_window_get_window_type(GTK_WINDOW(e->data)) == GTK_WINDOW_POPUP &&
                        gtk_widget_get_visible(GTK_WIDGET(e->data)));
    g_list_free(fenster);
    return offen;
  }

  std::unique_ptr<testhilfe::ErpServer> erp;
  std::string skripttext;
};

#ifndef MIT_FENSTERMANAGER

TEST_F(FensterrahmenTest, KnoepfeMeldenIhreAktionenUndDerKopfIstZiehbereich) {
  oeffnen("/app.html");
  EXPECT_EQ(skript("tab-1", "document.querySelectorAll('quorva-fensterknoepfe').length"), "1");
  EXPECT_EQ(skript("tab-1", "document.body.lastElementChild.localName"), "\"quorva-fensterknoepfe\"");
  EXPECT_EQ(skript("tab-1", "document.body.firstElementChild.localName"), "\"quorva-ziehflaeche\"");
  EXPECT_EQ(skript("tab-1", "document.querySelector('.topbar').hasAttribute('data-quorva-ziehen')"), "true");
  // With a rendered header the script's own strip stays inactive.
  EXPECT_EQ(skript("tab-1", "document.querySelector('quorva-ziehflaeche').getClientRects().length"), "0");
  // The header leaves room for the four buttons.
  EXPECT_EQ(skript("tab-1", "getComputedStyle(document.querySelector('.topbar')).paddingRight"), "\"196px\"");
  probe::pumpen(0.5);
  schnappschuss("fensterknoepfe.png");

  // Buttons from the right: close, maximise, minimise, new (46 px each, 60 px high).
  klicken(BREITE - 23, 30);
  klicken(BREITE - 69, 30);
  klicken(BREITE - 115, 30);
  ASSERT_TRUE(warte_bis([&] { return hat("minimieren"); }, 30)) << aktionen_text();
  EXPECT_EQ(anzahl("schliessen"), 1);
  EXPECT_EQ(anzahl("maximieren"), 1);
  EXPECT_EQ(anzahl("minimieren"), 1);
  EXPECT_EQ(skript("tab-1", "window.__seitenklicks"), "0");

  // The new button opens the menu below it; its first entry is a new tab.
  klicken(BREITE - 161, 30);
  probe::pumpen(0.3);
  klicken(BREITE - 161 - 40, 80);
  ASSERT_TRUE(warte_bis([&] { return hat("neu?wahl=tab"); }, 30)) << aktionen_text();
  // Keys in the open menu; with another system offered it has a third entry.
  skript("tab-1", "window.dispatchEvent(new CustomEvent('quorva-fenster-zustand',{detail:{anderes:'test'}})),0");
  klicken(BREITE - 161, 30);
  probe::xdotool({{"key", "Down"}, {"key", "Return"}});
  ASSERT_TRUE(warte_bis([&] { return hat("neu?wahl=fenster"); }, 30)) << aktionen_text();
  klicken(BREITE - 161, 30);
  probe::xdotool({{"key", "Up"}, {"key", "Return"}});
  ASSERT_TRUE(warte_bis([&] { return hat("neu?wahl=anderes"); }, 30)) << aktionen_text();
  klicken(BREITE - 161, 30);
  probe::xdotool({{"key", "Escape"}, {"key", "Return"}});
  klicken(BREITE - 161, 30);
  klicken(BREITE - 161, 30);
  EXPECT_EQ(beginnt_mit("neu"), 3) << aktionen_text();
  // A click on a header control still reaches the page.
  klicken(40, 28);
  EXPECT_TRUE(warte_bis([&] { return skript("tab-1", "window.__seitenklicks") == "1"; }, 30));

  // Modified clicks on links of the page's own origin.
  linkklick("link", "click", "button:0,ctrlKey:true");
  linkklick("link", "click", "button:0,shiftKey:true");
  linkklick("link", "auxclick", "button:1");
  linkklick("link", "click", "button:0,ctrlKey:true,altKey:true");
  linkklick("fremd", "click", "button:0,ctrlKey:true");
  linkklick("laden", "click", "button:0,ctrlKey:true");
  probe::pumpen(0.3);
  const std::string ziel = "%2Fapp.html%3Fseite%3D2";
  EXPECT_EQ(beginnt_mit("tab?ziel="), 2) << aktionen_text();
  EXPECT_EQ(beginnt_mit("fenster?ziel="), 1) << aktionen_text();
  for (const auto& a : aktionen()) {
    if (a.rfind("quorva-fenster:tab?", 0) == 0 || a.rfind("quorva-fenster:fenster?", 0) == 0) {
      EXPECT_NE(a.find(ziel), std::string::npos) << a;
    }
  }

  // The theme at load, then a change.
  EXPECT_EQ(anzahl("thema?t=dark&s=&laden=1"), 1) << aktionen_text();
  skript("tab-1", "localStorage.setItem('erp-theme','light');localStorage.setItem('erp-skin','ocean');"
                  "document.documentElement.dataset.theme='light';0");
  EXPECT_TRUE(warte_bis([&] { return hat("thema?t=light&s=ocean"); }, 30)) << aktionen_text();

  // With a tab bar the page reports its header and ERP colours, once while they stay.
  EXPECT_EQ(beginnt_mit("kopf"), 0);
  skript("tab-1", "window.dispatchEvent(new CustomEvent('quorva-fenster-zustand',{detail:{maximiert:false,"
                  "tableiste:true,anderes:null,angemeldetBleiben:true,update:null}})),0");
  EXPECT_TRUE(warte_bis([&] { return hat("kopf?h=%23123456&s=%23fafafa"); }, 30)) << aktionen_text();
  EXPECT_TRUE(warte_bis([&] {
    return hat("farben?d=0&bg=%23f5f6f8&surface=%23ffffff&border=%23d0d7de&text=%231f2328&accent=%232a78d6");
  }, 5)) << aktionen_text();
  probe::pumpen(3.5);
  EXPECT_EQ(beginnt_mit("kopf"), 1);
  EXPECT_EQ(beginnt_mit("farben"), 1);
  EXPECT_EQ(skript("tab-1", "getComputedStyle(document.querySelector('.topbar')).paddingRight"), "\"58px\"");
  EXPECT_EQ(anzahl("bereit"), 1);
  EXPECT_EQ(anzahl("anmeldung?an=1"), 0);
  alle_lesbar();
  EXPECT_EQ(verstoesse(), "[]");

  // The recorder does see what the policy blocks.
  skript("tab-1", "document.querySelector('main').setAttribute('style','color:red'),0");
  EXPECT_TRUE(warte_bis([&] { return verstoesse() != "[]"; }, 30));
}

TEST_F(FensterrahmenTest, AnmeldeseiteOhneMenueUndLinksMeldetDieAdresse) {
  oeffnen("/anmeldung.html");
  EXPECT_EQ(anzahl("anmeldung?an=1"), 1) << aktionen_text();
  // No header: the invisible drag strip takes the top 60 px.
  EXPECT_EQ(skript("tab-1", "document.querySelector('quorva-ziehflaeche').getBoundingClientRect().height"), "60");
  EXPECT_EQ(skript("tab-1", "document.querySelector('quorva-ziehflaeche').hasAttribute('data-quorva-ziehen')"), "true");
  probe::pumpen(0.5);
  schnappschuss("fensterknoepfe-anmeldung.png");

  // Cards without the new button: minimise, maximise, close from the right edge, 12 px margin.
  // Where the new button would be, a click opens nothing.
  klicken(BREITE - 12 - 3 * 36 - 2 * 8 - 18 - 8 - 20, 30);
  linkklick("link", "click", "button:0,ctrlKey:true");
  linkklick("link", "click", "button:0,shiftKey:true");
  probe::pumpen(0.5);
  EXPECT_EQ(beginnt_mit("neu"), 0) << aktionen_text();
  EXPECT_EQ(beginnt_mit("tab"), 0) << aktionen_text();
  EXPECT_EQ(beginnt_mit("fenster"), 0) << aktionen_text();

  // Remembered addresses with stay-signed-in off: filled once, box unchecked once, list offered.
  skript("tab-1", "window.dispatchEvent(new CustomEvent('quorva-fenster-emails',{detail:['neu@firma.example','alt@firma.example']}));"
                  "window.dispatchEvent(new CustomEvent('quorva-fenster-zustand',{detail:{angemeldetBleiben:false}})),0");
  EXPECT_TRUE(warte_bis([&] { return skript("tab-1", "document.getElementById('mail').value") == "\"neu@firma.example\""; }, 30));
  EXPECT_EQ(skript("tab-1", "document.getElementById('bleiben').checked"), "false");
  EXPECT_EQ(skript("tab-1", "document.getElementById('mail').getAttribute('list')"), "\"quorva-desktop-emails\"");
  EXPECT_EQ(skript("tab-1", "document.getElementById('quorva-desktop-emails').options.length"), "2");
  EXPECT_EQ(skript("tab-1", "getComputedStyle(document.getElementById('bleiben').parentElement).display"), "\"none\"");

  // The field is drawn natively (the page gives it no border or background), where WebKitGTK
  // draws the list's picker arrow at its right end: not with the frame script's sheet. Typing
  // still opens the suggestions, a popup window of the view.
  const auto feld = nlohmann::json::parse(
      skript("tab-1", "(function(){const r=document.getElementById('mail').getBoundingClientRect();"
                      "return [Math.round(r.left),Math.round(r.top),Math.round(r.right),Math.round(r.bottom)];})()"),
      nullptr, false);
  ASSERT_TRUE(feld.is_array() && feld.size() == 4) << feld.dump();
  const int links = feld[0], oben = feld[1], rechts = feld[2], unten = feld[3];
  ASSERT_GT(rechts - links, 200);
  schnappschuss("anmeldung-adressliste.png");
  EXPECT_EQ(dunkle_pixel("anmeldung-adressliste.png", rechts - 30, oben + 4, rechts - 4, unten - 4), 0)
      << "picker arrow drawn in " << feld.dump();
  EXPECT_FALSE(vorschlaege_offen());
  // The field lies under the drag strip of this page: focused by the script, typed into with the
  // pointer over the window (which then has the keys).
  skript("tab-1", "var m=document.getElementById('mail');m.value='';m.focus(),0");
  probe::xdotool({{"mousemove", std::to_string(X + BREITE / 2), std::to_string(Y + HOEHE / 2)}, {"type", "n"}});
  EXPECT_TRUE(warte_bis(vorschlaege_offen, 5));
  probe::xdotool({{"key", "Escape"}});
  EXPECT_TRUE(warte_bis([] { return !vorschlaege_offen(); }, 30));

  // Typed over: not overwritten (the e-mail field itself strips the spaces); the submit reports
  // the address.
  skript("tab-1", "var m=document.getElementById('mail');m.value='  Jemand@Firma.example ';"
                  "document.getElementById('bleiben').checked=true;m.dispatchEvent(new Event('input',{bubbles:true})),0");
  probe::pumpen(0.5);
  EXPECT_EQ(skript("tab-1", "document.getElementById('mail').value"), "\"Jemand@Firma.example\"");
  EXPECT_EQ(skript("tab-1", "document.getElementById('bleiben').checked"), "true");
  skript("tab-1", "document.querySelector('form').requestSubmit(),0");
  EXPECT_TRUE(warte_bis([&] { return hat("email?wert=Jemand%40Firma.example"); }, 30)) << aktionen_text();
  EXPECT_TRUE(warte_bis([&] {
    return skript("tab-1", "Array.from(document.getElementById('quorva-desktop-emails').options,o=>o.value).join()") ==
           "\"Jemand@Firma.example,neu@firma.example,alt@firma.example\"";
  }, 5));

  // Leaving the login page is reported.
  skript("tab-1", "document.querySelector('.login-page').className='app',0");
  EXPECT_TRUE(warte_bis([&] { return hat("anmeldung?an=0"); }, 30)) << aktionen_text();
  EXPECT_EQ(anzahl("bereit"), 1);
  alle_lesbar();
  EXPECT_EQ(verstoesse(), "[]");
}

TEST_F(FensterrahmenTest, SeiteOhneKopfBekommtDenZiehstreifen) {
  oeffnen("/leer.html");
  EXPECT_EQ(skript("tab-1", "document.querySelector('quorva-ziehflaeche').getBoundingClientRect().width"),
            std::to_string(BREITE));
  EXPECT_EQ(anzahl("anmeldung?an=1"), 0);

  // A ready update adds its pill left of the buttons; a version that is not three numbers hides it.
  const auto breite = [&] { return skript("tab-1", "document.querySelector('quorva-fensterknoepfe').getBoundingClientRect().width"); };
  EXPECT_EQ(breite(), "184");
  const auto zustand = [&](const std::string& update) {
    skript("tab-1", "window.dispatchEvent(new CustomEvent('quorva-fenster-zustand',{detail:{update:" + update + "}})),0");
  };
  zustand("'1.2.3'");
  ASSERT_TRUE(warte_bis([&] { return breite() != "184"; }, 30));
  const int mit = std::stoi(breite());
  EXPECT_GT(mit, 184 + 8 + 24);
  klicken(BREITE - 184 - 8 - 12, 30);
  EXPECT_TRUE(warte_bis([&] { return hat("update"); }, 30)) << aktionen_text();
  zustand("'1.2'");
  EXPECT_TRUE(warte_bis([&] { return breite() == "184"; }, 30)) << breite();
  alle_lesbar();
  EXPECT_EQ(verstoesse(), "[]");
}

TEST_F(FensterrahmenTest, AuswahlseiteZeigtKartenOhneNeuKnopf) {
  oeffnen_adresse("quorva://lokal/auswahl.html?lang=de");
  EXPECT_EQ(skript("tab-1", "document.querySelector('.ziehleiste').hasAttribute('data-quorva-ziehen')"), "true");
  // Three cards of 36 px with 8 px gaps and the 12 px margin; no drag strip of its own.
  EXPECT_EQ(skript("tab-1", "document.querySelector('quorva-fensterknoepfe').getBoundingClientRect().width"),
            std::to_string(12 + 3 * 36 + 2 * 8));
  EXPECT_EQ(skript("tab-1", "document.querySelector('quorva-ziehflaeche').getClientRects().length"), "0");
  schnappschuss("fensterknoepfe-auswahl.png");
  EXPECT_EQ(beginnt_mit("thema"), 0) << aktionen_text();
  EXPECT_EQ(beginnt_mit("anmeldung"), 0) << aktionen_text();
  EXPECT_EQ(anzahl("bereit"), 1);
  EXPECT_EQ(verstoesse(), "[]");
}

TEST_F(FensterrahmenTest, VorschauZeigtDenDruckknopfUndDruckt) {
  oeffnen("/vorschau.html", {DRUCKPROBE});
  const auto knopf = [&] { return nlohmann::json::parse(skript("tab-1", "window.__knopf()"), nullptr, false); };
  ASSERT_TRUE(warte_bis([&] { auto k = knopf(); return k.is_object() && k["bereit"] == true; }, 10))
      << skript("tab-1", "window.__knopf()");
  // One button, in the invoice's head before the download link; the unknown document has none.
  EXPECT_EQ(skript("tab-1", "document.querySelectorAll('quorva-druckknopf').length"), "1");
  EXPECT_EQ(skript("tab-1", "document.querySelector('#eins quorva-druckknopf') !== null"), "true");
  auto k = knopf();
  EXPECT_EQ(k["vor"], "a");
  EXPECT_EQ(k["text"], "Drucken");
  EXPECT_EQ(k["titel"], "Auf Büro drucken");
  EXPECT_EQ(k["label"], "Drucken – Büro");
  probe::pumpen(0.3);
  schnappschuss("druckknopf-vorschau.png");

  // A script's click does nothing; the user's click prints the fetched PDF.
  skript("tab-1", "window.__wurzeln.find(p=>p[0].localName==='quorva-druckknopf')[1].querySelector('button').click(),0");
  probe::pumpen(0.3);
  EXPECT_EQ(skript("tab-1", "window.__auftraege.length"), "0");
  klicken(k["x"].get<int>(), k["y"].get<int>());
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "window.__auftraege.length") == "1"; }, 10));
  const auto auftrag = nlohmann::json::parse(skript("tab-1", "window.__auftraege[0]"));
  EXPECT_EQ(auftrag["format"], "a4");
  EXPECT_EQ(auftrag["dokument"], "rechnung");
  EXPECT_EQ(auftrag["titel"], "Rechnung 7");
  EXPECT_EQ(auftrag["kopien"], 1);
  EXPECT_EQ(auftrag["anfang"], "%PDF-");
  EXPECT_EQ(auftrag["laenge"], std::string("%PDF-1.4\n% Probe api/invoices/7/pdf\n%%EOF\n").size());
  EXPECT_TRUE(warte_bis([&] { return knopf()["text"] == "Gedruckt"; }, 30)) << knopf().dump();
  EXPECT_NE(knopf()["klasse"].get<std::string>().find("ok"), std::string::npos);

  // A refused order says so with its reason, then the button is itself again.
  skript("tab-1", "window.__antwort({ok:false,grund:'zu_gross'}),0");
  klicken(k["x"].get<int>(), k["y"].get<int>());
  ASSERT_TRUE(warte_bis([&] { return knopf()["text"] == "Nicht gedruckt"; }, 10)) << knopf().dump();
  EXPECT_EQ(knopf()["titel"], "Nicht gedruckt (zu_gross)");
  EXPECT_TRUE(warte_bis([&] { return knopf()["text"] == "Drucken"; }, 10)) << knopf().dump();
  EXPECT_EQ(knopf()["titel"], "Auf Büro drucken");

  // A new document in a dialog that had none gets its button at the end of the head.
  skript("tab-1", "document.querySelector('#zwei iframe').setAttribute('src','/api/dunning/notices/3/pdf'),0");
  ASSERT_TRUE(warte_bis([&] {
    return skript("tab-1", "document.querySelectorAll('quorva-druckknopf.bereit').length") == "2";
  }, 10));
  EXPECT_EQ(skript("tab-1", "document.querySelector('#zwei .preview-head').lastElementChild.localName"),
            "\"quorva-druckknopf\"");
  EXPECT_EQ(verstoesse(), "[]");
}

TEST_F(FensterrahmenTest, BildlaufleistenZeigenSichBeimRollenUndNaheDemZeiger) {
  oeffnen("/bildlauf.html");
  const auto attribut = [&](const std::string& el, const std::string& name) {
    return skript("tab-1", el + ".hasAttribute('" + name + "')") == "true";
  };
  const std::string html = "document.documentElement", body = "document.body",
                    kasten = "document.getElementById('kasten')";
  // The content area does not scroll itself: the whole document does, with a reserved bar.
  EXPECT_TRUE(attribut(html, "data-quorva-dokument"));
  EXPECT_EQ(skript("tab-1", "getComputedStyle(document.documentElement).overflowY"), "\"scroll\"");
  EXPECT_FALSE(attribut(html, "data-quorva-bildlauf"));
  probe::pumpen(0.3);
  schnappschuss("bildlauf-dokument.png");

  // Scrolling shows the bar of what scrolls; 2 s later it goes again.
  skript("tab-1", kasten + ".scrollTop=50,0");
  ASSERT_TRUE(warte_bis([&] { return attribut(kasten, "data-quorva-bildlauf"); }, 30));
  EXPECT_FALSE(attribut(html, "data-quorva-bildlauf"));
  EXPECT_TRUE(warte_bis([&] { return !attribut(kasten, "data-quorva-bildlauf"); }, 10));
  skript("tab-1", "scrollTo(0,400),0");
  ASSERT_TRUE(warte_bis([&] { return attribut(html, "data-quorva-bildlauf") && attribut(body, "data-quorva-bildlauf"); }, 30));
  EXPECT_TRUE(warte_bis([&] { return !attribut(html, "data-quorva-bildlauf"); }, 10));

  // The pointer near the window's bar shows it until the pointer has gone for 2 s (the engine
  // sends the page no pointer events over the bar itself, so the pointer stays beside it).
  EXPECT_EQ(skript("tab-1", "innerWidth-document.documentElement.clientWidth"), "12");
  probe::xdotool({{"mousemove", std::to_string(X + BREITE - 12 - 8), std::to_string(Y + 300)}});
  ASSERT_TRUE(warte_bis([&] { return attribut(html, "data-quorva-bildlauf"); }, 30));
  probe::pumpen(2.5);
  EXPECT_TRUE(attribut(html, "data-quorva-bildlauf")) << "held while the pointer stays near";
  probe::xdotool({{"mousemove", std::to_string(X + 400), std::to_string(Y + 300)}});
  EXPECT_TRUE(warte_bis([&] { return !attribut(html, "data-quorva-bildlauf"); }, 10));

  // A content area that scrolls itself: no document mode, no reserved bar.
  skript("tab-1", "document.querySelector('.content-shell').classList.add('selbst'),0");
  ASSERT_TRUE(warte_bis([&] { return !attribut(html, "data-quorva-dokument"); }, 30));
  EXPECT_NE(skript("tab-1", "getComputedStyle(document.documentElement).overflowY"), "\"scroll\"");
  EXPECT_EQ(verstoesse(), "[]");
}

#else  // the same pages under a window manager

TEST_F(FensterrahmenTest, KopfZiehenVerschiebtDasFensterKlicksErreichenDieSeite) {
  if (!probe::fenstermanager_laeuft()) GTEST_SKIP() << "needs a window manager on the display";
  oeffnen("/app.html");
  probe::pumpen(0.5);
  const auto platz = [&] { return *p->fenster_platz("main"); };
  const auto start = platz();
  // Screen steps relative to the window's current place.
  const auto an = [&](int x, int y) {
    const auto f = platz();
    return std::vector<std::string>{"mousemove", std::to_string(f.x + x), std::to_string(f.y + y)};
  };
  const auto ziehen = [&](int x, int y) {
    probe::xdotool({an(x, y), {"mousedown", "1"}, an(x + 2, y + 1), an(x + 40, y + 30), an(x + 80, y + 60),
                    an(x + 80, y + 60), {"mouseup", "1"}});
    probe::pumpen(0.5);
  };

  // A press with a move of two pixels is still a click on the header: the window stays.
  probe::xdotool({an(500, 28), {"mousedown", "1"}, an(502, 29), {"mouseup", "1"}});
  probe::pumpen(0.5);
  EXPECT_EQ(platz().x, start.x);
  EXPECT_EQ(platz().y, start.y);

  // Dragging the empty header moves the window with the pointer.
  ziehen(500, 28);
  EXPECT_TRUE(warte_bis([&] { return platz().x == start.x + 80 && platz().y == start.y + 60; }, 10))
      << platz().x << "," << platz().y << " from " << start.x << "," << start.y;
  const auto verschoben = platz();

  // Header controls keep the pointer: a press on a button or on the ERP's user area and a drag
  // move nothing, and a click on the button reaches the page.
  ziehen(40, 28);
  probe::pumpen(0.5);
  const std::string nutzer = skript("tab-1", "(function(){var r=document.getElementById('nutzer').getBoundingClientRect();"
                                             "return [Math.round(r.left+r.width/2),Math.round(r.top+r.height/2)];})()");
  const auto n = nlohmann::json::parse(nutzer);
  ziehen(n[0].get<int>(), n[1].get<int>());
  EXPECT_EQ(platz().x, verschoben.x);
  EXPECT_EQ(platz().y, verschoben.y);
  const std::string vorher = skript("tab-1", "window.__seitenklicks");
  probe::xdotool({an(40, 28), {"click", "1"}});
  EXPECT_TRUE(warte_bis([&] { return skript("tab-1", "window.__seitenklicks") == std::to_string(std::stoi(vorher) + 1); }, 30));
  EXPECT_EQ(platz().x, verschoben.x);

  // A double click on the header maximises, a second one restores.
  probe::xdotool({an(500, 28), {"click", "--repeat", "2", "--delay", "80", "1"}});
  EXPECT_TRUE(warte_bis([&] { return p->fenster_maximiert("main"); }, 10));
  probe::pumpen(0.5);
  probe::xdotool({{"mousemove", std::to_string(platz().x + 500), std::to_string(platz().y + 28)},
                  {"click", "--repeat", "2", "--delay", "80", "1"}});
  EXPECT_TRUE(warte_bis([&] { return !p->fenster_maximiert("main"); }, 10));
  EXPECT_EQ(verstoesse(), "[]");
}

// The new button's tooltip (its title, drawn by the engine as a GTK tooltip window) never shows
// while the menu the button opens is open: hovered until the tooltip shows, then clicked, no
// tooltip window is mapped and the menu's first entry on the screen is the page's own picture of
// it, also when the pointer moved while the button was down and when it moves on the button.
TEST_F(FensterrahmenTest, DieKurzinfoDesNeuKnopfsDecktSeinMenueNicht) {
  if (!probe::fenstermanager_laeuft()) GTEST_SKIP() << "needs a window manager on the display";
  oeffnen("/app.html", {DRUCKPROBE});
  probe::pumpen(0.5);
  const auto f = *p->fenster_platz("main");
  const std::string knopf_x = std::to_string(f.x + BREITE - 161), knopf_y = std::to_string(f.y + 30);
  probe::xdotool({{"mousemove", std::to_string(f.x + BREITE - 165), knopf_y}, {"mousemove", knopf_x, knopf_y}});
  ASSERT_TRUE(warte_bis([] { return probe::kurzinfo().has_value(); }, 10)) << "the button's title shows as its tooltip";
  // Clicked by a hand that moves a little while the button is down.
  probe::xdotool({{"mousedown", "1"}, {"mousemove", std::to_string(f.x + BREITE - 160), knopf_y}, {"mouseup", "1"}});
  const std::string knoepfe = "window.__wurzeln.find((w) => w[0].localName === 'quorva-fensterknoepfe')[1]";
  ASSERT_TRUE(warte_bis([&] {
    return skript("tab-1", knoepfe + ".querySelector('.neu').getAttribute('aria-expanded')") == "\"true\"";
  }, 5));
  // No tooltip at any time while the menu is open: with the pointer kept still, and after a hand
  // on the mouse moved it a little (the engine then showed the title's tooltip again after its
  // delay while the button had one).
  bool kurzinfo_gesehen = false;
  const auto beobachten = [&](double sekunden) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::duration<double>(sekunden);
    while (std::chrono::steady_clock::now() < ende) {
      probe::pumpen(0.05);
      kurzinfo_gesehen |= probe::kurzinfo().has_value();
    }
  };
  beobachten(1.5);
  probe::xdotool({{"mousemove", std::to_string(f.x + BREITE - 160), knopf_y}, {"mousemove", knopf_x, std::to_string(f.y + 31)}});
  beobachten(1.5);
  EXPECT_FALSE(kurzinfo_gesehen) << "a tooltip showed while the menu was open";
  const auto eintrag = nlohmann::json::parse(skript(
      "tab-1", "(function(){const r=" + knoepfe + ".querySelector('.eintrag').getBoundingClientRect();"
               "return [r.left,r.top,r.width,r.height].map(Math.round);})()"));
  const int ex = eintrag[0].get<int>(), ey = eintrag[1].get<int>(), ew = eintrag[2].get<int>(), eh = eintrag[3].get<int>();
  ASSERT_GT(ew * eh, 0);
  probe::bildschirm("fensterrahmen-neu-menue.png");
  schnappschuss("fensterrahmen-neu-menue-seite.png");
  EXPECT_LT(abweichende_pixel("fensterrahmen-neu-menue.png", f.x + ex, f.y + ey, "fensterrahmen-neu-menue-seite.png", ex,
                              ey, ew, eh),
            ew * eh / 50)
      << "the first entry at " << ex << "," << ey << " " << ew << "x" << eh << " is covered";

  // Closed again, the button keeps its title.
  probe::xdotool({{"key", "Escape"}});
  EXPECT_TRUE(warte_bis([&] {
    return skript("tab-1", knoepfe + ".querySelector('.neu').getAttribute('aria-expanded')") == "\"false\"";
  }, 5));
  EXPECT_EQ(skript("tab-1", knoepfe + ".querySelector('.neu').title"), "\"Neu\"");
  EXPECT_EQ(verstoesse(), "[]");
}

#endif

}  // namespace
