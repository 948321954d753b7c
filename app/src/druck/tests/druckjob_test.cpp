// Print jobs and test prints against a stand-in helper (a shell script that records its calls):
// the job file, the helper's arguments and answer, the log lines, the printer-list cache, the
// per-printer locks and the bound of a window's waiting jobs.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <thread>

#include "aufruf_hilfe.hpp"
#include "druck/druckjob.hpp"
#include "huelle/operationen.hpp"
#include "testhilfe.hpp"

namespace quorva::druck {
namespace {

using namespace std::chrono_literals;
using huelle::lesen;
using huelle::Testordner;

class Job : public ::testing::Test {
 protected:
  Job() {
    const std::string d = ordner.pfad().string();
    const auto helfer = skript(ordner.pfad(), "helfer",
                               "d='" + d + "'\n"
                               R"SH(case "$1" in
drucker)
  echo x >> "$d/listen"
  [ -f "$d/keine-liste" ] && exit 9
  echo '{"ok":true,"drucker":[{"name":"A4","standard":true},{"name":"Etikett","standard":false},{"name":"Langsam","standard":false}]}' ;;
drucken)
  printf '%s\n' "$@" > "$d/argumente"
  echo "start $3" >> "$d/ablauf"
  cat "$5" > "$d/kopie.pdf"
  [ -f "$d/pause-$3" ] && sleep "$(cat "$d/pause-$3")"
  while [ -f "$d/halt-$3" ]; do sleep 0.02; done
  echo "ende $3" >> "$d/ablauf"
  if [ -f "$d/antwort" ]; then cat "$d/antwort"; else echo '{"ok":true,"seiten":1}'; fi ;;
probedruck)
  printf '%s\n' "$@" > "$d/probe"
  if [ -f "$d/antwort" ]; then cat "$d/antwort"; else echo '{"ok":true}'; fi ;;
esac)SH");
    druck = std::make_unique<huelle::Druck>(ordner.pfad() / "daten" / "druck", helfer);
    einstellungen::Einstellungen e;
    e.server = "https://erp.firma.example";
    e.drucker.a4 = "A4";
    e.drucker.etikett = "Etikett";
    e.drucker.dokumente[4] = "Langsam";  // rechnung
    e.drucker.dokumente[3] = "Fehlt";    // lieferschein, not installed
    std::filesystem::create_directories(ordner.pfad() / "daten");
    h = huelle::test_huelle(ordner.pfad() / "daten", e);
  }
  Druckjob job(std::string format = "a4", std::optional<std::string> dokument = std::nullopt) {
    Druckjob j;
    j.pdf = "%PDF-1.7 Inhalt";
    j.format = std::move(format);
    j.dokument = std::move(dokument);
    return j;
  }
  void datei(const std::string& name, const std::string& inhalt) {
    std::ofstream(ordner.pfad() / name) << inhalt;
  }
  std::string log() { return lesen(ordner.pfad() / "daten" / "protokoll.log"); }
  std::size_t zeilen(const std::string& name) {
    const std::string t = lesen(ordner.pfad() / name);
    return static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n'));
  }
  bool druckordner_leer() {
    return std::filesystem::is_empty(druck->druckordner);
  }

  Testordner ordner;
  std::unique_ptr<huelle::Druck> druck;
  std::unique_ptr<huelle::Huelle> h;
};

TEST_F(Job, DateiArgumenteAntwortUndProtokoll) {
  EXPECT_EQ(druckauftrag_aufgabe(*druck, *h, job()).dump(), R"({"ok":true})");
  EXPECT_EQ(lesen(ordner.pfad() / "kopie.pdf"), "%PDF-1.7 Inhalt");
  // The job file: "<pid>-<job number>-<16 random hex digits>.pdf" in the print folder.
  const std::string ordnertext = druck->druckordner.string() + "/" + std::to_string(::getpid());
  const std::regex erster(ordnertext + "-0-[0-9a-f]{16}\\.pdf");
  const std::string argumente = lesen(ordner.pfad() / "argumente");
  std::smatch treffer;
  ASSERT_TRUE(std::regex_search(argumente, treffer, erster)) << argumente;
  EXPECT_EQ(argumente, "drucken\n--drucker\nA4\n--datei\n" + treffer.str() + "\n");
  EXPECT_TRUE(druckordner_leer());
  EXPECT_NE(log().find(" druck a4 ok\n"), std::string::npos) << log();

  auto zwei = job();
  zwei.kopien = 2;
  zwei.titel = "--titel x";
  EXPECT_EQ(druckauftrag_aufgabe(*druck, *h, zwei).dump(), R"({"ok":true})");
  const std::regex zweiter("drucken\n--drucker\nA4\n--datei\n" + ordnertext +
                           "-1-[0-9a-f]{16}\\.pdf\n--kopien\n2\n--titel\n--titel x\n");
  EXPECT_TRUE(std::regex_match(lesen(ordner.pfad() / "argumente"), zweiter)) << lesen(ordner.pfad() / "argumente");
  // The printer list was read once for both jobs.
  EXPECT_EQ(zeilen("listen"), 1u);
}

