// The real program under Xvfb with the real print helper beside it and the private CUPS
// scheduler: an ERP page of the configured server prints an invoice and a label through
// window.quorvaDruck, each to the printer its settings name, at true size, while its frames get
// no bridge; and in the ERP's PDF preview a user's click on the print button prints the shown
// invoice on the invoice printer.

#include <nlohmann/json.hpp>
#include <chrono>
#include <iostream>
#include <sstream>

#include "blatt.hpp"
#include "helfer_lauf.hpp"
#include "seiten_pdf.hpp"
#include "programmtest.hpp"

using probe::ausfuehren;
using probe::auftraege;
using probe::bildschirm;
using probe::blatt_lesen;
using probe::einseitiges_pdf;
using probe::lesen;
using probe::warte_bis;

namespace {

// Prints an invoice and a label, reads the status, and asks its frames (one of its own origin,
// one of another) whether they got the bridge; each frame posts its answer itself.
constexpr const char* DRUCKSEITE = R"(<!doctype html><meta charset="utf-8"><title>ERP Druck</title>
<iframe src="/rahmen.html"></iframe><iframe id="fremd"></iframe><script>
document.getElementById('fremd').src = location.protocol + '//localhost:' + location.port + '/rahmen.html';
(async () => {
  const holen = async (p) => new Uint8Array(await (await fetch(p)).arrayBuffer());
  let text;
  try {
    const rechnung = await window.quorvaDruck.drucken({format: 'a4', dokument: 'rechnung', titel: 'Rechnung 7', pdf: await holen('/rechnung.pdf')});
    const etikett = await window.quorvaDruck.drucken({format: 'etikett', pdf: await holen('/etikett.pdf')});
    const status = await window.quorvaDruck.status();
    text = 'rechnung=' + rechnung.ok + ' etikett=' + etikett.ok + ' status-rechnung=' + status.dokumente.rechnung.drucker;
  } catch (e) {
    text = 'fehler=' + (e && e.message || e);
  }
  await fetch('/ergebnis', {method: 'POST', body: text});
  document.title = 'Gedruckt';
})();
</script>)";

constexpr const char* RAHMEN = R"(<!doctype html><title>Rahmen</title><script>
fetch('/rahmen', {method: 'POST', body: location.host + ' ' + typeof window.quorvaDruck});
</script>)";

// The ERP's PDF preview of an invoice, as its pages build it: a dialog with a head (name and
// download link) and a body with the PDF in a frame. Once the window-frame script's print button
// is there, the page posts where it stands.
constexpr const char* VORSCHAU = R"(<!doctype html><html><head><meta charset="utf-8"><title>ERP Vorschau</title>
<style>body{margin:0;font:14px sans-serif;background:#f5f6f8}.topbar{height:56px;background:#123456;color:#fff}
.preview-modal{position:fixed;left:40px;right:40px;top:90px;bottom:40px;background:#fff;border:1px solid #ccc}
.preview-head{display:flex;align-items:center;gap:12px;height:56px;padding:0 16px;border-bottom:1px solid #ddd}
.pdf-name{flex:1}.preview-body iframe{width:100%;height:500px;border:0}</style></head>
<body><header class="topbar">ERP</header>
<div class="preview-modal"><div class="preview-head"><span class="pdf-name">Rechnung 7</span>
<a class="btn" href="/api/invoices/7/pdf?download=true">Herunterladen</a></div>
<div class="preview-body"><iframe src="/api/invoices/7/pdf"></iframe></div></div>
<script>
(function melden() {
  const knopf = document.querySelector('quorva-druckknopf.bereit');
  if (!knopf) return setTimeout(melden, 100);
  // Posted once the button has been painted.
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const r = knopf.getBoundingClientRect();
    fetch('/knopf', {method: 'POST', body: JSON.stringify({x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2)})});
  }));
})();
</script></body></html>)";

