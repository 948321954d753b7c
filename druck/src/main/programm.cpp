// quorva-druck: the print helper. One command a run; one JSON answer line and the exit code.

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "antwort/antwort.hpp"
#include "argumente/befehl.hpp"
#include "drucker/spooler.hpp"
#include "main/ausfuehren.hpp"
#include "main/frist.hpp"
#include "main/lauf.hpp"
#include "wache/wache.hpp"

using namespace quorva::druckhelfer;

int main(int argc, char** argv) {
  std::vector<std::string> argumente;
  for (int i = 1; i < argc; ++i) argumente.emplace_back(argv[i]);

  auto befehl = befehl_lesen(argumente);
  if (!befehl) antworten_und_beenden(fehler_json(befehl.fehler()), exitcode(befehl.fehler().art));

  const char* wert = std::getenv("QUORVA_DRUCK_ZEITLIMIT_MS");
  const auto limit =
      zeitlimit_lesen(wert != nullptr ? std::optional<std::string_view>(wert) : std::nullopt);

  const std::string drucker = std::visit(
      [](const auto& b) -> std::string {
        if constexpr (requires { b.drucker; }) {
          return b.drucker;
        } else {
          return {};
        }
      },
      *befehl);
  const Ausgang ausgang = mit_frist_ausfuehren(
      [b = std::move(*befehl)](Frist frist) {
        const auto spooler = cups_spooler();
        return befehl_ausfuehren(b, frist, *spooler);
      },
      limit);
  // A job whose work died or was stopped would stay in the queue as an incoming job that never
  // completes: it is cancelled before the answer.
  if (const std::int32_t auftrag = offener_auftrag().load(); auftrag > 0 && !drucker.empty()) {
    cups_spooler()->auftrag_abbrechen(drucker, auftrag);
  }
  antworten_und_beenden(ausgang.zeile, ausgang.code);
}