TEST_F(Job, AntwortenDesHelfers) {
  struct Fall {
    const char* ausgabe;
    const char* antwort;
    const char* zeile;
  };
  const Fall faelle[] = {
      {R"({"ok":false,"grund":"kein_pdf","text":"x"})", R"({"grund":"kein_pdf","ok":false})", "a4 fehler kein_pdf"},
      {R"({"ok":false,"grund":"zeitlimit"})", R"({"grund":"druck","ok":false})", "a4 fehler druck"},
      {"kaputt", R"({"grund":"druck","ok":false})", "a4 fehler druck"},
  };
  for (const auto& f : faelle) {
    datei("antwort", f.ausgabe);
    EXPECT_EQ(druckauftrag_aufgabe(*druck, *h, job()).dump(), f.antwort) << f.ausgabe;
    EXPECT_NE(log().find(std::string(" druck ") + f.zeile + "\n"), std::string::npos) << log();
    EXPECT_TRUE(druckordner_leer());
  }
}

TEST_F(Job, KeinDruckerLeertDenZwischenspeicher) {
  datei("antwort", R"({"ok":false,"grund":"kein_drucker"})");
  EXPECT_EQ(druckauftrag_aufgabe(*druck, *h, job()).dump(), R"({"grund":"kein_drucker","ok":false})");
  EXPECT_EQ(zeilen("listen"), 1u);
  std::filesystem::remove(ordner.pfad() / "antwort");
  EXPECT_EQ(druckauftrag_aufgabe(*druck, *h, job()).dump(), R"({"ok":true})");
  EXPECT_EQ(zeilen("listen"), 2u);  // listed again
  // A test print answered kein_drucker keeps the list (it lists afresh itself anyway).
  datei("antwort", R"({"ok":false,"grund":"kein_drucker"})");
  EXPECT_EQ(probedruck_aufgabe(*druck, *h, "a4", "A4").dump(), R"({"grund":"kein_drucker","ok":false})");
  EXPECT_TRUE(druck->druck_sperren()->druckerliste.has_value());
}

TEST_F(Job, OhneDruckerOhneDateiUndOhneHelfer) {
  // lieferschein's own printer is not installed: no fall-back to the a4 printer.
  EXPECT_EQ(druckauftrag_aufgabe(*druck, *h, job("a4", "lieferschein")).dump(),
            R"({"grund":"kein_drucker","ok":false})");
  EXPECT_FALSE(std::filesystem::exists(ordner.pfad() / "argumente"));
  EXPECT_NE(log().find(" drucker lieferschein Fehlt nicht_gefunden\n"), std::string::npos) << log();
  EXPECT_NE(log().find(" druck a4 fehler kein_drucker\n"), std::string::npos) << log();
  // versand follows the label printer.
  EXPECT_EQ(druckauftrag_aufgabe(*druck, *h, job("versand")).dump(), R"({"ok":true})");
  EXPECT_NE(lesen(ordner.pfad() / "argumente").find("\nEtikett\n"), std::string::npos);
}

TEST_F(Job, DruckordnerNichtAnlegbar) {
  std::filesystem::create_directories(druck->druckordner.parent_path());
  std::ofstream(druck->druckordner) << "eine Datei";
  EXPECT_EQ(druckauftrag_aufgabe(*druck, *h, job()).dump(), R"({"grund":"druck","ok":false})");
  EXPECT_FALSE(std::filesystem::exists(ordner.pfad() / "argumente"));
  EXPECT_NE(log().find(" druck a4 fehler druck\n"), std::string::npos) << log();
}