// Every page of the server, in whichever tab or window it opens: takes its name from /rolle.txt
// as it stands when the page loads, says it is ready, and once /los-<name> exists sends its
// requests (30, or 31 when /anzahl-<name> says so), each without a PDF, and posts the reasons.
constexpr const char* ANFRAGESEITE = R"(<!doctype html><meta charset="utf-8"><title>ERP Anfragen</title><script>
(async () => {
  const holen = async (p) => { const a = await fetch(p, {cache: 'no-store'}); return a.ok ? (await a.text()).trim() : null; };
  const name = await holen('/rolle.txt');
  await fetch('/bereit', {method: 'POST', body: name});
  let anzahl;
  while ((anzahl = await holen('/los-' + name)) === null) await new Promise((r) => setTimeout(r, 100));
  const gruende = [];
  for (let i = 0; i < Number(anzahl); i++) {
    try {
      gruende.push((await window.quorvaDruck.drucken({format: 'a4'})).grund);
    } catch (e) {
      gruende.push('fehler ' + (e && e.message || e));
    }
  }
  await fetch('/gruende', {method: 'POST', body: name + ' ' + gruende.join(',')});
})();
</script>)";

// Prints the list /liste.pdf once it has loaded and posts the answer.
constexpr const char* LISTENSEITE = R"(<!doctype html><meta charset="utf-8"><title>ERP Liste</title><script>
(async () => {
  let text;
  try {
    const pdf = new Uint8Array(await (await fetch('/liste.pdf', {cache: 'no-store'})).arrayBuffer());
    const a = await window.quorvaDruck.drucken({format: 'a4', titel: 'Liste', pdf});
    text = 'ok=' + a.ok + (a.grund ? ' ' + a.grund : '');
  } catch (e) {
    text = 'fehler=' + (e && e.message || e);
  }
  await fetch('/ergebnis', {method: 'POST', body: text});
})();
</script>)";

// Sends `anzahl` lists to A4 at once, then a label and the status; posts each answer as
// "<was> <ok> <ms since the lists were sent>", and "gesendet" once everything is on its way.
std::string listenseite(int anzahl, bool etikett_und_status) {
  return std::string(R"(<!doctype html><meta charset="utf-8"><title>ERP Listen</title><script>
(async () => {
  const holen = async (p) => new Uint8Array(await (await fetch(p)).arrayBuffer());
  const liste = await holen('/liste.pdf');
  const etikett = await holen('/etikett.pdf');
  const t0 = performance.now();
  const melden = (was, ok) => fetch('/antwort', {method: 'POST', body: was + ' ' + ok + ' ' + Math.round(performance.now() - t0)});
  for (let i = 1; i <= )") + std::to_string(anzahl) + R"(; i++)
    window.quorvaDruck.drucken({format: 'a4', titel: 'Liste ' + i, pdf: liste}).then((a) => melden('liste-' + i, a.ok), (e) => melden('liste-' + i, 'fehler'));
  if ()" + (etikett_und_status ? "true" : "false") + R"() {
    window.quorvaDruck.drucken({format: 'etikett', pdf: etikett}).then((a) => melden('etikett', a.ok), (e) => melden('etikett', 'fehler'));
    window.quorvaDruck.status().then((s) => melden('status', !!(s && s.formate && s.formate.a4)), (e) => melden('status', 'fehler'));
  }
  await fetch('/gesendet', {method: 'POST', body: 'ja'});
})();
</script>)";
}

// Sends the twelve invoices /rechnung-<n>.pdf to the invoice printer in one go, titled
// "Rechnung-<n>", and posts the answers in the order they come as "<n> <ok>".
constexpr const char* RECHNUNGSSTAPEL = R"(<!doctype html><meta charset="utf-8"><title>ERP Stapel</title><script>
(async () => {
  const holen = async (p) => new Uint8Array(await (await fetch(p)).arrayBuffer());
  const pdfs = [];
  for (let i = 1; i <= 12; i++) pdfs.push(await holen('/rechnung-' + i + '.pdf'));
  const antworten = pdfs.map((pdf, i) => window.quorvaDruck.drucken({format: 'a4', dokument: 'rechnung', titel: 'Rechnung-' + (i + 1), pdf})
    .then((a) => fetch('/antwort', {method: 'POST', body: (i + 1) + ' ' + a.ok}), () => fetch('/antwort', {method: 'POST', body: (i + 1) + ' fehler'})));
  await Promise.all(antworten);
  document.title = 'Gedruckt';
})();
</script>)";

