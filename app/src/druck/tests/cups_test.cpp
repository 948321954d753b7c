#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "druck/aufgaben.hpp"
#include "druck/druckjob.hpp"
#include "druck/helfer.hpp"
#include "druck/helferantwort.hpp"
#include "druck/helferargumente.hpp"
#include "seiten_pdf.hpp"
#include "testhilfe.hpp"

namespace quorva::druck {
namespace {

using huelle::Testordner;

// The real print helper against the private CUPS scheduler (queues A4, PDF, Etikett, Versand,
// Büro, and two names the helper leaves out).
class Cups : public ::testing::Test {
 protected:
  explicit Cups(std::filesystem::path helfer = QUORVA_DRUCK_HELFER) : druck(ordner.pfad() / "druck", std::move(helfer)) {
    std::filesystem::create_directory(druck.druckordner);
    h = huelle::test_huelle(ordner.pfad());
  }
  Testordner ordner;
  huelle::Druck druck;
  std::unique_ptr<huelle::Huelle> h;
};

TEST_F(Cups, DruckerlisteDesEchtenHelfers) {
  const auto liste = druckerliste_holen(druck, true);
  ASSERT_TRUE(liste);
  std::vector<std::string> namen = druck::druckernamen(*liste);
  std::sort(namen.begin(), namen.end());
  EXPECT_EQ(namen, (std::vector<std::string>{"A4", "Büro", "Etikett", "PDF", "Versand"}));
  for (const auto& e : *liste) EXPECT_EQ(e.standard, e.name == "A4") << e.name;

  const json::Wert a = druckerliste_aufgabe(druck, *h);
  EXPECT_EQ(a["drucker"].size(), 5u);
  auto j = [](std::string_view t) { return json::json_streng_lesen(t).wert(); };
  EXPECT_TRUE(druckeinstellungen_pruefen(druck, *h, j(R"({"a4":"A4","etikett":"Etikett"})")).ok());
  const auto fehlt = druckeinstellungen_pruefen(druck, *h, j(R"({"a4":"Lager"})"));
  ASSERT_FALSE(fehlt.ok());
  EXPECT_EQ(druck::kein_drucker_antwort(fehlt.fehler()).dump(),
            R"({"feld":"a4","ok":false,"reason":"kein_drucker"})");
}

TEST_F(Cups, EchterDruckMitTitelAusZweiStrichen) {
  const auto pdf = druck.druckordner / "auftrag-0.pdf";
  {
    std::ofstream datei(pdf, std::ios::binary);
    datei << "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
             "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
             "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>endobj\n"
             "trailer<</Root 1 0 R>>\n%%EOF\n";
  }
  const json::Wert antwort =
      druckhelfer_ausfuehren(druck, druck::druckhelfer_argumente("PDF", pdf.string(), 2, "--kopien 9"));
  // The title that looks like an option is the job's title: the job prints.
  EXPECT_EQ(druck::druckhelfer_ergebnis(antwort).dump(), R"({"ok":true})") << antwort.dump();
  EXPECT_EQ(druck::druck_protokolltext("a4", druck::druckhelfer_ergebnis(antwort)), "a4 ok");

  const json::Wert fehlt = druckhelfer_ausfuehren(
      druck, druck::druckhelfer_argumente("Gibt-es-nicht", pdf.string(), 1, ""));
  EXPECT_EQ(druck::druckhelfer_ergebnis(fehlt).dump(), R"({"grund":"kein_drucker","ok":false})");
}


// The jobs of the queue that are not completed, as lpstat lists them (the test's CUPS_SERVER).
std::string offene_auftraege(const std::string& drucker) {
  std::string text;
  if (FILE* rohr = ::popen(("lpstat -o '" + drucker + "' 2>/dev/null").c_str(), "r")) {
    char puffer[512];
    while (std::fgets(puffer, sizeof puffer, rohr)) text += puffer;
    ::pclose(rohr);
  }
  return text;
}

// The queue's jobs, finished ones included, as job id and state (completed, canceled, ...), asked
// with an IPP Get-Jobs request through ipptool; its test file is written to `ordner`.
std::vector<std::pair<long, std::string>> auftragszustaende(const std::string& drucker,
                                                            const std::filesystem::path& ordner) {
  const auto datei = ordner / "auftraege.test";
  std::ofstream(datei) << "{ OPERATION Get-Jobs GROUP operation-attributes-tag\n"
                          "  ATTR charset attributes-charset utf-8 ATTR naturalLanguage attributes-natural-language en\n"
                          "  ATTR uri printer-uri $uri ATTR keyword which-jobs all\n"
                          "  ATTR keyword requested-attributes job-id,job-state DISPLAY job-id DISPLAY job-state }\n";
  // The scheduler's socket as the host of the address, its slashes escaped.
  const char* server = std::getenv("CUPS_SERVER");
  std::string sockel;
  for (char c : std::string(server ? server : "")) sockel += c == '/' ? std::string("%2F") : std::string(1, c);
  std::string text;
  const std::string befehl = "ipptool -c 'ipp://" + sockel + "/printers/" + drucker + "' '" + datei.string() + "' 2>&1";
  if (FILE* rohr = ::popen(befehl.c_str(), "r")) {
    char puffer[512];
    while (std::fgets(puffer, sizeof puffer, rohr)) text += puffer;
    ::pclose(rohr);
  }
  // Lines "<id>,<state>" after the header.
  std::vector<std::pair<long, std::string>> liste;
  std::istringstream zeilen(text);
  for (std::string zeile; std::getline(zeilen, zeile);) {
    const auto komma = zeile.find(',');
    if (komma == std::string::npos || komma == 0 || zeile.find_first_not_of("0123456789") != komma) continue;
    liste.emplace_back(std::stol(zeile.substr(0, komma)), zeile.substr(komma + 1));
  }
  return liste;
}

// Whether the queue has no open job within the time.
bool warteschlange_leer(const std::string& drucker, std::chrono::seconds frist) {
  const auto bis = std::chrono::steady_clock::now() + frist;
  while (!offene_auftraege(drucker).empty()) {
    if (std::chrono::steady_clock::now() > bis) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// The queue's jobs as "<id> <state>" lines, and whether there is exactly one, cancelled.
std::pair<std::string, bool> ein_abgebrochener_auftrag(const std::string& drucker,
                                                       const std::filesystem::path& ordner) {
  const auto liste = auftragszustaende(drucker, ordner);
  std::string text;
  for (const auto& [id, zustand] : liste) text += std::to_string(id) + " " + zustand + "\n";
  return {text, liste.size() == 1 && liste.front().second == "canceled"};
}

// A private scheduler of the test's own (tools/cups-privat, with its queues), for tests whose
// queues no other test may use: another test's jobs would hold them up or count among theirs.
// The test's CUPS_SERVER names it while it runs.
class EigenerCups : public Cups {
 protected:
  using Cups::Cups;
  void SetUp() override {
    const char* bisher = std::getenv("CUPS_SERVER");
    if (bisher) voriger = bisher;
    ASSERT_EQ(std::system((std::string(QUORVA_CUPS_PRIVAT) + " start " + scheduler.pfad().string() +
                           " >/dev/null").c_str()),
              0);
    gestartet = true;
    ::setenv("CUPS_SERVER", (scheduler.pfad() / "cups.sock").c_str(), 1);
  }
  void TearDown() override {
    if (!gestartet) return;
    EXPECT_EQ(std::system((std::string(QUORVA_CUPS_PRIVAT) + " stop " + scheduler.pfad().string()).c_str()), 0);
    if (voriger) ::setenv("CUPS_SERVER", voriger->c_str(), 1);
  }
  Testordner scheduler;
  std::optional<std::string> voriger;
  bool gestartet = false;
};

// A job to the PDF queue of a scheduler of its own is cut off while its pages are being sent;
// afterwards nothing of it may be left open. The helper is the built one beside a PDFium whose
// every page takes a second longer (QUORVA_DRUCK_LANGSAM), so that its 100 pages outlast the
// test's limits however fast the machine is.
class LangerAuftrag : public EigenerCups {
 protected:
  LangerAuftrag() : EigenerCups(QUORVA_DRUCK_LANGSAM) {
    einstellungen::Einstellungen e;
    e.drucker.a4 = "PDF";
    h = huelle::test_huelle(ordner.pfad(), e);
    job.pdf = seiten_pdf(100, "0.5 g 20 20 555 802 re f");
    job.format = "a4";
  }
  // The helper had opened its job and cancelled it: none is left held or incoming, and the
  // queue's one job is in the state cancelled.
  void nichts_geblieben(const json::Wert& antwort) {
    EXPECT_EQ(antwort.dump(), R"({"grund":"druck","ok":false})");
    EXPECT_NE(huelle::lesen(ordner.pfad() / "protokoll.log").find(" druck a4 fehler druck\n"), std::string::npos);
    EXPECT_TRUE(warteschlange_leer("PDF", std::chrono::seconds(120))) << offene_auftraege("PDF");
    const auto [auftraege, abgebrochen] = ein_abgebrochener_auftrag("PDF", ordner.pfad());
    EXPECT_TRUE(abgebrochen) << auftraege;
    EXPECT_TRUE(std::filesystem::is_empty(druck.druckordner));
  }
  Druckjob job;
};

TEST_F(LangerAuftrag, VomZeitlimitAbgebrochenBleibtErNichtInDerWarteschlange) {
  // The helper's own limit cuts the job off (one that opens its job within that time: about a
  // second here, several on a loaded machine).
  ::setenv("QUORVA_DRUCK_ZEITLIMIT_MS", "15000", 1);
  const json::Wert antwort = druckauftrag_aufgabe(druck, *h, std::move(job));
  ::unsetenv("QUORVA_DRUCK_ZEITLIMIT_MS");
  nichts_geblieben(antwort);
}

TEST_F(LangerAuftrag, BeimEndeDerHuelleAbgebrochenBleibtErNichtInDerWarteschlange) {
  // The shell ends while the helper sends the job: asked to cancel, the helper withdraws its
  // spool job and answers. Checked with CUPS 2.4 here: a helper that SIGTERM simply ended (as
  // before it read the signal) left its job in the queue as an incoming job ("job-incoming",
  // queued, 0 bytes) until the scheduler's own time-out; only the helper's cancel removes it.
  json::Wert antwort;
  std::thread auftrag([&] { antwort = druckauftrag_aufgabe(druck, *h, std::move(job)); });
  // Once the scheduler has the job open, the shell ends.
  const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (offene_auftraege("PDF").empty() && std::chrono::steady_clock::now() < bis)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(offene_auftraege("PDF").empty()) << "the job never reached the scheduler";
  druck.abbrechen.store(true);
  auftrag.join();
  nichts_geblieben(antwort);
  // And once the shell ends, no run of the helper starts at all.
  druck.endet.store(true);
  EXPECT_EQ(druckhelfer_ausfuehren(druck, {"drucker"}).dump(), R"({"grund":"druck","ok":false})");
}

using Probedruck = EigenerCups;

TEST_F(Probedruck, KommtInSeineWarteschlange) {
  EXPECT_EQ(probedruck_aufgabe(druck, *h, "etikett", "Etikett").dump(), R"({"ok":true})");
  EXPECT_NE(huelle::lesen(ordner.pfad() / "protokoll.log").find(" probedruck etikett ok\n"), std::string::npos);
  // The queue took the job and prints it to its end.
  EXPECT_TRUE(warteschlange_leer("Etikett", std::chrono::seconds(120))) << offene_auftraege("Etikett");
  std::string fertig;
  if (FILE* rohr = ::popen("lpstat -W completed -o Etikett 2>/dev/null", "r")) {
    char puffer[512];
    while (std::fgets(puffer, sizeof puffer, rohr)) fertig += puffer;
    ::pclose(rohr);
  }
  EXPECT_NE(fertig.find("Etikett-"), std::string::npos) << fertig;
}

}  // namespace
}  // namespace quorva::druck
