// How long large print requests take to be answered through the print bridge in WebKitGTK: the
// real bridge, command layer and print state, a stand-in helper that takes the PDF (copies it)
// and answers, under Xvfb. The page times each request from its call to its answer; printed as a
// table, judged by nothing. bench/bruecke/lauf runs it.
//   Einer: one 50 MiB request, three times one after another.
//   Neun:  nine 50 MiB requests sent at once, as a page that prints a batch sends them; those
//          beyond the bound of a window's waiting jobs are refused as too many.
//   NurDieBruecke: a call of that size that the access table refuses, beside a small one: its
//          arguments as a value, and as their JSON text's bytes (as the print bridge sends them).

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "bruecke_hilfe.hpp"

using namespace quorva;
using probe::BrueckeTest;
using probe::warte_bis;

namespace {

// Makes a 50 MiB PDF-looking array in the page and defines __senden(n): n requests of it, each
// sent as the one before is on its way, their call-to-answer times and reasons kept in
// window.__zeiten.
constexpr const char* SEITE = R"JS(
const a = new Uint8Array(52428800); for (let i = 0; i < 256; i++) a[i] = i;
for (let n = 256; n < a.length; n *= 2) a.copyWithin(n, 0, n);
const k = '%PDF-1.4\n'; for (let i = 0; i < k.length; i++) a[i] = k.charCodeAt(i);
window.__senden = async (n, nacheinander) => {
  window.__zeiten = []; window.__fertig = 0;
  const t0 = performance.now();
  for (let i = 0; i < n; i++) {
    const t = performance.now();
    const antwort = window.quorvaDruck.drucken({format: 'a4', pdf: a, titel: 'Stapel ' + (i + 1)})
      .then(v => v.grund || 'ok', e => 'fehler ' + e.message)
      .then(g => { window.__zeiten[i] = {grund: g, ab_aufruf: performance.now() - t, ab_erstem: performance.now() - t0}; window.__fertig++; });
    if (nacheinander) await antwort; else await new Promise(r => setTimeout(r, 0));
  }
};
0)JS";

// The shell's part of each print request: from the bridge handing its call over (the message
// received and its parameters read) to its answer being handed back, in the order they came.
struct Schalenzeiten {
  std::mutex sperre;
  std::vector<double> ms;
};

class BrueckeBench : public BrueckeTest {
 protected:
  void SetUp() override {
    BrueckeTest::SetUp();
    if (HasFatalFailure()) return;
    p->befehle_setzen([z = zeiten, s = schicht](plattform::Aufruf a) {
      if (a.befehl == "quorva_druck_drucken") {
        a.antworten = [z, an = std::chrono::steady_clock::now(), weiter = a.antworten](bool ok, std::string json) {
          {
            std::lock_guard lock(z->sperre);
            z->ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - an).count());
          }
          weiter(ok, std::move(json));
        };
      }
      return s->befehl_verteilen(std::move(a));
    });
  }
  void messen(const char* name, int anzahl, bool nacheinander) {
    {
      std::lock_guard lock(zeiten->sperre);
      zeiten->ms.clear();
    }
    const auto anfang = std::chrono::steady_clock::now();
    skript("tab-1", "window.__senden(" + std::to_string(anzahl) + ", " + (nacheinander ? "true" : "false") + "); 0");
    ASSERT_TRUE(warte_bis([&] { return skript("tab-1", "window.__fertig") == std::to_string(anzahl); }, 600)) << log();
    const double gesamt =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - anfang).count();
    std::printf("%s: %d Anfragen zu 50 MiB, alle beantwortet nach %.0f ms\n", name, anzahl, gesamt);
    std::printf("  %-4s %-12s %14s %16s   %s\n", "Nr.", "Antwort", "ab Aufruf ms", "ab erstem ms",
                "in der Shell ms (in der Reihe der Antworten)");
    std::lock_guard lock(zeiten->sperre);
    for (int i = 0; i < anzahl; ++i) {
      const std::string z = "window.__zeiten[" + std::to_string(i) + "]";
      std::printf("  %-4d %-12s %14.0f %16.0f   %.0f\n", i + 1, skript("tab-1", z + ".grund").c_str(),
                  std::stod(skript("tab-1", z + ".ab_aufruf")), std::stod(skript("tab-1", z + ".ab_erstem")),
                  i < static_cast<int>(zeiten->ms.size()) ? zeiten->ms[static_cast<std::size_t>(i)] : -1.0);
    }
    std::fflush(stdout);
  }
  std::shared_ptr<Schalenzeiten> zeiten = std::make_shared<Schalenzeiten>();
};

TEST_F(BrueckeBench, Einer) {
  tab("tab-1", erp->http("/"));
  skript("tab-1", SEITE);
  // What the page's part costs before the call leaves it: the PDF's Base64 and the arguments' JSON.
  const std::string seite = skript(
      "tab-1", "(() => { const t0 = performance.now(); const b = a.toBase64(); const t1 = performance.now();"
               " const j = JSON.stringify({auftrag: {format: 'a4', pdf: b}}); const t2 = performance.now();"
               " return 'toBase64 ' + Math.round(t1 - t0) + ' ms, JSON ' + Math.round(t2 - t1) + ' ms (' + j.length + ' Zeichen)'; })()");
  std::printf("In der Seite: %s\n", seite.c_str());
  messen("Einer", 3, true);
}

TEST_F(BrueckeBench, Neun) {
  tab("tab-1", erp->http("/"));
  skript("tab-1", SEITE);
  messen("Neun", 9, false);
}


TEST_F(BrueckeBench, NurDieBruecke) {
  // A call of the print request's size that the shell's access table refuses at once: its time
  // is the bridge's alone (the page's JSON and its UTF-8, or the bytes handed over, the web
  // process's message, its transfer, the shell's reading of its parameters), beside a call of a
  // few bytes.
  tab("tab-1", erp->http("/"));
  skript("tab-1", SEITE);
  const std::string messen = R"JS((async () => {
    const gross = a.toBase64();
    const bytes = new TextEncoder().encode(JSON.stringify({auftrag: {pdf: gross}}));
    const zeit = async (argumente) => { const t = performance.now(); try { await window.quorvaAufruf('quorva_gibt_es_nicht', argumente); } catch (e) {} return performance.now() - t; };
    const klein = [], gr = [], by = [];
    for (let i = 0; i < 3; i++) { klein.push(await zeit({auftrag: {pdf: 'A'}})); gr.push(await zeit({auftrag: {pdf: gross}})); by.push(await zeit(bytes)); }
    const ms = (z) => z.map(Math.round).join('/') + ' ms';
    window.__bruecke = 'klein ' + ms(klein) + ', 70 MB als Wert ' + ms(gr) + ', als Bytes ' + ms(by);
  })(); 0)JS";
  skript("tab-1", "window.__bruecke = null; " + messen);
  std::string text;
  ASSERT_TRUE(warte_bis([&] { return (text = skript("tab-1", "window.__bruecke")) != "null"; }, 120));
  std::printf("Nur die Bruecke (abgewiesener Aufruf): %s\n", text.c_str());
}

}  // namespace
