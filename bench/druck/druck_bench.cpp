// Prints ERP documents through the helper and through lp to the private CUPS server and
// renders the same pages with PDFium alone; prints times, peak memory, the page rate and their
// ratios.
// Each measurement is taken several times and the median shown: the machine may be shared.
// Beside each wall time stands the CPU time (user + system) of the same work: on a loaded
// machine the wall times stretch with the load, the CPU times much less.
// The helper's memory is its processes' together: the run frame, the job and its page workers,
// each process's peak taken from /proc while it runs.
//   druck_bench <CUPS socket> <work folder> [runs, default 3] [folder of PDF files]
// Without a folder it prints the ERP documents it makes to the queues A4 and Versand (300 dpi)
// and A4-600 (600 dpi); with one, every PDF file in it to A4.

#include <cups/cups.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "auftrag/pdf_drucken.hpp"
#include "main/frist.hpp"
#include "pdf/pdf_schreiber.hpp"
#include "pdfium/pdfium.hpp"
#include "rendern.hpp"

extern char** environ;

namespace {

using namespace quorva::druckhelfer;
namespace fs = std::filesystem;
using Uhr = std::chrono::steady_clock;

constexpr double MM = 72.0 / 25.4;

std::string t(double x, double y, double groesse, const std::string& text) {
  std::string c;
  c += "BT /F1 " + pdf_zahl(groesse) + " Tf " + pdf_zahl(x) + " " + pdf_zahl(y) + " Td " +
       pdf_textstring(winansi(text)) + " Tj ET\n";
  return c;
}

PdfBild logo() {
  PdfBild b{240, 90, {}};
  for (int y = 0; y < b.hoehe; ++y) {
    for (int x = 0; x < b.breite; ++x) {
      const bool ring = std::hypot(x - 45, y - 45) < 38 && std::hypot(x - 45, y - 45) > 24;
      b.rgb.push_back(static_cast<char>(ring ? 20 : 255 - x / 2));
      b.rgb.push_back(static_cast<char>(ring ? 90 : 240 - y));
      b.rgb.push_back(static_cast<char>(ring ? 160 : 255));
    }
  }
  return b;
}

// An A4 invoice page: logo, addresses, a table of positions, totals and the footer.
PdfSeite rechnungsseite(int seite, int seiten) {
  const double w = 210 * MM;
  const double h = 297 * MM;
  std::string c = "q 68 0 0 25.5 " + pdf_zahl(w - 25 * MM - 68) + " " + pdf_zahl(h - 40 * MM) +
                  " cm /Logo Do Q\n0 g\n";
  c += t(25 * MM, h - 30 * MM, 16, "Quorva Handels GmbH");
  c += t(25 * MM, h - 36 * MM, 8, "Industriestraße 12 · 70565 Stuttgart · USt-IdNr. DE123456789");
  c += t(25 * MM, h - 55 * MM, 10, "Müller & Söhne KG");
  c += t(25 * MM, h - 60 * MM, 10, "Z. Hd. Frau Jäger");
  c += t(25 * MM, h - 65 * MM, 10, "Hauptstraße 7");
  c += t(25 * MM, h - 70 * MM, 10, "80331 München");
  c += t(130 * MM, h - 55 * MM, 10, "Rechnung Nr. 2024-10" + std::to_string(seite));
  c += t(130 * MM, h - 60 * MM, 10, "Datum: 14.03.2024");
  c += t(130 * MM, h - 65 * MM, 10, "Seite " + std::to_string(seite) + " von " + std::to_string(seiten));
  c += "0.5 w " + pdf_zahl(25 * MM) + " " + pdf_zahl(h - 85 * MM) + " m " + pdf_zahl(w - 20 * MM) +
       " " + pdf_zahl(h - 85 * MM) + " l S\n";
  c += t(25 * MM, h - 83 * MM, 9, "Pos.   Artikel                                   Menge    Einzelpreis    Gesamt");
  for (int i = 0; i < 30; ++i) {
    const double y = h - (92 + 5.5 * i) * MM;
    if (i % 2 == 0) {
      c += "0.94 g " + pdf_zahl(24 * MM) + " " + pdf_zahl(y - 1.5 * MM) + " " +
           pdf_zahl(w - 44 * MM) + " " + pdf_zahl(5.5 * MM) + " re f 0 g\n";
    }
    c += t(25 * MM, y, 9, std::to_string(i + 1 + 30 * (seite - 1)));
    c += t(37 * MM, y, 9, "Schraube M" + std::to_string(4 + i % 8) + " × " + std::to_string(20 + i) +
                               " mm, verzinkt, DIN 933");
    c += t(120 * MM, y, 9, std::to_string(10 * (i + 1)) + " Stk.");
    c += t(145 * MM, y, 9, "0,1" + std::to_string(i % 10) + " €");
    c += t(172 * MM, y, 9, std::to_string(i + 1) + ",50 €");
  }
  c += t(130 * MM, 45 * MM, 10, "Summe netto: 1.234,56 €");
  c += t(130 * MM, 39 * MM, 10, "USt. 19 %: 234,57 €");
  c += t(130 * MM, 33 * MM, 11, "Gesamt: 1.469,13 €");
  c += t(25 * MM, 15 * MM, 7, "Bankverbindung: Musterbank · IBAN DE00 1234 5678 9012 3456 78 · "
                              "Zahlbar innerhalb von 14 Tagen ohne Abzug.");
  return {w, h, c};
}

PdfSeite versandetikett() {
  const double w = 100 * MM;
  const double h = 150 * MM;
  std::string c = "q 68 0 0 25.5 " + pdf_zahl(5 * MM) + " " + pdf_zahl(h - 15 * MM) +
                  " cm /Logo Do Q\n0 g 1 w ";
  c += pdf_zahl(3 * MM) + " " + pdf_zahl(3 * MM) + " " + pdf_zahl(w - 6 * MM) + " " +
       pdf_zahl(h - 6 * MM) + " re S\n";
  c += t(6 * MM, h - 25 * MM, 9, "Absender: Quorva Handels GmbH, 70565 Stuttgart");
  c += t(6 * MM, h - 45 * MM, 16, "Müller & Söhne KG");
  c += t(6 * MM, h - 53 * MM, 14, "Hauptstraße 7");
  c += t(6 * MM, h - 61 * MM, 14, "80331 München");
  for (int i = 0; i < 60; ++i) {
    const double breite = (i % 3 + 1) * 0.4 * MM;
    c += pdf_zahl(8 * MM + i * 1.4 * MM) + " " + pdf_zahl(20 * MM) + " " + pdf_zahl(breite) + " " +
         pdf_zahl(30 * MM) + " re f\n";
  }
  c += t(8 * MM, 14 * MM, 10, "00340434161234567890");
  return {w, h, c};
}

PdfSeite lieferliste(int seite) {
  const double w = 210 * MM;
  const double h = 297 * MM;
  std::string c = "0 g\n";
  c += t(20 * MM, h - 20 * MM, 14, "Lieferliste KW 11 – Seite " + std::to_string(seite));
  for (int i = 0; i < 48; ++i) {
    const double y = h - (32 + 5.2 * i) * MM;
    c += t(20 * MM, y, 8, std::to_string(100000 + seite * 48 + i));
    c += t(42 * MM, y, 8, "Kunde " + std::to_string(seite * 7 + i) + " · Lagerort R" +
                              std::to_string(i % 12) + "-F" + std::to_string(i % 5));
    c += t(130 * MM, y, 8, std::to_string(i + 3) + " Pakete · " + std::to_string(12 + i) + ",4 kg");
    c += "0.2 w " + pdf_zahl(20 * MM) + " " + pdf_zahl(y - 1.6 * MM) + " m " + pdf_zahl(190 * MM) +
         " " + pdf_zahl(y - 1.6 * MM) + " l S\n";
  }
  return {w, h, c};
}

struct Messung {
  double ms = 0;
  double cpu_ms = 0;     // user + system of the process and the children it waited for
  double fertig_ms = 0;  // until the queue had spooled the job, when asked for
  long spitze_kb = 0;    // the highest peak of one of its processes
  long summe_kb = 0;     // the peaks of all its processes added up
  long pss_kb = 0;       // the most its processes held at one time, each shared page in shares
  int prozesse = 0;      // how many processes it had
  int code = -1;
  std::string ausgabe;
};

// The peak resident memory (VmHWM) of the process, kB; 0 when it is gone or is still this
// program (a child spawned shares this program's memory until it has started its own).
long spitze_von(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string zeile;
  while (std::getline(status, zeile)) {
    if (zeile.rfind("Name:", 0) == 0 && zeile.find(program_invocation_short_name) != std::string::npos) {
      return 0;
    }
    if (zeile.rfind("VmHWM:", 0) == 0) return std::atol(zeile.c_str() + 6);
  }
  return 0;
}

// The proportional resident memory (Pss) of the process, kB: a page it shares with others
// counts in shares; 0 when it is gone or is still this program.
long pss_von(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!std::getline(status, name) || name == program_invocation_short_name) return 0;
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string zeile;
  while (std::getline(rollup, zeile)) {
    if (zeile.rfind("Pss:", 0) == 0) return std::atol(zeile.c_str() + 4);
  }
  return 0;
}