// A list of the pages, each with 60 lines of "text" (thin bars), as an ERP prints them.
std::string listen_pdf(int seiten) {
  std::string inhalt = "0.85 g 20 20 555 802 re f 0 g";
  for (int z = 0; z < 60; ++z) inhalt += " 40 " + std::to_string(780 - 12 * z) + " " + std::to_string(200 + (z * 37) % 300) + " 6 re";
  return quorva::druck::seiten_pdf(seiten, inhalt + " f");
}

// Each test prints on a scheduler of its own: jobs that another test left behind (one cut off by
// its time-out leaves its queue full) can neither hold up its prints nor count among them.
class DruckProgramm : public probe::ProgrammTest {
 protected:
  void SetUp() override {
    ProgrammTest::SetUp();
    if (HasFatalFailure()) return;
    cups.emplace("druck-programm", std::vector<std::string>{});
    ASSERT_TRUE(cups->bereit()) << "the test's own CUPS scheduler did not start";
    ausgabe = cups->ordner() / "ausgabe";
  }
  std::string log() { return lesen(ordner / "protokoll.log"); }
  // The queue has spooled everything and its output file is there.
  bool gespoolt(const std::string& schlange) {
    return std::filesystem::exists(ausgabe / schlange) && ausfuehren({"lpstat", "-o", schlange}).empty();
  }
  // The bodies of the requests to the path, in their order.
  std::vector<std::string> koerper(const std::string& pfad) {
    std::vector<std::string> liste;
    std::istringstream zeilen(server->anfragen());
    for (std::string zeile; std::getline(zeilen, zeile);) {
      const auto j = nlohmann::json::parse(zeile, nullptr, false);
      if (j.is_object() && j["pfad"] == pfad) liste.push_back(j["koerper"].get<std::string>());
    }
    return liste;
  }
  std::string fenster() { return fenster_von(kind); }

  void TearDown() override {
    for (pid_t pid : weitere) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ProgrammTest::TearDown();
    cups.reset();
  }
  // The first visible window of a process of the program.
  std::string fenster_von(pid_t pid) {
    auto id = ausfuehren({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "."});
    if (const auto ende = id.find('\n'); ende != std::string::npos) id.resize(ende);
    return id;
  }
  // The answers the page posted, as "<was> <ok>" in their order, and the time of one.
  std::vector<std::string> antworten() {
    std::vector<std::string> liste;
    for (const auto& k : koerper("/antwort")) liste.push_back(k.substr(0, k.rfind(' ')));
    return liste;
  }
  std::string zeit_von(const std::string& was) {
    for (const auto& k : koerper("/antwort"))
      if (k.starts_with(was + " ")) return k.substr(k.rfind(' ') + 1) + " ms";
    return "-";
  }
  std::size_t zaehlen(const std::string& text, const std::string& teil) {
    std::size_t n = 0;
    for (auto pos = text.find(teil); pos != std::string::npos; pos = text.find(teil, pos + 1)) ++n;
    return n;
  }
  // Waits for the program's end; its exit code, -1 when it did not end in time.
  int ende_abwarten(pid_t& pid, double sekunden) {
    int status = 0;
    if (!warte_bis([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, sekunden)) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The queue has no job open (incoming, held, pending or printing) any more.
  bool nichts_offen(const std::string& schlange) { return ausfuehren({"lpstat", "-o", schlange}).empty(); }

  std::optional<quorva::druckhelfer::test::EigenerCupsServer> cups;  // CUPS_SERVER names it
  std::filesystem::path ausgabe;
  std::vector<pid_t> weitere;  // further processes of the program, ended with the test
};

TEST_F(DruckProgramm, ErpSeiteDrucktRechnungUndEtikettAufIhreDrucker) {
  server->datei_schreiben("index.html", DRUCKSEITE);
  server->datei_schreiben("rahmen.html", RAHMEN);
  server->datei_schreiben("rechnung.pdf", einseitiges_pdf(595, 842));
  server->datei_schreiben("etikett.pdf", einseitiges_pdf(175.7, 82.2));
  einstellungen(R"({"server": ")" + server->http() +
                R"(", "drucker": {"a4": "A4", "etikett": "Etikett", "dokumente": {"rechnung": "PDF"}}})");
  starten();
  ASSERT_TRUE(warte_bis([&] { return !koerper("/ergebnis").empty(); }, 90)) << log();
  EXPECT_EQ(koerper("/ergebnis"), std::vector<std::string>{"rechnung=true etikett=true status-rechnung=PDF"});
  // The invoice went to the invoice printer, the label to the label queue, nothing to A4.
  EXPECT_EQ(auftraege("PDF"), 1u);
  EXPECT_EQ(auftraege("Etikett"), 1u);
  EXPECT_EQ(auftraege("A4"), 0u);
  const std::string protokoll = log();
  EXPECT_NE(protokoll.find(" druck a4 ok\n"), std::string::npos) << protokoll;
  EXPECT_NE(protokoll.find(" druck etikett ok\n"), std::string::npos) << protokoll;

