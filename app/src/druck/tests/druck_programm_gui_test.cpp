// The real program under Xvfb with the real print helper beside it and the private CUPS
// scheduler: an ERP page of the configured server prints an invoice and a label through
// window.quorvaDruck, each to the printer its settings name, and reads the print status.

#include <cstdio>

#include "programmtest.hpp"

using probe::lesen;
using probe::ProgrammTest;
using probe::warte_bis;

namespace {

// The jobs of the queue, completed ones included, as lpstat lists them (the test's CUPS_SERVER).
std::size_t auftraege(const std::string& drucker) {
  std::size_t n = 0;
  if (FILE* rohr = ::popen(("lpstat -W all -o '" + drucker + "' 2>/dev/null").c_str(), "r")) {
    char puffer[512];
    while (std::fgets(puffer, sizeof puffer, rohr))
      if (std::string_view(puffer).starts_with(drucker + "-")) ++n;
    ::pclose(rohr);
  }
  return n;
}

std::string pdf(double breite, double hoehe) {
  return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
         "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
         "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 " +
         std::to_string(breite) + " " + std::to_string(hoehe) + "]/Contents 4 0 R>>endobj\n"
         "4 0 obj<</Length 22>>stream\n0 g 10 10 40 40 re f\n\nendstream endobj\n"
         "trailer<</Root 1 0 R>>\n%%EOF\n";
}

constexpr const char* DRUCKSEITE = R"(<!doctype html><meta charset="utf-8"><title>ERP Druck</title><script>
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

TEST_F(ProgrammTest, ErpSeiteDrucktRechnungUndEtikettAufIhreDrucker) {
  server->datei_schreiben("index.html", DRUCKSEITE);
  server->datei_schreiben("rechnung.pdf", pdf(595, 842));
  server->datei_schreiben("etikett.pdf", pdf(175.7, 82.2));
  einstellungen(R"({"server": ")" + server->http() +
                R"(", "drucker": {"a4": "A4", "etikett": "Etikett", "dokumente": {"rechnung": "PDF"}}})");
  const std::size_t pdf_vorher = auftraege("PDF"), etikett_vorher = auftraege("Etikett"), a4_vorher = auftraege("A4");
  starten();
  ASSERT_TRUE(warte_bis([&] { return server->anfragen().find("/ergebnis") != std::string::npos; }, 60))
      << lesen(ordner / "protokoll.log");
  const std::string anfragen = server->anfragen();
  EXPECT_NE(anfragen.find("rechnung=true etikett=true status-rechnung=PDF"), std::string::npos) << anfragen;
  // The invoice went to the invoice printer, the label to the label queue, nothing to A4.
  EXPECT_EQ(auftraege("PDF"), pdf_vorher + 1);
  EXPECT_EQ(auftraege("Etikett"), etikett_vorher + 1);
  EXPECT_EQ(auftraege("A4"), a4_vorher);
  const std::string log = lesen(ordner / "protokoll.log");
  EXPECT_NE(log.find(" druck a4 ok\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" druck etikett ok\n"), std::string::npos) << log;
  EXPECT_EQ(beenden(), 0);
}

}  // namespace