TEST_F(Job, DateienAndererLaeufeStoerenDenErstenAuftragNicht) {
  // Another run on the same folder under the same process id (a print state of its own, its jobs
  // counted from 0 again) prints its first job while this run's first job is in the helper.
  datei("halt-Langsam", "");
  auto laeuft = std::async(std::launch::async, [&] { return druckauftrag_aufgabe(*druck, *h, job("a4", "rechnung")); });
  while (zeilen("ablauf") < 1) std::this_thread::sleep_for(5ms);
  huelle::Druck anderer(druck->druckordner, druck->helfer);
  EXPECT_EQ(druckauftrag_aufgabe(anderer, *h, job()).dump(), R"({"ok":true})");
  std::filesystem::remove(ordner.pfad() / "halt-Langsam");
  EXPECT_EQ(laeuft.get().dump(), R"({"ok":true})");

  // A file or link at the name an earlier run with this process id gave its first job (a run
  // killed while it printed) is neither written through nor in the way.
  const auto ziel = ordner.pfad() / "fremd";
  std::ofstream(ziel) << "bleibt";
  const auto alt = druck->druckordner / (std::to_string(::getpid()) + "-0.pdf");
  std::filesystem::create_symlink(ziel, alt);
  huelle::Druck spaeter(druck->druckordner, druck->helfer);
  EXPECT_EQ(druckauftrag_aufgabe(spaeter, *h, job()).dump(), R"({"ok":true})");
  EXPECT_EQ(lesen(ordner.pfad() / "kopie.pdf"), "%PDF-1.7 Inhalt");
  EXPECT_EQ(lesen(ziel), "bleibt");
  EXPECT_TRUE(std::filesystem::is_symlink(alt));
}

