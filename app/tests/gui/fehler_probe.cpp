// A program with the shell's fault report whose worker thread faults: an exception nobody
// catches ("ausnahme") or an invalid memory access ("speicher"). Arguments: data folder, kind,
// and the language of the report (de when none is given). The locale comes from the environment,
// as the shell's toolkit takes it.

#include <clocale>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "main/fehlerbericht.hpp"
#include "plattform/linux/linux_plattform.hpp"

int main(int argc, char** argv) {
  if (auto code = quorva::plattform::meldungsprozess(argc, argv)) return *code;
  if (argc < 3) return 2;
  quorva::main::panik_haken_setzen();
  quorva::main::DATENORDNER.setzen(argv[1]);
  std::setlocale(LC_ALL, "");
  quorva::main::SPRACHE.setzen(argc > 3 ? argv[3] : "de");
  const std::string art = argv[2];
  std::thread arbeiter([art] {
    if (art == "speicher") {
      volatile int* nichts = nullptr;
      *nichts = 1;
    }
    throw std::runtime_error("Fehler im Arbeitsthread\nzweite Zeile");
  });
  arbeiter.join();
  std::puts("nicht erreicht");
  return 0;
}
