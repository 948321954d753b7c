// The print bridge in WebKitGTK with the real bridge, command layer, shell state and print state,
// against the fake ERP server and a stand-in print helper that keeps what it was given.

#include "bruecke_hilfe.hpp"

using namespace quorva;
using probe::berichten;
using probe::BrueckeTest;
using probe::speicher_mb;
using probe::warte_bis;

namespace {

// Makes the built-in Uint8Array encoder disappear before the bridge is installed: the bridge
// writes the Base64 itself.
constexpr const char* OHNE_EINGEBAUTES_BASE64 = "delete Uint8Array.prototype.toBase64;";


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
  // The bridge writes the Base64 itself, without the built-in encoder: the bytes of an odd
  // length arrive byte for byte.
  pdf_im_browser(100'001);
  EXPECT_EQ(skript("tab-1", "typeof Uint8Array.prototype.toBase64"), "\"undefined\"");
  EXPECT_EQ(versprechen("window.quorvaDruck.drucken({format: 'a4', pdf: window.__pdf})"), R"("ok {\"ok\":true}")");
  EXPECT_TRUE(gedruckt() == pdf_erwartet(100'001)) << gedruckt().size() << " bytes arrived";
}

TEST_F(BrueckeTest, PdfJederLaengeUndLageKommtBytegenauAn) {
  // The bridge writes the request's text as bytes, the PDF's Base64 among them: every remainder
  // of three, a view that starts inside its buffer, an ArrayBuffer, and a title beyond ASCII
  // beside it.
  tab("tab-1", erp->http("/"));
  struct Fall {
    std::size_t laenge;
    const char* pdf;  // the page's expression of the PDF in window.__pdf
  };
  const Fall faelle[] = {
      {9, "window.__pdf"},
      {10, "window.__pdf"},
      {11, "window.__pdf"},
      {60'001, "(() => { const b = new Uint8Array(window.__pdf.length + 3); b.set(window.__pdf, 3); return b.subarray(3); })()"},
      {60'002, "window.__pdf.slice().buffer"},
  };
  for (const auto& f : faelle) {
    pdf_im_browser(f.laenge);
    EXPECT_EQ(versprechen(std::string("window.quorvaDruck.drucken({format: 'a4', titel: 'Rechnung – März \\u{1F600}', pdf: ") +
                          f.pdf + "})"),
              R"("ok {\"ok\":true}")")
        << f.laenge;
    EXPECT_TRUE(gedruckt() == pdf_erwartet(f.laenge)) << f.laenge << ": " << gedruckt().size() << " bytes arrived";
    EXPECT_NE(huelle::lesen(ordner.pfad() / "argumente").find("Rechnung – März \xF0\x9F\x98\x80"), std::string::npos)
        << huelle::lesen(ordner.pfad() / "argumente");
  }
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