  // Read back: the invoice on an A4 sheet, the label on its 62 x 29 mm label, each with the
  // document's square 10 pt from its lower left corner and nothing elsewhere.
  ASSERT_TRUE(warte_bis([&] { return gespoolt("PDF") && gespoolt("Etikett"); }, 60));
  const auto rechnung = blatt_lesen(ausgabe / "PDF", basis / "rechnung.pgm");
  ASSERT_TRUE(rechnung);
  EXPECT_NEAR(rechnung->breite, 595, 2);
  EXPECT_NEAR(rechnung->hoehe, 842, 2);
  EXPECT_TRUE(rechnung->dunkel_in(15, 15, 45, 45));
  EXPECT_FALSE(rechnung->dunkel_in(0, 0, 8, 842) || rechnung->dunkel_in(55, 55, 595, 842));
  const auto etikett = blatt_lesen(ausgabe / "Etikett", basis / "etikett.pgm");
  ASSERT_TRUE(etikett);
  EXPECT_NEAR(etikett->breite_mm(), 62.0, 0.5);
  EXPECT_NEAR(etikett->hoehe_mm(), 29.0, 0.5);
  EXPECT_TRUE(etikett->dunkel_in(15, 15, 45, 45));
  EXPECT_FALSE(etikett->dunkel_in(55, 55, 170, 80));

  // Neither the page's own frame nor a frame of another origin has the bridge.
  ASSERT_TRUE(warte_bis([&] { return koerper("/rahmen").size() == 2; }, 30)) << server->anfragen();
  auto rahmen = koerper("/rahmen");
  std::sort(rahmen.begin(), rahmen.end());
  const std::string port = server->http().substr(server->http().rfind(':') + 1);
  EXPECT_EQ(rahmen, (std::vector<std::string>{"127.0.0.1:" + port + " undefined", "localhost:" + port + " undefined"}));
  EXPECT_EQ(beenden(), 0);
}