// A child process that creates the file, locks it as a job does, reports through the pipe and
// waits to be killed. Only async-signal-safe calls after the fork.
pid_t sperrender_prozess(const std::filesystem::path& pfad) {
  int rohr[2];
  if (::pipe(rohr) != 0) return -1;
  const pid_t kind = ::fork();
  if (kind == 0) {
    const int fd = ::open(pfad.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    (void)!::write(rohr[1], "x", 1);
    for (;;) ::pause();
  }
  ::close(rohr[1]);
  char c = 0;
  const bool bereit = kind > 0 && ::read(rohr[0], &c, 1) == 1;
  ::close(rohr[0]);
  return bereit ? kind : -1;
}

void toeten(pid_t kind) {
  ::kill(kind, SIGKILL);
  int status = 0;
  ::waitpid(kind, &status, 0);
}

TEST_F(Job, AufraeumenNurVerlassenerDateien) {
  const auto& d = druck->druckordner;
  EXPECT_EQ(druckordner_aufraeumen(d), 0u);  // no folder yet
  std::filesystem::create_directories(d);
  // The kernel's part, proved here: a killed process's lock is gone, a live one's holds.
  const pid_t getoetet = sperrender_prozess(d / "101-0-00aa00aa00aa00aa.pdf");
  const pid_t lebend = sperrender_prozess(d / "202-4-11bb11bb11bb11bb.pdf");
  ASSERT_GT(getoetet, 0);
  ASSERT_GT(lebend, 0);
  toeten(getoetet);
  std::ofstream(d / "303-0.pdf") << "%PDF- ohne Sperre";  // an older run's name, unlocked
  std::ofstream(d / "notiz.txt") << "kein Auftrag";
  std::filesystem::create_symlink(ordner.pfad() / "fremd", d / "verweis.pdf");
  // A job of this run waits in the helper: its file is held like a live run's.
  datei("halt-Langsam", "");
  auto laeuft = std::async(std::launch::async, [&] { return druckauftrag_aufgabe(*druck, *h, job("a4", "rechnung")); });
  while (zeilen("ablauf") < 1) std::this_thread::sleep_for(5ms);

  EXPECT_EQ(druckordner_aufraeumen(d), 2u);
  std::set<std::string> namen;
  for (const auto& e : std::filesystem::directory_iterator(d)) namen.insert(e.path().filename().string());
  EXPECT_EQ(namen.size(), 4u);
  EXPECT_TRUE(namen.contains("202-4-11bb11bb11bb11bb.pdf"));
  EXPECT_TRUE(namen.contains("notiz.txt"));
  EXPECT_TRUE(namen.contains("verweis.pdf"));
  EXPECT_EQ(std::count_if(namen.begin(), namen.end(),
                          [](const std::string& n) { return n.starts_with(std::to_string(::getpid()) + "-"); }),
            1);
  std::filesystem::remove(ordner.pfad() / "halt-Langsam");
  EXPECT_EQ(laeuft.get().dump(), R"({"ok":true})");
  EXPECT_EQ(lesen(ordner.pfad() / "kopie.pdf"), "%PDF-1.7 Inhalt");

  // Once the other run has ended, its file goes at the next clean-up.
  toeten(lebend);
  EXPECT_EQ(druckordner_aufraeumen(d), 1u);
  EXPECT_FALSE(std::filesystem::exists(d / "202-4-11bb11bb11bb11bb.pdf"));
}

TEST_F(Job, HelferUeberDerFristWirdBeendet) {
  datei("pause-A4", "30");
  Prozessgrenzen grenzen;
  grenzen.frist = 300ms;
  const auto beginn = std::chrono::steady_clock::now();
  EXPECT_EQ(druckauftrag_aufgabe(*druck, *h, job(), nullptr, grenzen).dump(), R"({"grund":"druck","ok":false})");
  EXPECT_LT(std::chrono::steady_clock::now() - beginn, 10s);
  EXPECT_NE(log().find(" druck a4 fehler druck\n"), std::string::npos) << log();
  EXPECT_TRUE(druckordner_leer());
}

TEST_F(Job, VerschiedeneDruckerParallelEinDruckerNacheinander) {
  // The slow printer's helper holds its job until the test lets it go.
  datei("halt-Langsam", "");
  auto langsam = std::async(std::launch::async, [&] { return druckauftrag_aufgabe(*druck, *h, job("a4", "rechnung")); });
  while (zeilen("ablauf") < 1) std::this_thread::sleep_for(5ms);
  // While the slow printer's job runs, a job to another printer starts and ends.
  EXPECT_EQ(druckauftrag_aufgabe(*druck, *h, job()).dump(), R"({"ok":true})");
  // A second job to the slow printer waits for the first: its helper has not started.
  auto zweiter = std::async(std::launch::async, [&] { return druckauftrag_aufgabe(*druck, *h, job("a4", "rechnung")); });
  EXPECT_EQ(zweiter.wait_for(300ms), std::future_status::timeout);
  EXPECT_EQ(lesen(ordner.pfad() / "ablauf"), "start Langsam\nstart A4\nende A4\n");
  std::filesystem::remove(ordner.pfad() / "halt-Langsam");
  EXPECT_EQ(langsam.get().dump(), R"({"ok":true})");
  EXPECT_EQ(zweiter.get().dump(), R"({"ok":true})");
  EXPECT_EQ(lesen(ordner.pfad() / "ablauf"),
            "start Langsam\nstart A4\nende A4\nende Langsam\nstart Langsam\nende Langsam\n");
}

TEST_F(Job, WartendeAuftraegeSindDurchIhrenSpeicherBegrenzt) {
  // Bookings as the print command makes them for jobs that wait for their printer: the bytes
  // count, not the number. Five PDFs of 50 MiB (250 MiB) still let the window's next request in,
  // the sixth (300 MiB) does not; two hundred labels of 100 kB never stop it.
  constexpr std::uint64_t MIB = 1024 * 1024;
  std::vector<std::unique_ptr<Wartebuchung>> gross, klein;
  std::uint64_t jetzt = 1;
  for (int i = 0; i < 200; ++i) {
    klein.push_back(std::make_unique<Wartebuchung>(*druck, "erp-2", 100'000));
    EXPECT_TRUE(anfrage_annehmen(*druck, "erp-2", jetzt += 1000)) << i;  // one a second: within the rate
  }
  for (int i = 0; i < 5; ++i) gross.push_back(std::make_unique<Wartebuchung>(*druck, "main", 50 * MIB));
  EXPECT_TRUE(anfrage_annehmen(*druck, "main", 1));
  gross.push_back(std::make_unique<Wartebuchung>(*druck, "main", 50 * MIB));
  EXPECT_FALSE(anfrage_annehmen(*druck, "main", 2));  // the window's next request
  EXPECT_TRUE(anfrage_annehmen(*druck, "erp-3", 2));  // another window's
  EXPECT_EQ(druck->druck_sperren()->anfragen["main"].size(), 1u);  // the refused one added no stamp
  gross.back()->aufheben();
  EXPECT_TRUE(anfrage_annehmen(*druck, "main", 3));
  gross.clear();
  klein.clear();
  EXPECT_TRUE(druck->druck_sperren()->wartend.empty());

  // While a job waits for its printer its whole booking counts.
  datei("halt-Langsam", "");
  auto laeuft = std::async(std::launch::async, [&] { return druckauftrag_aufgabe(*druck, *h, job("a4", "rechnung")); });
  while (zeilen("ablauf") < 1) std::this_thread::sleep_for(5ms);
  Wartebuchung buchung(*druck, "main", MAX_WARTEND + 1);
  auto wartet = std::async(std::launch::async,
                           [&] { return druckauftrag_aufgabe(*druck, *h, job("a4", "rechnung"), &buchung); });
  EXPECT_EQ(wartet.wait_for(300ms), std::future_status::timeout);
  EXPECT_FALSE(anfrage_annehmen(*druck, "main", 4));  // still waiting behind the busy printer
  std::filesystem::remove(ordner.pfad() / "halt-Langsam");
  EXPECT_EQ(laeuft.get().dump(), R"({"ok":true})");
  EXPECT_EQ(wartet.get().dump(), R"({"ok":true})");
  EXPECT_TRUE(anfrage_annehmen(*druck, "main", 5));
  EXPECT_TRUE(druck->druck_sperren()->wartend.empty());

  // Once it prints, its PDF is on disk and only the rest counts (the call's message, which stays
  // until the job is answered).
  datei("halt-Langsam", "");
  const auto gestartet = zeilen("ablauf") + 1;
  const Druckjob druckt = job("a4", "rechnung");
  Wartebuchung mit_nachricht(*druck, "main", 1000 + druckt.pdf.size());
  auto im_helfer = std::async(std::launch::async,
                              [&] { return druckauftrag_aufgabe(*druck, *h, druckt, &mit_nachricht); });
  while (zeilen("ablauf") < gestartet) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(druck->druck_sperren()->wartend.at("main"), 1000u);
  std::filesystem::remove(ordner.pfad() / "halt-Langsam");
  EXPECT_EQ(im_helfer.get().dump(), R"({"ok":true})");
  EXPECT_TRUE(druck->druck_sperren()->wartend.empty());

  // Exactly the bound still lets requests in.
  Wartebuchung genau(*druck, "main", MAX_WARTEND);
  EXPECT_TRUE(anfrage_annehmen(*druck, "main", 6));
}

TEST_F(Job, AnnahmeBuchtDieBytesDerAnfrageImSelbenSchritt) {
  // Sixteen requests of one window read at the same time, each holding 70 MB: each is booked as it
  // is accepted, so together they stay within the bound; the refused ones add neither a stamp nor
  // bytes, and the bookings end with their requests.
  constexpr std::uint64_t NACHRICHT = 70'000'000;
  std::vector<std::unique_ptr<Wartebuchung>> buchungen;
  for (int i = 0; i < 16; ++i) buchungen.push_back(std::make_unique<Wartebuchung>());
  std::atomic<int> angenommen{0};
  {
    std::vector<std::jthread> leser;
    for (auto& b : buchungen)
      leser.emplace_back([&, z = b.get()] {
        if (anfrage_annehmen(*druck, "main", 1, z, NACHRICHT)) ++angenommen;
      });
  }
  EXPECT_EQ(angenommen.load(), static_cast<int>(MAX_WARTEND / NACHRICHT));
  EXPECT_EQ(druck->druck_sperren()->wartend.at("main"), angenommen * NACHRICHT);
  EXPECT_EQ(druck->druck_sperren()->anfragen.at("main").size(), static_cast<std::size_t>(angenommen.load()));
  buchungen.clear();
  EXPECT_TRUE(druck->druck_sperren()->wartend.empty());
}

TEST_F(Job, Probedruck) {
  EXPECT_EQ(probedruck_aufgabe(*druck, *h, "A4", "A4").dump(), R"({"grund":"abgelehnt","ok":false})");
  EXPECT_EQ(probedruck_aufgabe(*druck, *h, "a4", "-A4").dump(), R"({"grund":"abgelehnt","ok":false})");
  EXPECT_FALSE(std::filesystem::exists(ordner.pfad() / "listen"));
  EXPECT_EQ(probedruck_aufgabe(*druck, *h, "etikett", "Lager").dump(), R"({"grund":"kein_drucker","ok":false})");
  EXPECT_EQ(log(), "");
  EXPECT_EQ(probedruck_aufgabe(*druck, *h, "etikett", "Etikett").dump(), R"({"ok":true})");
  EXPECT_EQ(lesen(ordner.pfad() / "probe"), "probedruck\n--drucker\nEtikett\n--format\netikett\n");
  EXPECT_NE(log().find(" probedruck etikett ok\n"), std::string::npos) << log();
  // Every test print lists afresh; without a list it goes ahead unchecked.
  EXPECT_EQ(zeilen("listen"), 2u);
  datei("keine-liste", "");
  EXPECT_EQ(probedruck_aufgabe(*druck, *h, "versand", "Lager").dump(), R"({"ok":true})");
}

}  // namespace
}  // namespace quorva::druck
