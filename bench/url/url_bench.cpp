// Parses and classes every address of a corpus, repeatedly, and prints the time per address.
//   url_bench <corpus file> [system address]

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "regeln/regeln.hpp"
#include "url/url.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: url_bench <corpus file> [system address]\n");
    return 2;
  }
  std::ifstream datei(argv[1]);
  if (!datei) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string system = argc > 2 ? argv[2] : "https://erp.example.de";
  std::vector<std::string> adressen;
  for (std::string zeile; std::getline(datei, zeile);) {
    if (!zeile.empty()) adressen.push_back(zeile);
  }
  // Without this check the division for the time per address would divide by zero.
  if (adressen.empty()) {
    std::fprintf(stderr, "empty corpus\n");
    return 1;
  }

  long klassen[4] = {0, 0, 0, 0};  // app, extern, gesperrt, not parsed
  // The class's enum value serves as the index into klassen; an address that does not parse takes
  // index 3.
  const auto runde = [&](bool zaehlen) {
    for (const auto& a : adressen) {
      const auto url = quorva::url::parsen(a);
      const int k = url ? static_cast<int>(quorva::regeln::navigation_einordnen(*url, system, false)) : 3;
      if (zaehlen) ++klassen[k];
    }
  };
  // Counting happens in this round alone, so the four totals add up to the corpus size, however
  // many timed rounds follow.
  runde(true);
  for (int i = 0; i < 20; ++i) runde(false);  // warm-up

  using Uhr = std::chrono::steady_clock;
  long runden = 0;
  const auto anfang = Uhr::now();
  auto jetzt = anfang;
  while (jetzt - anfang < std::chrono::seconds(2)) {
    // The clock is read once per 50 rounds to keep its own cost out of the figure. The run may
    // overshoot two seconds; the division uses the time really elapsed.
    for (int i = 0; i < 50; ++i) runde(false);
    runden += 50;
    jetzt = Uhr::now();
  }
  // For example, 1000 rounds over 200 addresses in 2 s give 2e9 / 200000 = 10000 ns.
  const double ns = std::chrono::duration<double, std::nano>(jetzt - anfang).count() /
                    (static_cast<double>(runden) * static_cast<double>(adressen.size()));
  std::printf("quorva %.1f ns/address  addresses=%zu app=%ld extern=%ld gesperrt=%ld unparsed=%ld\n", ns,
              adressen.size(), klassen[0], klassen[1], klassen[2], klassen[3]);
  return 0;
}