TEST_F(DruckProgramm, ZwoelfRechnungenZugleichDruckenInDerReihenfolgeDerSeite) {
  server->datei_schreiben("index.html", RECHNUNGSSTAPEL);
  // Invoices of different sizes (one to four pages of lines, or one page with a square), so that
  // neither their reading nor their printer choice takes the same time.
  for (int i = 1; i <= 12; ++i)
    server->datei_schreiben("rechnung-" + std::to_string(i) + ".pdf",
                            i % 3 == 1 ? listen_pdf(1 + i / 3) : einseitiges_pdf(595, 842));
  einstellungen(R"({"server": ")" + server->http() + R"(", "drucker": {"a4": "A4", "dokumente": {"rechnung": "PDF"}}})");
  const auto seitenprotokoll = cups->ordner() / "log" / "page_log";
  starten();
  ASSERT_TRUE(warte_bis([&] { return koerper("/antwort").size() == 12; }, 180)) << server->anfragen() << log();
  for (const auto& a : koerper("/antwort")) EXPECT_TRUE(a.ends_with(" true")) << a;
  EXPECT_EQ(auftraege("PDF"), 12u);
  // The scheduler's page log names each job's title with every page it printed, in the order it
  // printed them; the jobs of this run in their first page's order.
  const auto reihe = [&] {
    std::vector<std::string> titel;
    std::istringstream zeilen(lesen(seitenprotokoll));
    for (std::string zeile; std::getline(zeilen, zeile);) {
      if (!zeile.starts_with("PDF ")) continue;
      const auto anfang = zeile.find(" Rechnung-");
      if (anfang == std::string::npos) continue;
      const auto name = zeile.substr(anfang + 1, zeile.find(' ', anfang + 1) - anfang - 1);
      if (std::find(titel.begin(), titel.end(), name) == titel.end()) titel.push_back(name);
    }
    return titel;
  };
  // The PDF queue's filters turn each page into PDF: about 2 s a page on a quiet machine, and
  // several times that on two loaded cores.
  ASSERT_TRUE(warte_bis([&] { return reihe().size() == 12 && nichts_offen("PDF"); }, 360)) << lesen(seitenprotokoll);
  std::vector<std::string> erwartet;
  for (int i = 1; i <= 12; ++i) erwartet.push_back("Rechnung-" + std::to_string(i));
  EXPECT_EQ(reihe(), erwartet) << lesen(seitenprotokoll);
  EXPECT_EQ(zaehlen(log(), " druck a4 ok\n"), 12u) << log();
  EXPECT_EQ(beenden(), 0);
}

TEST_F(DruckProgramm, DruckknopfDerVorschauDrucktAufDenRechnungsdrucker) {
  server->datei_schreiben("index.html", VORSCHAU);
  server->datei_schreiben("api/invoices/7/pdf", einseitiges_pdf(595, 842));
  server->datei_schreiben("api/invoices/7/pdf.typ", "application/pdf");
  einstellungen(R"({"server": ")" + server->http() + R"(", "drucker": {"a4": "A4", "dokumente": {"rechnung": "PDF"}}})");
  starten();
  ASSERT_TRUE(warte_bis([&] { return !koerper("/knopf").empty(); }, 90)) << log();
  const auto knopf = nlohmann::json::parse(koerper("/knopf").front());
  std::string id;
  ASSERT_TRUE(warte_bis([&] { return !(id = fenster()).empty(); }, 20));
  probe::pumpen(1.0);
  bildschirm("druckknopf-programm.png");
  EXPECT_EQ(log().find(" druck "), std::string::npos) << "nothing prints before the click";

  const auto g = geometrie(id);
  const std::string x = std::to_string(g.x + knopf["x"].get<int>()), y = std::to_string(g.y + knopf["y"].get<int>());
  probe::xdotool({{"mousemove", x, y}, {"click", "1"}});
  ASSERT_TRUE(warte_bis([&] { return log().find(" druck a4 ") != std::string::npos; }, 90)) << log();
  EXPECT_NE(log().find(" druck a4 ok\n"), std::string::npos) << log();
  // The answer reaches the page right after its log line; the button says so for 2.5 s.
  probe::pumpen(0.8);
  bildschirm("druckknopf-programm-gedruckt.png");
  EXPECT_EQ(auftraege("PDF"), 1u);
  EXPECT_EQ(auftraege("A4"), 0u);
  ASSERT_TRUE(warte_bis([&] { return gespoolt("PDF"); }, 60));
  const auto blatt = blatt_lesen(ausgabe / "PDF", basis / "vorschau.pgm");
  ASSERT_TRUE(blatt);
  EXPECT_NEAR(blatt->breite, 595, 2);
  EXPECT_NEAR(blatt->hoehe, 842, 2);
  EXPECT_TRUE(blatt->dunkel_in(15, 15, 45, 45));
  EXPECT_EQ(beenden(), 0);
}

