// The run frame: the worker's outcome becomes the answer line and the exit code.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "antwort/antwort.hpp"
#include "main/lauf.hpp"

namespace quorva::druckhelfer {
namespace {

using std::chrono::milliseconds;

// A string from the worker becomes the answer line unchanged with code 0; an error becomes a JSON
// line with its kind and text, and the kind decides the exit code, here 5.
TEST(Lauf, AnswerAndErrorOfTheWorker) {
  const auto ok = mit_frist_ausfuehren([](Frist) -> Ergebnis<std::string> { return std::string("{}"); },
                                       milliseconds(5000));
  EXPECT_EQ(ok.zeile, "{}");
  EXPECT_EQ(ok.code, 0);

  const auto fehler = mit_frist_ausfuehren(
      [](Frist) -> Ergebnis<std::string> {
        return fehlschlag(fehler_aus_text(Fehlerart::kein_pdf, "Datei ist leer"));
      },
      milliseconds(5000));
  EXPECT_EQ(fehler.zeile, R"({"ok":false,"grund":"kein_pdf","text":"Datei ist leer"})");
  EXPECT_EQ(fehler.code, 5);
}

TEST(Lauf, TheWorkerGetsTheDeadline) {
  const auto vorher = Uhr::now();
  const auto a = mit_frist_ausfuehren(
      [vorher](Frist frist) -> Ergebnis<std::string> {
        const auto rest = frist - vorher;
        // The clock was read before the call, so the deadline lies at least 700 ms after it. The
        // upper bound of 60.8 s leaves room for a slow start on a loaded machine.
        if (rest < milliseconds(700) || rest > milliseconds(800) + std::chrono::seconds(60)) {
          return std::string("falsch");
        }
        return std::string("richtig");
      },
      milliseconds(700));
  EXPECT_EQ(a.zeile, "richtig");
}

// The exception's own text, "kaputt", must not reach the answer: the line carries the general
// message and code 10.
TEST(Lauf, AFaultOfTheWorkerIsAnInternalError) {
  const auto a = mit_frist_ausfuehren(
      [](Frist) -> Ergebnis<std::string> { throw std::runtime_error("kaputt"); }, milliseconds(5000));
  EXPECT_EQ(a.zeile, R"({"ok":false,"grund":"intern","text":"interner Fehler im Druckhelfer"})");
  EXPECT_EQ(a.code, 10);
}

TEST(Lauf, AHangingWorkerEndsInTheTimeLimit) {
  // The flag stays false until the call has returned, so the worker cannot finish by itself and
  // only the time limit can end the run.
  auto frei = std::make_shared<std::atomic<bool>>(false);
  const auto vorher = Uhr::now();
  const auto a = mit_frist_ausfuehren(
      [frei](Frist) -> Ergebnis<std::string> {
        while (!frei->load()) std::this_thread::sleep_for(milliseconds(5));
        return std::string("zu spaet");
      },
      milliseconds(50));
  // The main thread gives the worker its limit and the grace of 400 ms, never less.
  EXPECT_GE(Uhr::now() - vorher, milliseconds(450));
  frei->store(true);
  // The text is fixed: it names 2 minutes although this run was given 50 ms.
  EXPECT_EQ(a.zeile, R"({"ok":false,"grund":"zeitlimit","text":"Zeitlimit von 2 Minuten \u00fcberschritten"})");
  EXPECT_EQ(a.code, 9);
}

}  // namespace
}  // namespace quorva::druckhelfer
