// The print bridge in WebKitGTK with the real bridge, command layer, shell state and print state,
// against the fake ERP server and a stand-in print helper that keeps what it was given.

#include <fstream>
#include <iostream>
#include <utility>

#include "aufruf_hilfe.hpp"
#include "befehle/befehlsschicht.hpp"
#include "druck/bruecke.hpp"
#include "druck/druckauftrag.hpp"
#include "erp_server.hpp"
#include "hilfen.hpp"
#include "huelle/operationen.hpp"
#include "testhilfe.hpp"

using namespace quorva;
using probe::warte_bis;

namespace {

// Makes the built-in Uint8Array encoder disappear before the bridge is installed, so that the
// bridge takes its fallback.
constexpr const char* OHNE_EINGEBAUTES_BASE64 = "delete Uint8Array.prototype.toBase64;";

class BrueckeTest : public probe::Plattformtest {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    Plattformtest::SetUp();
    if (HasFatalFailure()) return;
    erp = testhilfe::ErpServer::starten();
    ASSERT_TRUE(erp);
    erp->datei_schreiben("index.html",
                         "<!DOCTYPE html><title>ERP</title><iframe id='rahmen' src='/rahmen.html'></iframe>");
    erp->datei_schreiben("rahmen.html", "<!DOCTYPE html><title>Rahmen</title>");
    const std::string d = ordner.pfad().string();
    const auto helfer = druck::skript(ordner.pfad(), "quorva-druck",
                                      "d='" + d + "'\n"
                                      R"SH(case "$1" in
drucker) echo '{"ok":true,"drucker":[{"name":"A4","standard":true},{"name":"Etikett","standard":false}]}' ;;
drucken)
  if [ -f "$d/halt" ]; then : > "$d/im-helfer"; while [ -f "$d/halt" ]; do sleep 0.05; done; fi
  printf '%s\n' "$@" > "$d/argumente"; cat "$5" > "$d/gedruckt.pdf"; echo '{"ok":true}' ;;
esac)SH");
    druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", helfer);
    einstellungen::Einstellungen e;
    e.server = erp->http();
    e.drucker.a4 = "A4";
    e.drucker.etikett = "Etikett";
    huelle = huelle::test_huelle(ordner.pfad(), e);
    schicht = befehle::Befehlsschicht::einrichten(*p, huelle, std::make_shared<befehle::Grundaufgaben>(*p, huelle),
                                                  {}, druck);
    druck::rechte_fuer_server(*p, *druck, *huelle, erp->http(), std::nullopt);
  }
  void TearDown() override {
    schicht.reset();
    erp.reset();
    Plattformtest::TearDown();
  }

  // An ERP window "main" with one tab webview that gets the print bridge (and the extra script
  // before it), showing `adresse`.
  void tab(const std::string& label, const std::string& adresse, std::vector<std::string> vorher = {}) {
    if (!p->fenster_existiert("main")) {
      plattform::Fensteroptionen f;
      f.label = "main";
      f.platz = plattform::Rechteck{0, 0, 800, 600};
      ASSERT_TRUE(p->fenster_erstellen(f).ok());
      ASSERT_TRUE(p->fenster_zeigen("main").ok());
    }
    const auto id = static_cast<std::uint32_t>(std::stoul(label.substr(4)));
    {
      auto z = huelle->zustand_sperren();
      z->labels[label] = huelle::TabZuordnung{"main", id};
      z->tabs[id] = {};
    }
    plattform::Webviewoptionen w;
    w.label = label;
    w.fenster = "main";
    w.adresse = adresse;
    w.init_skripte = std::move(vorher);
    w.init_skripte.push_back(*druck::druckbruecke_skript(*druck));
    ASSERT_TRUE(p->webview_erstellen(w).ok());
    ASSERT_TRUE(warte_bis([&] { return geladen(label); })) << adresse;
  }

  // Runs the promise the expression gives in the page and waits for it: "ok <json>" or
  // "fehler <message>".
  std::string versprechen(const std::string& ausdruck, const std::string& webview = "tab-1", double sekunden = 30) {
    const std::string name = "__ergebnis" + std::to_string(++rufe);
    skript(webview, "window." + name + " = null; Promise.resolve().then(() => " + ausdruck + ").then(v => window." +
                        name + " = 'ok ' + JSON.stringify(v), e => window." + name + " = 'fehler ' + (e && e.message || e)); 0");
    std::string ergebnis;
    warte_bis(
        [&] {
          ergebnis = skript(webview, "window." + name);
          return ergebnis != "null" && !ergebnis.empty();
        },
        sekunden);
    return ergebnis;
  }
  std::string log() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }
  std::string gedruckt() { return huelle::lesen(ordner.pfad() / "gedruckt.pdf"); }

  // Builds a PDF-looking byte array of n bytes in the page (bytes 0..255 repeating after the
  // header) and keeps it as window.__pdf.
  void pdf_im_browser(std::size_t n, const std::string& webview = "tab-1") {
    skript(webview, "const k = '%PDF-1.4\\n'; const a = new Uint8Array(" + std::to_string(n) +
                        "); for (let i = 0; i < a.length; i++) a[i] = i < k.length ? k.charCodeAt(i) : i % 256;"
                        " window.__pdf = a; 0");
  }
  static std::string pdf_erwartet(std::size_t n) {
    const std::string k = "%PDF-1.4\n";
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = i < k.size() ? k[i] : static_cast<char>(i % 256);
    return s;
  }

  huelle::Testordner ordner;
  std::unique_ptr<testhilfe::ErpServer> erp;
  std::shared_ptr<huelle::Druck> druck;
  std::shared_ptr<huelle::Huelle> huelle;
  std::shared_ptr<befehle::Befehlsschicht> schicht;
  int rufe = 0;
};