TEST_F(DruckProgramm, NachEinemAbsturzBeimDruckenBleibtKeineAuftragsdatei) {
  server->datei_schreiben("index.html", LISTENSEITE);
  server->datei_schreiben("liste.pdf", quorva::druck::seiten_pdf(60, "0 g 10 10 40 40 re f"));
  einstellungen(R"({"server": ")" + server->http() + R"(", "drucker": {"a4": "A4"}})");
  const auto druckordner = ordner / "druck";
  const auto dateien = [&] {
    std::vector<std::filesystem::path> liste;
    std::error_code fehler;
    for (std::filesystem::directory_iterator it(druckordner, fehler), ende; !fehler && it != ende; it.increment(fehler))
      liste.push_back(it->path());
    return liste;
  };
  // The first run is killed (SIGKILL) while the helper prints its job: the job file stays.
  starten();
  std::vector<std::filesystem::path> liegen;
  ASSERT_TRUE(warte_bis([&] { return !(liegen = dateien()).empty(); }, 90)) << log();
  ::kill(kind, SIGKILL);
  ::waitpid(kind, nullptr, 0);
  kind = -1;
  ASSERT_EQ(liegen.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(liegen.front()));
  EXPECT_TRUE(koerper("/ergebnis").empty());

  // The next start removes it, and its own first job prints.
  starten();
  ASSERT_TRUE(warte_bis([&] { return !koerper("/ergebnis").empty(); }, 120)) << log();
  EXPECT_EQ(koerper("/ergebnis"), std::vector<std::string>{"ok=true"});
  EXPECT_FALSE(std::filesystem::exists(liegen.front()));
  EXPECT_TRUE(dateien().empty());
  EXPECT_NE(log().find(" druck a4 ok\n"), std::string::npos) << log();
  EXPECT_EQ(beenden(), 0);
}

TEST_F(DruckProgramm, SechzigAnfragenJeFensterGeteiltVonSeinenTabs) {
  server->datei_schreiben("index.html", ANFRAGESEITE);
  server->datei_schreiben("rolle.txt", "a");
  einstellungen(R"({"server": ")" + server->http() + R"(", "drucker": {"a4": "A4"}})");
  starten();
  ASSERT_TRUE(warte_bis([&] { return koerper("/bereit").size() == 1; }, 90)) << log();
  std::string id;
  ASSERT_TRUE(warte_bis([&] { return !(id = fenster()).empty(); }, 20));
  // A second tab of main (Ctrl+T), then a second window (Ctrl+N), each showing the server's page.
  const auto taste = [&](const std::string& rolle, const std::string& kuerzel, std::size_t bereit) {
    server->datei_schreiben("rolle.txt", rolle);
    for (int i = 0; i < 5 && koerper("/bereit").size() < bereit; ++i) {
      probe::xdotool({{"windowfocus", "--sync", id}, {"key", "--clearmodifiers", kuerzel}});
      warte_bis([&] { return koerper("/bereit").size() >= bereit; }, 30);
    }
    return koerper("/bereit").size() == bereit;
  };
  ASSERT_TRUE(taste("b", "ctrl+t", 2)) << server->anfragen() << log();
  ASSERT_TRUE(taste("c", "ctrl+n", 3)) << server->anfragen() << log();
  EXPECT_EQ(koerper("/bereit"), (std::vector<std::string>{"a", "b", "c"}));

  // Tab a sends 30, then tab b 31: the window's 61st request within 60 s is refused. The other
  // window's request is counted on its own.
  const auto senden = [&](const std::string& name, int anzahl) {
    server->datei_schreiben("los-" + name, std::to_string(anzahl));
    const auto vorher = koerper("/gruende").size();
    EXPECT_TRUE(warte_bis([&] { return koerper("/gruende").size() > vorher; }, 90)) << name << "\n" << log();
    const auto g = koerper("/gruende");
    return g.empty() ? std::string() : g.back();
  };
  std::string dreissig;
  for (int i = 0; i < 30; ++i) dreissig += std::string(i ? "," : "") + "kein_pdf";
  EXPECT_EQ(senden("a", 30), "a " + dreissig);
  EXPECT_EQ(senden("b", 31), "b " + dreissig + ",zu_viele");
  EXPECT_EQ(senden("c", 1), "c kein_pdf");
  const std::string protokoll = log();
  std::size_t abgelehnt = 0, zu_viele = 0;
  for (auto pos = protokoll.find(" druck a4 fehler kein_pdf\n"); pos != std::string::npos;
       pos = protokoll.find(" druck a4 fehler kein_pdf\n", pos + 1))
    ++abgelehnt;
  for (auto pos = protokoll.find(" druck a4 fehler zu_viele\n"); pos != std::string::npos;
       pos = protokoll.find(" druck a4 fehler zu_viele\n", pos + 1))
    ++zu_viele;
  EXPECT_EQ(abgelehnt, 61u) << protokoll;
  EXPECT_EQ(zu_viele, 1u) << protokoll;
  EXPECT_EQ(beenden(), 0);
}

