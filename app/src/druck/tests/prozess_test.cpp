#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <sstream>

#include "aufruf_hilfe.hpp"
#include "druck/helfer.hpp"
#include "druck/prozess.hpp"
#include "druck/helferantwort.hpp"
#include "testhilfe.hpp"

namespace quorva::druck {
namespace {

using huelle::Testordner;

const Prozessgrenzen KURZ{std::chrono::milliseconds(500), std::chrono::milliseconds(50), 1024 * 1024};

// A stand-in helper's script in; the answer, the page result and the log text out.
struct Fall {
  const char* name;
  const char* rumpf;
  const char* antwort;
  const char* ergebnis;
};

void PrintTo(const Fall& f, std::ostream* os) { *os << f.name; }

class HelferTabelle : public ::testing::TestWithParam<Fall> {};

TEST_P(HelferTabelle, AntwortDesHelfers) {
  const Fall& f = GetParam();
  Testordner ordner;
  huelle::Druck druck(ordner.pfad() / "druck", skript(ordner.pfad(), "helfer", f.rumpf));
  const json::Wert antwort = druckhelfer_ausfuehren(druck, {"drucker"}, KURZ);
  EXPECT_EQ(antwort.dump(), f.antwort);
  const json::Wert ergebnis = druck::druckhelfer_ergebnis(antwort);
  EXPECT_EQ(ergebnis.dump(), f.ergebnis);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, HelferTabelle,
    ::testing::Values(
        Fall{"erfolg", R"(echo '{"ok":true,"seiten":1}')", R"({"ok":true,"seiten":1})", R"({"ok":true})"},
        Fall{"kein_drucker", "echo '{\"ok\":false,\"grund\":\"kein_drucker\",\"text\":\"Drucker fehlt\"}'; exit 3",
             R"({"ok":false,"grund":"kein_drucker","text":"Drucker fehlt"})",
             R"({"grund":"kein_drucker","ok":false})"},
        Fall{"ok_wahr_mit_exitcode", R"(echo '{"ok":true}'; exit 2)", R"({"grund":"druck","ok":false})",
             R"({"grund":"druck","ok":false})"},
        Fall{"muell", "echo 'Segmentation fault'; exit 0", R"({"grund":"druck","ok":false})",
             R"({"grund":"druck","ok":false})"},
        Fall{"ok_fehlt", R"(echo '{"grund":"kein_pdf"}')", R"({"grund":"druck","ok":false})",
             R"({"grund":"druck","ok":false})"},
        Fall{"stumm", "exit 0", R"({"grund":"druck","ok":false})", R"({"grund":"druck","ok":false})"},
        Fall{"signal", R"(echo '{"ok":true}'; kill -9 $$)", R"({"grund":"druck","ok":false})",
             R"({"grund":"druck","ok":false})"},
        Fall{"zeitueberschreitung", R"(echo '{"ok":true}'; exec sleep 20)", R"({"grund":"druck","ok":false})",
             R"({"grund":"druck","ok":false})"},
        // A child that outlives the helper keeps the pipe open: it is not waited for.
        Fall{"zeitueberschreitung_mit_enkel", R"(sleep 3; echo '{"ok":true}')",
             R"({"grund":"druck","ok":false})", R"({"grund":"druck","ok":false})"},
        Fall{"sehr_viel_ausgabe", R"(head -c 3000000 /dev/zero | tr '\0' x; echo; echo '{"ok":true}')",
             R"({"grund":"druck","ok":false})", R"({"grund":"druck","ok":false})"},
        Fall{"stderr_zaehlt_nicht", R"(echo '{"ok":true}'; echo '{"ok":false}' >&2)", R"({"ok":true})",
             R"({"ok":true})"}),
    [](const ::testing::TestParamInfo<Fall>& p) { return std::string(p.param.name); });

TEST(Helferprozess, OhneHelferOderNichtStartbar) {
  Testordner ordner;
  huelle::Druck ohne(ordner.pfad() / "druck", std::nullopt);
  EXPECT_EQ(druckhelfer_ausfuehren(ohne, {"drucker"}).dump(), R"({"grund":"druck","ok":false})");

  const auto datei = ordner.pfad() / "kein-programm";
  { std::ofstream(datei) << "{}"; }
  huelle::Druck kaputt(ordner.pfad() / "druck", datei);
  EXPECT_EQ(druckhelfer_ausfuehren(kaputt, {"drucker"}).dump(), R"({"grund":"druck","ok":false})");
  EXPECT_FALSE(prozess_ausfuehren(datei, {}).ok());
  EXPECT_FALSE(prozess_ausfuehren(ordner.pfad() / "fehlt", {}).ok());
}

TEST(Helferprozess, ArgumenteStehenEinzelnUndUnveraendert) {
  Testordner ordner;
  const auto helfer = skript(ordner.pfad(), "helfer", R"(for a in "$@"; do printf '[%s]' "$a"; done)");
  const auto lauf = prozess_ausfuehren(helfer, {"drucken", "--titel", "--kopien 3", "a b", "$(x)", "*"});
  ASSERT_TRUE(lauf.ok());
  EXPECT_EQ(lauf->exitcode, 0);
  EXPECT_EQ(lauf->ausgabe, "[drucken][--titel][--kopien 3][a b][$(x)][*]");
}

TEST(Helferprozess, GrenzenDerAusgabeUndDerFrist) {
  Testordner ordner;
  const auto viel = skript(ordner.pfad(), "viel", "head -c 3000000 /dev/zero; exit 4");
  const auto lauf = prozess_ausfuehren(viel, {}, KURZ);
  ASSERT_TRUE(lauf.ok());
  EXPECT_EQ(lauf->exitcode, 4);  // read to the end, kept to the cap
  EXPECT_EQ(lauf->ausgabe.size(), 1024u * 1024u);
  EXPECT_FALSE(lauf->abgebrochen);

  const auto lang = skript(ordner.pfad(), "lang", "exec sleep 20");
  const auto abgebrochen = prozess_ausfuehren(lang, {}, KURZ);
  ASSERT_TRUE(abgebrochen.ok());
  EXPECT_TRUE(abgebrochen->abgebrochen);
  EXPECT_EQ(abgebrochen->exitcode, std::nullopt);
}

TEST(Helferprozess, EinAbbruchBittetZuerstUndBeendetDannHart) {
  struct Abbruchfall {
    const char* name;
    const char* rumpf;
    std::optional<int> exitcode;  // none: killed after the grace
    const char* ausgabe;
  };
  const Abbruchfall faelle[] = {
      // It follows the request: its own answer counts.
      {"folgt", R"(trap 'echo "{\"ok\":false,\"grund\":\"druck\"}"; exit 8' TERM; while :; do sleep 0.02; done)", 8,
       "{\"ok\":false,\"grund\":\"druck\"}\n"},
      // It ignores it: killed once the grace is over.
      {"taub", "trap '' TERM; echo gestartet; while :; do sleep 0.02; done", std::nullopt, "gestartet\n"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    Testordner ordner;
    const auto helfer = skript(ordner.pfad(), "helfer", f.rumpf);
    std::atomic<bool> abbruch{false};
    Prozessgrenzen grenzen{std::chrono::seconds(60), std::chrono::milliseconds(20), 1024 * 1024, &abbruch,
                           std::chrono::milliseconds(300)};
    std::thread spaeter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      abbruch = true;
    });
    const auto lauf = prozess_ausfuehren(helfer, {}, grenzen);
    spaeter.join();
    ASSERT_TRUE(lauf.ok());
    EXPECT_EQ(lauf->exitcode, f.exitcode);
    EXPECT_EQ(lauf->abgebrochen, !f.exitcode.has_value());
    EXPECT_EQ(lauf->ausgabe, f.ausgabe);
  }
}

TEST(Helferprozess, DasKindErbtKeineOffenenDeskriptoren) {
  Testordner ordner;
  const auto eigene = ordner.pfad() / "eigene-datei";
  const int offen = ::open(eigene.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(offen, 0);
  // The descriptors of the helper's own process (the shell running the script).
  const auto helfer = skript(ordner.pfad(), "helfer",
                             "ls -l /proc/$$/fd");
  const auto lauf = prozess_ausfuehren(helfer, {});
  ::close(offen);
  ASSERT_TRUE(lauf.ok());
  std::istringstream liste(lauf->ausgabe);
  int rohre = 0;
  for (std::string z; std::getline(liste, z);) {
    EXPECT_EQ(z.find("eigene-datei"), std::string::npos) << z;
    if (z.find("pipe:") != std::string::npos && z.find(" 1 -> pipe:") == std::string::npos) ++rohre;
  }
  EXPECT_EQ(rohre, 0) << lauf->ausgabe;  // only the output pipe, as standard output
  EXPECT_NE(lauf->ausgabe.find(" 0 -> /dev/null"), std::string::npos) << lauf->ausgabe;
  EXPECT_NE(lauf->ausgabe.find(" 2 -> /dev/null"), std::string::npos) << lauf->ausgabe;
}

}  // namespace
}  // namespace quorva::druck