// The children of every thread of the process.
std::vector<pid_t> kinder_von(pid_t pid) {
  std::vector<pid_t> kinder;
  std::error_code fehler;
  for (const auto& faden : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", fehler)) {
    std::ifstream liste(faden.path() / "children");
    pid_t kind = 0;
    while (liste >> kind) kinder.push_back(kind);
  }
  return kinder;
}

// Watches a process and all it forks until it is stopped, every 2 ms: the last peak seen of
// each process, whose sum is at least the memory they held at any one time; and the most
// proportional memory they held together at one look.
class Speicherwache {
 public:
  explicit Speicherwache(pid_t wurzel) : thread_([this, wurzel] {
    while (!halt_.load()) {
      long pss = 0;
      abtasten(wurzel, pss);
      pss_kb_ = std::max(pss_kb_, pss);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }) {}
  ~Speicherwache() { anhalten(); }

  void anhalten() {
    halt_ = true;
    if (thread_.joinable()) thread_.join();
  }
  long spitze_kb() const {
    long h = 0;
    for (const auto& [pid, kb] : spitzen_) h = std::max(h, kb);
    return h;
  }
  long summe_kb() const {
    long summe = 0;
    for (const auto& [pid, kb] : spitzen_) summe += kb;
    return summe;
  }
  int prozesse() const { return static_cast<int>(spitzen_.size()); }
  long pss_kb() const { return pss_kb_; }

 private:
  void abtasten(pid_t pid, long& pss) {
    if (const long kb = spitze_von(pid); kb > 0) spitzen_[pid] = std::max(spitzen_[pid], kb);
    pss += pss_von(pid);
    for (const pid_t kind : kinder_von(pid)) abtasten(kind, pss);
  }

  std::map<pid_t, long> spitzen_;
  long pss_kb_ = 0;
  std::atomic<bool> halt_ = false;
  std::thread thread_;
};

double median(std::vector<double> werte) {
  std::sort(werte.begin(), werte.end());
  const std::size_t n = werte.size();
  return n % 2 == 1 ? werte[n / 2] : (werte[n / 2 - 1] + werte[n / 2]) / 2;
}

double ms_seit(Uhr::time_point anfang) {
  return std::chrono::duration<double, std::milli>(Uhr::now() - anfang).count();
}

double cpu_ms(const rusage& r) {
  return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 +
         (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

// The jobs of the queue (every queue when empty) that are waiting or printing; -1 when the
// server could not be asked. Held or stopped jobs do not count: they filter nothing.
int laufende_auftraege(const std::string& schlange) {
  cups_job_t* auftraege = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &auftraege,
                             schlange.empty() ? nullptr : schlange.c_str(), 0,
                             CUPS_WHICHJOBS_ACTIVE);
  int laufend = 0;
  for (int i = 0; i < n; ++i) {
    if (auftraege[i].state == IPP_JSTATE_PENDING || auftraege[i].state == IPP_JSTATE_PROCESSING) {
      ++laufend;
    }
  }
  cupsFreeJobs(n, auftraege);
  return n < 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE ? -1 : laufend;
}

// Waits until the queue has no job waiting or printing, at most ten minutes.
void leerlauf_abwarten(const std::string& schlange) {
  const auto anfang = Uhr::now();
  while (laufende_auftraege(schlange) != 0 && ms_seit(anfang) < 600000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Runs the command; with a queue, also waits until that queue is idle again and notes when.
Messung starten(const std::vector<std::string>& argumente, const std::string& server,
                const std::string& schlange = {}) {
  std::vector<char*> argv;
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> umgebung = {"CUPS_SERVER=" + server, "HOME=/tmp", "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& e : umgebung) envp.push_back(e.data());
  envp.push_back(nullptr);
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
  const auto anfang = Uhr::now();
  pid_t pid = 0;
  const int gestartet = posix_spawn(&pid, argv[0], &aktionen, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&aktionen);
  ::close(rohr[1]);
  if (gestartet != 0) {
    ::close(rohr[0]);
    return {};
  }
  Messung m;
  Speicherwache wache(pid);
  char puffer[4096];
  ssize_t n = 0;
  while ((n = ::read(rohr[0], puffer, sizeof puffer)) > 0) m.ausgabe.append(puffer, static_cast<std::size_t>(n));
  ::close(rohr[0]);
  int status = 0;
  rusage nutzung{};
  ::wait4(pid, &status, 0, &nutzung);
  m.ms = ms_seit(anfang);
  wache.anhalten();
  // Not ru_maxrss: a spawned child's peak counts this program's memory, which it shared until
  // it started its own program.
  m.spitze_kb = wache.spitze_kb();
  m.summe_kb = wache.summe_kb();
  m.prozesse = wache.prozesse();
  m.pss_kb = wache.pss_kb();
  m.cpu_ms = cpu_ms(nutzung);
  m.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!schlange.empty()) {
    leerlauf_abwarten(schlange);
    m.fertig_ms = ms_seit(anfang);
  }
  return m;
}

}  // namespace
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <CUPS socket> <work folder> [runs] [folder of PDF files]\n",
                 argv[0]);
    return 2;
  }
  const std::string server = argv[1];
  const fs::path ordner = argv[2];
  cupsSetServer(server.c_str());
  const int laeufe = std::max(argc > 3 ? std::atoi(argv[3]) : 3, 1);
  const bool sammlung = argc > 4;
  fs::create_directories(ordner);
  auto pdfium = pdfium_laden();
  if (!pdfium) {
    std::fprintf(stderr, "%s\n", pdfium.fehler().text.c_str());
    return 1;
  }
  const PdfBild bild = logo();
  // The queues' resolutions, as bench/druck/lauf makes them.
  struct Dokument {
    std::string name, schlange;
    int dpi = 300;
    std::string pdf;
    std::size_t seiten = 0;
  };
  auto gemacht = [&](std::string name, std::string schlange, int dpi, const std::vector<PdfSeite>& seiten) {
    std::string pdf = pdf_dokument(seiten, name, bild);
    return Dokument{std::move(name), std::move(schlange), dpi, std::move(pdf), seiten.size()};
  };
  std::vector<PdfSeite> rechnung_20, lieferliste_100, lieferliste_300;
  for (int i = 1; i <= 20; ++i) rechnung_20.push_back(rechnungsseite(i, 20));
  for (int i = 1; i <= 300; ++i) (i <= 100 ? lieferliste_100 : lieferliste_300).push_back(lieferliste(i));
  lieferliste_300.insert(lieferliste_300.begin(), lieferliste_100.begin(), lieferliste_100.end());
  std::vector<Dokument> dokumente;
  if (sammlung) {
    std::vector<fs::path> dateien;
    for (const auto& e : fs::directory_iterator(argv[4])) {
      if (e.path().extension() == ".pdf") dateien.push_back(e.path());
    }
    std::sort(dateien.begin(), dateien.end());
    for (const fs::path& datei : dateien) {
      std::ifstream ein(datei, std::ios::binary);
      std::string pdf{std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
      FPDF_DOCUMENT d = pdfium->FPDF_LoadMemDocument64(pdf.data(), pdf.size(), nullptr);
      const int n = d != nullptr ? pdfium->FPDF_GetPageCount(d) : 0;
      if (d != nullptr) pdfium->FPDF_CloseDocument(d);
      dokumente.push_back({datei.stem().string(), "A4", 300, std::move(pdf), static_cast<std::size_t>(n)});
    }
  } else {
    dokumente = {
        gemacht("rechnung-1", "A4", 300, {rechnungsseite(1, 1)}),
        gemacht("rechnung-20", "A4", 300, rechnung_20),
        gemacht("versandetikett", "Versand", 300, {versandetikett()}),
        gemacht("lieferliste-1", "A4", 300, {lieferliste(1)}),
        gemacht("lieferliste-100", "A4", 300, lieferliste_100),
        gemacht("lieferliste-300", "A4", 300, lieferliste_300),
        gemacht("seite-1000mm", "A4", 300, {{1000 * MM, 1000 * MM, rechnungsseite(1, 1).inhalt}}),
        gemacht("rechnung-20", "A4-600", 600, rechnung_20),
        gemacht("lieferliste-100", "A4-600", 600, lieferliste_100),
        gemacht("lieferliste-300", "A4-600", 600, lieferliste_300),
    };
  }

  std::printf("%-16s %6s %4s %5s %9s %7s %7s %7s %7s %7s %3s %9s %7s %9s %7s %7s %7s %9s %9s "
              "%9s %7s\n",
              "document", "queue", "dpi", "pages", "helper ms", "cpu ms", "pages/s", "peak MB",
              "all MB", "pss MB", "n", "render ms", "cpu ms", "floor ms", "cpu ms", "h/floor", "cpu h/f",
              "lp ms", "h e2e ms", "lp e2e ms", "e2e h/lp");
  double liste_1 = 0;
  double liste_100 = 0;
  double liste_1_cpu = 0;
  double liste_100_cpu = 0;
  for (const Dokument& d : dokumente) {
    const fs::path datei = ordner / (d.name + "-" + d.schlange + ".pdf");
    std::ofstream(datei, std::ios::binary) << d.pdf;
    std::vector<double> helfer_ms, helfer_e2e, render_ms, boden_ms, lp_ms, lp_e2e;
    std::vector<double> helfer_cpu, render_cpu, boden_cpu;
    long spitze_kb = 0;
    long summe_kb = 0;
    long pss_kb = 0;
    int prozesse = 0;
    for (int lauf = 0; lauf < laeufe; ++lauf) {
      leerlauf_abwarten({});
      const Messung helfer = starten({QUORVA_DRUCK_HELFER, "drucken", "--drucker", d.schlange,
                                      "--datei", datei.string(), "--titel", d.name},
                                     server, d.schlange);
      if (helfer.code != 0) std::fprintf(stderr, "%s: helper: %s", d.name.c_str(), helfer.ausgabe.c_str());
      helfer_ms.push_back(helfer.ms);
      helfer_cpu.push_back(helfer.cpu_ms);
      helfer_e2e.push_back(helfer.fertig_ms);
      spitze_kb = std::max(spitze_kb, helfer.spitze_kb);
      summe_kb = std::max(summe_kb, helfer.summe_kb);
      pss_kb = std::max(pss_kb, helfer.pss_kb);
      prozesse = std::max(prozesse, helfer.prozesse);
      leerlauf_abwarten({});
      rusage vorher{};
      ::getrusage(RUSAGE_SELF, &vorher);
      const auto anfang = Uhr::now();
      const bool gerendert = pdf_rendern(*pdfium, d.pdf, d.dpi);
      render_ms.push_back(gerendert ? ms_seit(anfang) : -1);
      rusage nachher{};
      ::getrusage(RUSAGE_SELF, &nachher);
      render_cpu.push_back(cpu_ms(nachher) - cpu_ms(vorher));
      const Messung boden = starten({QUORVA_DRUCK_BODEN, datei.string(), std::to_string(d.dpi)}, server);
      if (boden.code != 0) std::fprintf(stderr, "%s: floor failed\n", d.name.c_str());
      boden_ms.push_back(boden.ms);
      boden_cpu.push_back(boden.cpu_ms);
      const Messung lp = starten({"/usr/bin/lp", "-h", server, "-d", d.schlange, "-o",
                                  "print-scaling=none", "-t", d.name, datei.string()},
                                 server, d.schlange);
      if (lp.code != 0) std::fprintf(stderr, "%s: lp: %s", d.name.c_str(), lp.ausgabe.c_str());
      lp_ms.push_back(lp.ms);
      lp_e2e.push_back(lp.fertig_ms);
    }
    const Messung helfer{median(helfer_ms), median(helfer_cpu), median(helfer_e2e), spitze_kb,
                         summe_kb, pss_kb, prozesse, 0, {}};
    const Messung boden{median(boden_ms), median(boden_cpu), 0, 0, 0, 0, 0, 0, {}};
    const Messung lp{median(lp_ms), 0, median(lp_e2e), 0, 0, 0, 0, 0, {}};
    const double render = median(render_ms);
    std::printf("%-16s %6s %4d %5zu %9.0f %7.0f %7.1f %7.1f %7.1f %7.1f %3d %9.0f %7.0f %9.0f "
                "%7.0f %7.2f %7.2f %9.0f %9.0f %9.0f %7.2f\n",
                d.name.c_str(), d.schlange.c_str(), d.dpi, d.seiten, helfer.ms, helfer.cpu_ms,
                d.seiten * 1000.0 / helfer.ms, helfer.spitze_kb / 1024.0, helfer.summe_kb / 1024.0,
                helfer.pss_kb / 1024.0, helfer.prozesse, render, median(render_cpu), boden.ms, boden.cpu_ms,
                helfer.ms / boden.ms, helfer.cpu_ms / boden.cpu_ms, lp.ms, helfer.fertig_ms,
                lp.fertig_ms, helfer.fertig_ms / lp.fertig_ms);
    std::fflush(stdout);
    if (d.name == "lieferliste-1" && d.dpi == 300) {
      liste_1 = helfer.ms;
      liste_1_cpu = helfer.cpu_ms;
    }
    if (d.name == "lieferliste-100" && d.dpi == 300) {
      liste_100 = helfer.ms;
      liste_100_cpu = helfer.cpu_ms;
    }
  }
  if (!sammlung) {
    // The pages beyond the first cost the same each; the first carries the start.
    const double je_seite = (liste_100 - liste_1) / 99;
    const double grenze = static_cast<double>(STANDARD_ZEITLIMIT.count());
    const double passend = je_seite > 0 ? std::floor((grenze - liste_1) / je_seite) + 1 : 0;
    std::printf("\npage rate: %.1f pages/s (%.1f ms a page beyond the first page's %.0f ms, "
                "lieferliste at 300 dpi)\n",
                1000.0 / je_seite, je_seite, liste_1);
    std::printf("largest page count within the helper's %.0f s time limit: %.0f (estimated; the "
                "helper accepts up to %d pages)\n",
                grenze / 1000, passend, HOECHSTE_SEITENZAHL);
    // The same from CPU time: what the wall times would give with a core for each process.
    const double cpu_je_seite = (liste_100_cpu - liste_1_cpu) / 99;
    const double cpu_passend =
        cpu_je_seite > 0 ? std::floor((grenze - liste_1_cpu) / cpu_je_seite) + 1 : 0;
    std::printf("by CPU time: %.1f ms a page beyond the first page's %.0f ms, %.0f pages within "
                "the time limit\n",
                cpu_je_seite, liste_1_cpu, cpu_passend);
  }
  std::printf("medians of %d runs; peak MB: the highest peak of one of the helper's processes; all "
              "MB: the peaks of all its processes (run frame, job, page workers) added up, n of "
              "them; pss MB: the most they held at one look every 2 ms, pages they share (PDFium, "
              "the document) counted in shares; cpu ms: user + system time of the column before "
              "(the helper with all its processes, the floor process, the bare render in this "
              "process); cpu h/f: the helper's CPU time over the floor's\n",
              laeufe);
  std::printf("helper ms: start to job accepted; render: PDFium alone in this process at the "
              "queue's dpi, same bands, one thread; floor: the same as a process of its own "
              "(start, PDFium loaded from its folder, render); lp: lp -o print-scaling=none of the "
              "same file to the same queue; e2e: start until the queue is idle again (the spooled "
              "output complete)\n");
  return 0;
}