TEST_F(DruckProgramm, AchtListenHaltenEtikettUndStatusNichtAufUndDasSitzungsendeWartetNicht) {
  server->datei_schreiben("index.html", listenseite(8, true));
  server->datei_schreiben("liste.pdf", listen_pdf(100));
  server->datei_schreiben("etikett.pdf", einseitiges_pdf(175.7, 82.2));
  einstellungen(R"({"server": ")" + server->http() + R"(", "drucker": {"a4": "A4", "etikett": "Etikett"}})");
  starten();
  // Label and status come while the lists still print, one after another.
  ASSERT_TRUE(warte_bis([&] {
    const auto a = antworten();
    return std::count(a.begin(), a.end(), "etikett true") == 1 && std::count(a.begin(), a.end(), "status true") == 1;
  }, 120)) << server->anfragen() << log();
  const auto bis_dahin = antworten();
  const auto listen_fertig = std::count_if(bis_dahin.begin(), bis_dahin.end(), [](const std::string& a) { return a.starts_with("liste-"); });
  // A list takes its helper far longer than the label: one that waited for a list came after it.
  EXPECT_EQ(listen_fertig, 0) << "label and status waited for the lists";
  std::cout << "[ Zeiten   ] Etikett " << zeit_von("etikett") << ", Status " << zeit_von("status")
            << ", erste Liste " << zeit_von("liste-1") << ", Listen fertig bis dahin " << listen_fertig << "\n";
  ASSERT_TRUE(warte_bis([&] { return koerper("/antwort").size() >= 4; }, 120)) << log();
  const auto mehr = antworten();
  std::vector<std::string> listen;
  for (const auto& a : mehr)
    if (a.starts_with("liste-")) listen.push_back(a);
  // One after another, each printed.
  for (const auto& l : listen) EXPECT_TRUE(l.ends_with(" true")) << l;
  EXPECT_EQ(auftraege("Etikett"), 1u);
  bildschirm("listen-programm.png");

  // The session ends while lists wait: the process ends at once, the list in the helper cancels
  // its spool job, the waiting ones never start.
  ASSERT_LT(listen.size(), 8u) << "the lists printed faster than the test could end the session";
  const auto vorher = std::chrono::steady_clock::now();
  ::kill(kind, SIGTERM);
  EXPECT_EQ(ende_abwarten(kind, 20), 0);
  std::cout << "[ Zeiten   ] SIGTERM bis zum Ende "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - vorher).count()
            << " ms\n";
  EXPECT_TRUE(warte_bis([&] { return nichts_offen("A4"); }, 60)) << ausfuehren({"lpstat", "-l", "-o", "A4"});
  probe::pumpen(2.0);
  // Every job that reached the helper left one log line with its result, every one the end
  // dropped one that names it; none started after the end.
  const std::string protokoll = log();
  const std::size_t gelaufen = zaehlen(protokoll, " druck a4 ok\n") + zaehlen(protokoll, " druck a4 fehler ");
  EXPECT_EQ(auftraege("A4"), gelaufen) << protokoll;
  EXPECT_LT(gelaufen, 8u) << protokoll;
  EXPECT_EQ(zaehlen(protokoll, " druck a4 verworfen beenden drucker=\"A4\" titel=\"Liste "), 8u - gelaufen) << protokoll;
  for (int i = 1; i <= 8; ++i)
    EXPECT_EQ(zaehlen(protokoll, " titel=\"Liste " + std::to_string(i) + "\"\n"),
              i <= static_cast<int>(gelaufen) ? 0u : 1u)
        << i << "\n" << protokoll;
  EXPECT_GE(zaehlen(protokoll, " druck a4 ok\n"), listen.size()) << protokoll;
  EXPECT_TRUE(std::filesystem::is_empty(ordner / "druck")) << "no job file is left";
}