TEST_F(BrueckeTest, NurImObersteRahmenUnveraenderlich) {
  tab("tab-1", erp->http("/"));
  EXPECT_EQ(skript("tab-1", "typeof window.quorvaDruck"), "\"object\"");
  EXPECT_EQ(skript("tab-1",
                   "JSON.stringify(Object.getOwnPropertyDescriptor(window, 'quorvaDruck'), ['writable', 'configurable', 'enumerable'])"),
            R"("{\"writable\":false,\"configurable\":false,\"enumerable\":false}")");
  EXPECT_EQ(skript("tab-1", "Object.isFrozen(window.quorvaDruck) && Object.keys(window).indexOf('quorvaDruck') < 0"), "true");
  skript("tab-1", "try { window.quorvaDruck = 1; } catch (e) {} try { delete window.quorvaDruck; } catch (e) {}"
                  " try { window.quorvaDruck.drucken = null; } catch (e) {} 0");
  EXPECT_EQ(skript("tab-1", "typeof window.quorvaDruck.drucken"), "\"function\"");
  // A same-origin iframe of the page gets no bridge (and no invoke function).
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "document.getElementById('rahmen').contentDocument.readyState") == "\"complete\""; }));
  EXPECT_EQ(skript("tab-1", "typeof document.getElementById('rahmen').contentWindow.quorvaDruck"), "\"undefined\"");
  // Fact of this engine: Uint8Array has its own Base64 encoder.
  EXPECT_EQ(skript("tab-1", "typeof Uint8Array.prototype.toBase64"), "\"function\"");
  // A local page of the shell in a tab gets none either.
  tab("tab-2", "quorva://lokal/probe/ziehen.html");
  EXPECT_EQ(skript("tab-2", "typeof window.quorvaAufruf + ' ' + typeof window.quorvaDruck"), "\"function undefined\"");
}

TEST_F(BrueckeTest, DruckenStatusUndEinstellungen) {
  tab("tab-1", erp->http("/"));
  pdf_im_browser(5000);
  EXPECT_EQ(versprechen("window.quorvaDruck.drucken({format: 'a4', pdf: window.__pdf, titel: 'Rechnung 1'})"),
            R"("ok {\"ok\":true}")");
  EXPECT_TRUE(gedruckt() == pdf_erwartet(5000)) << gedruckt().size() << " bytes arrived";
  EXPECT_NE(huelle::lesen(ordner.pfad() / "argumente").find("\n--titel\nRechnung 1\n"), std::string::npos);
  // An ArrayBuffer is taken too; a Base64 string is not.
  EXPECT_EQ(versprechen("window.quorvaDruck.drucken({format: 'a4', pdf: window.__pdf.buffer})"), R"("ok {\"ok\":true}")");
  EXPECT_EQ(versprechen("window.quorvaDruck.drucken({format: 'a4', pdf: 'JVBERi0='})"),
            R"("ok {\"grund\":\"kein_pdf\",\"ok\":false}")");
  EXPECT_EQ(versprechen("window.quorvaDruck.drucken({format: 'a4', pdf: window.__pdf, kopien: 2.5})"),
            R"("ok {\"grund\":\"abgelehnt\",\"ok\":false}")");
  EXPECT_EQ(versprechen("window.quorvaDruck.drucken('kein Objekt')"), R"("ok {\"grund\":\"abgelehnt\",\"ok\":false}")");

  const std::string status = versprechen("window.quorvaDruck.status()");
  EXPECT_NE(status.find(R"(\"formate\":{\"a4\":{\"drucker\":\"A4\"},\"etikett\":{\"drucker\":\"Etikett\"},\"versand\":{\"drucker\":\"Etikett\"}})"),
            std::string::npos)
      << status;
  // From a timer, without a click: nothing is opened.
  EXPECT_EQ(versprechen("new Promise(r => setTimeout(r, 10)).then(() => window.quorvaDruck.einstellungen())"), R"("ok false")");
}

TEST_F(BrueckeTest, GrenzenImBrowserUndRueckfallKodierung) {
  tab("tab-1", erp->http("/"), {OHNE_EINGEBAUTES_BASE64});
  // One byte over 50 MiB: refused in the page, the shell never sees it.
  skript("tab-1", "window.__gross = new Uint8Array(52428801); 0");
  EXPECT_EQ(versprechen("window.quorvaDruck.drucken({format: 'a4', pdf: window.__gross})"),
            R"("ok {\"ok\":false,\"grund\":\"zu_gross\"}")");
  skript("tab-1", "window.__gross = null; 0");
  EXPECT_EQ(log().find(" druck "), std::string::npos) << log();
  // Without the built-in encoder the bytes travel through the slice-by-slice fallback: more than
  // three slices of 32 768 bytes, an odd length, and they arrive byte for byte.
  pdf_im_browser(100'001);
  EXPECT_EQ(skript("tab-1", "typeof Uint8Array.prototype.toBase64"), "\"undefined\"");
  EXPECT_EQ(versprechen("window.quorvaDruck.drucken({format: 'a4', pdf: window.__pdf})"), R"("ok {\"ok\":true}")");
  EXPECT_TRUE(gedruckt() == pdf_erwartet(100'001)) << gedruckt().size() << " bytes arrived";
}

TEST_F(BrueckeTest, GroesstesPdfKommtAn) {
  // Exactly 50 MiB: the bridge sends it, and it arrives byte for byte. The page is busy for a
  // while encoding and sending it, so it posts its answer to the server instead of being asked.
  tab("tab-1", erp->http("/"));
  skript("tab-1", "const a = new Uint8Array(52428800); for (let i = 0; i < 256; i++) a[i] = i;"
                  " for (let n = 256; n < a.length; n *= 2) a.copyWithin(n, 0, n);"
                  " const k = '%PDF-1.4\\n'; for (let i = 0; i < k.length; i++) a[i] = k.charCodeAt(i);"
                  " setTimeout(() => window.quorvaDruck.drucken({format: 'a4', pdf: a})"
                  ".then(v => JSON.stringify(v), e => 'fehler ' + e.message)"
                  ".then(t => fetch('/ergebnis', {method: 'POST', body: t})), 0); 0");
  ASSERT_TRUE(warte_bis([&] { return erp->anfragen().find("\"/ergebnis\"") != std::string::npos; }, 120)) << log();
  EXPECT_NE(erp->anfragen().find(R"("koerper": "{\"ok\":true}")"), std::string::npos) << erp->anfragen();
  const std::string angekommen = gedruckt();
  EXPECT_EQ(angekommen.size(), 52'428'800u);
  EXPECT_TRUE(angekommen == pdf_erwartet(52'428'800));
}

// This process's resident memory and its peak so far, in MB (VmRSS, VmHWM).
std::pair<double, double> speicher_mb() {
  std::ifstream status("/proc/self/status");
  double rss = 0, spitze = 0;
  for (std::string zeile; std::getline(status, zeile);) {
    if (zeile.starts_with("VmRSS:")) rss = std::stod(zeile.substr(6)) / 1024;
    if (zeile.starts_with("VmHWM:")) spitze = std::stod(zeile.substr(6)) / 1024;
  }
  return {rss, spitze};
}

// Reports a measured figure beside the test's result (never judged: memory is the benchmarks').
void berichten(const std::string& name, double wert) {
  ::testing::Test::RecordProperty(name, std::to_string(static_cast<long long>(wert)));
  std::cout << "[ bericht  ] " << name << " = " << static_cast<long long>(wert) << "\n";
}

TEST_F(BrueckeTest, AufrufUeberDemGroesstenAuftragVerlaesstDieSeiteNicht) {
  // The largest call the bridge carries is a command's name and argument text of MAX_AUFRUF
  // bytes. One byte more, or a call of 250 MB, is refused in the page's process: the shell
  // (this process) never receives, copies or parses it, and nothing is counted or logged.
  tab("tab-1", erp->http("/"));
  const std::string befehl = "quorva_druck_drucken";
  const std::size_t rand = druck::MAX_AUFRUF - befehl.size() - std::string(R"({"auftrag":{"format":"a4","pdf":""}})").size();
  struct Fall {
    std::size_t laenge;
    const char* antwort;
  };
  const Fall faelle[] = {
      {250'000'000, R"("fehler Aufruf zu groß")"},
      {rand + 1, R"("fehler Aufruf zu groß")"},
      // The largest call still reaches the shell, which refuses its PDF by its length.
      {rand, R"("ok {\"grund\":\"zu_gross\",\"ok\":false}")"},
  };
  for (const auto& f : faelle) {
    const auto [vorher, spitze_vorher] = speicher_mb();
    EXPECT_EQ(versprechen("window.quorvaAufruf('" + befehl + "', {auftrag: {format: 'a4', pdf: 'A'.repeat(" +
                              std::to_string(f.laenge) + ")}})",
                          "tab-1", 120),
              f.antwort)
        << f.laenge;
    const auto [nachher, spitze] = speicher_mb();
    berichten("aufruf_" + std::to_string(f.laenge) + "_rss_zuwachs_mb", nachher - vorher);
    berichten("aufruf_" + std::to_string(f.laenge) + "_spitze_zuwachs_mb", spitze - spitze_vorher);
  }
  EXPECT_EQ(druck->druck_sperren()->anfragen["main"].size(), 1u);
  const std::string l = log();
  EXPECT_NE(l.find(" druck a4 fehler zu_gross\n"), std::string::npos) << l;
  EXPECT_EQ(l.find(" druck "), l.rfind(" druck ")) << l;
}

TEST_F(BrueckeTest, NeunGrossePdfsHinterEinemHaengendenDrucker) {
  // Nine PDFs of 50 MiB, one after another, while the printer hangs in the helper: the first
  // holds the printer, the next ones wait, and once the waiting ones hold the window's bound the
  // later ones are refused as too many. A job counts what it holds: its PDF until it is on disk,
  // and the call's message, which the bridge keeps until the answer. The shell's memory is
  // reported.
  std::ofstream(ordner.pfad() / "halt") << "";
  tab("tab-1", erp->http("/"));
  const auto [ruhe, ruhe_spitze] = speicher_mb();
  skript("tab-1", "const a = new Uint8Array(52428800); for (let i = 0; i < 256; i++) a[i] = i;"
                  " for (let n = 256; n < a.length; n *= 2) a.copyWithin(n, 0, n);"
                  " const k = '%PDF-1.4\\n'; for (let i = 0; i < k.length; i++) a[i] = k.charCodeAt(i);"
                  " window.__antworten = []; window.__gesendet = false;"
                  " (async () => { for (let i = 0; i < 9; i++) {"
                  "   window.quorvaDruck.drucken({format: 'a4', pdf: a}).then(v => window.__antworten[i] = v.grund || 'ok',"
                  "     e => window.__antworten[i] = 'fehler ' + e.message);"
                  "   await new Promise(r => setTimeout(r, 0)); }"
                  "  window.__gesendet = true; })(); 0");
  // Every request has been taken (a stamp) or refused as too many (an answer); the accepted ones
  // do not answer while the printer hangs.
  std::size_t angenommen = 0, zu_viele = 0;
  ASSERT_TRUE(warte_bis(
      [&] {
        angenommen = druck->druck_sperren()->anfragen["main"].size();
        zu_viele = static_cast<std::size_t>(std::stoul(
            skript("tab-1", "window.__antworten.filter(a => a === 'zu_viele').length")));
        return angenommen + zu_viele == 9 && std::filesystem::exists(ordner.pfad() / "im-helfer");
      },
      120))
      << angenommen << " " << zu_viele << log();
  const std::uint64_t gezaehlt = [&] {
    auto d = druck->druck_sperren();
    return d->wartend.contains("main") ? d->wartend.at("main") : 0;
  }();
  const auto [jetzt, spitze] = speicher_mb();
  berichten("neun_angenommen", static_cast<double>(angenommen));
  berichten("neun_gezaehlt_mb", static_cast<double>(gezaehlt) / 1e6);
  berichten("neun_rss_ueber_ruhe_mb", jetzt - ruhe);
  berichten("neun_spitze_ueber_ruhe_mb", spitze - ruhe);
  EXPECT_GT(zu_viele, 0u);
  // All but the first wait, each counting its PDF and its message; the first, printing, still
  // counts its message. A request is let in only while they with it stay within the bound.
  EXPECT_GE(gezaehlt, (angenommen - 1) * (druck::MAX_PDF + druck::MAX_PDF_BASE64) + druck::MAX_PDF_BASE64);
  EXPECT_LE(gezaehlt, druck::MAX_WARTEND);

  std::filesystem::remove(ordner.pfad() / "halt");
  ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "window.__antworten.filter(a => a).length") == "9"; }, 120)) << log();
  // The accepted ones print; which of the later ones got in is the shell's order of reading them.
  EXPECT_EQ(skript("tab-1", "window.__antworten[0]"), "\"ok\"");
  EXPECT_EQ(skript("tab-1", "window.__antworten.filter(a => a === 'ok').length"), std::to_string(angenommen));
  EXPECT_EQ(skript("tab-1", "window.__antworten.filter(a => a === 'zu_viele').length"), std::to_string(9 - angenommen));
  EXPECT_EQ(gedruckt().size(), druck::MAX_PDF);
  EXPECT_TRUE(druck->druck_sperren()->wartend.empty());
}

TEST_F(BrueckeTest, TitelMitHalbemErsatzpaarWirdAbgelehnt) {
  tab("tab-1", erp->http("/"));
  pdf_im_browser(100);
  // 999 letters and an emoji: the cut at 1000 code units leaves half of the surrogate pair.
  const std::string a = versprechen("window.quorvaDruck.drucken({format: 'a4', pdf: window.__pdf, titel: 'x'.repeat(999) + '\\u{1F600}'})");
  EXPECT_EQ(a, R"("ok {\"grund\":\"abgelehnt\",\"ok\":false}")");
  EXPECT_NE(log().find(" druck unbekannt fehler abgelehnt\n"), std::string::npos) << log();
  EXPECT_FALSE(std::filesystem::exists(ordner.pfad() / "gedruckt.pdf"));
}

TEST_F(BrueckeTest, FremdeUndNichtMehrEingestellteServer) {
  // Another origin (same server, other host name): the access table has no grant for it.
  tab("tab-1", "http://localhost:" + erp->http().substr(erp->http().rfind(':') + 1) + "/");
  pdf_im_browser(100);
  const std::string fremd = versprechen("window.quorvaDruck.drucken({format: 'a4', pdf: window.__pdf})");
  EXPECT_TRUE(fremd.starts_with("\"fehler ")) << fremd;
  EXPECT_NE(fremd.find("quorva_druck_drucken"), std::string::npos) << fremd;

  // The configured server changes: its grant stays, the shell's own check refuses.
  tab("tab-2", erp->http("/"));
  { huelle->zustand_sperren()->server = "https://neu.firma.example"; }
  pdf_im_browser(100, "tab-2");
  EXPECT_EQ(versprechen("window.quorvaDruck.drucken({format: 'a4', pdf: window.__pdf})", "tab-2"), R"("fehler nicht erlaubt")");
  EXPECT_NE(log().find(" gesperrt druck " + erp->http("/") + "\n"), std::string::npos) << log();
  EXPECT_EQ(versprechen("window.quorvaDruck.status()", "tab-2"), R"("fehler nicht erlaubt")");
}

}  // namespace