TEST_F(DruckProgramm, DasLetzteFensterZuSchliessenWartetNichtAufDieListenUndEinZweiterStartOeffnet) {
  server->datei_schreiben("index.html", listenseite(3, false));
  server->datei_schreiben("liste.pdf", listen_pdf(100));
  server->datei_schreiben("etikett.pdf", einseitiges_pdf(175.7, 82.2));
  einstellungen(R"({"server": ")" + server->http() + R"(", "drucker": {"a4": "A4"}})");
  starten();
  ASSERT_TRUE(warte_bis([&] { return !koerper("/gesendet").empty() && !nichts_offen("A4"); }, 90)) << log();
  std::string id;
  ASSERT_TRUE(warte_bis([&] { return !(id = fenster()).empty(); }, 20));
  // The user closes the last window while the first list prints.
  server->datei_schreiben("index.html", std::string(probe::SEITE));
  probe::schliessen_anfragen(id);
  ASSERT_TRUE(warte_bis([&] { return fenster_von(kind).empty(); }, 20)) << log();
  const auto vorher = std::chrono::steady_clock::now();
  // A second start meanwhile waits for the ending process and then opens the shell.
  pid_t zweiter = starten_prozess();
  ASSERT_GT(zweiter, 0);
  weitere.push_back(zweiter);
  EXPECT_EQ(ende_abwarten(kind, 20), 0);
  std::cout << "[ Zeiten   ] Schliessen bis zum Ende "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - vorher).count()
            << " ms\n";
  std::string neu;
  EXPECT_TRUE(warte_bis([&] { return !(neu = fenster_von(zweiter)).empty(); }, 60)) << log();
  EXPECT_TRUE(warte_bis([&] { return !fenster_namens("ERP Übersicht").empty(); }, 40)) << log();
  probe::pumpen(0.5);
  bildschirm("zweiter-start-beim-beenden.png");
  EXPECT_EQ(::waitpid(zweiter, nullptr, WNOHANG), 0) << "the second start ended (an error box would end it)";
  // Nothing of the closed run started after the quit and nothing of it stays open in CUPS.
  EXPECT_TRUE(warte_bis([&] { return nichts_offen("A4"); }, 60)) << ausfuehren({"lpstat", "-l", "-o", "A4"});
  // The list in the helper logged its result; the two the quit dropped are logged as such.
  const std::string protokoll = log();
  EXPECT_EQ(zaehlen(protokoll, " druck a4 ok\n") + zaehlen(protokoll, " druck a4 fehler "), 1u) << protokoll;
  EXPECT_EQ(zaehlen(protokoll, " druck a4 verworfen beenden drucker=\"A4\" titel=\"Liste 2\"\n"), 1u) << protokoll;
  EXPECT_EQ(zaehlen(protokoll, " druck a4 verworfen beenden drucker=\"A4\" titel=\"Liste 3\"\n"), 1u) << protokoll;
  EXPECT_EQ(zaehlen(protokoll, " verworfen "), 2u) << protokoll;
  EXPECT_EQ(auftraege("A4"), 1u);
  ::kill(zweiter, SIGTERM);
  const pid_t gemerkt = zweiter;
  EXPECT_EQ(ende_abwarten(zweiter, 20), 0);
  if (zweiter < 0) weitere.erase(std::remove(weitere.begin(), weitere.end(), gemerkt), weitere.end());
}

}  // namespace
