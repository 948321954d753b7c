// How long the shell takes to read a print request of the largest PDF (50 MiB, its argument text
// about 70 MB), step by step, against copying the text once: the long strings left out and marked,
// the Base64 checked and decoded, the whole reading to the checked job. Median of the runs, with
// the throughput over the argument text.
//   anfrage_bench [runs]   (default 9)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "druck/druckauftrag.hpp"
#include "update/schluessel.hpp"

using namespace quorva;

namespace {

double median_ms(int laeufe, const std::function<void()>& schritt) {
  std::vector<double> zeiten;
  for (int i = 0; i < laeufe; ++i) {
    const auto anfang = std::chrono::steady_clock::now();
    schritt();
    zeiten.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - anfang).count());
  }
  std::sort(zeiten.begin(), zeiten.end());
  return zeiten[zeiten.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int laeufe = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::string pdf(druck::MAX_PDF, '\0');
  for (std::size_t i = 0; i < pdf.size(); ++i) pdf[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::memcpy(pdf.data(), "%PDF-1.4\n", 9);
  const std::string base64 = update::base64_kodieren(pdf);
  const std::string text = R"({"auftrag":{"format":"a4","pdf":")" + base64 + R"(","titel":"Rechnung 7","kopien":1}})";
  const double mb = static_cast<double>(text.size()) / 1e6;

  std::size_t senke = 0;  // keeps each step's result alive
  struct Zeile {
    const char* was;
    double ms;
  };
  std::vector<Zeile> zeilen;
  zeilen.push_back({"Text einmal kopieren", median_ms(laeufe, [&] { senke += std::string(text).size(); })});
  zeilen.push_back({"lange Texte markieren", median_ms(laeufe, [&] { senke += druck::lange_texte_markieren(text).text.size(); })});
  zeilen.push_back({"Base64 kodieren (Vergleich)", median_ms(laeufe, [&] { senke += update::base64_kodieren(pdf).size(); })});
  zeilen.push_back({"Base64 pruefen und dekodieren", median_ms(laeufe, [&] { senke += druck::base64_streng(base64)->size(); })});
  zeilen.push_back({"anfrage_lesen bis zum Auftrag", median_ms(laeufe, [&] {
                      const auto a = druck::anfrage_lesen(text);
                      senke += a.job ? a.job->pdf.size() : 0;
                    })});
  std::printf("Anfrage mit %zu Byte PDF, Argumenttext %.1f MB, Median aus %d Laeufen\n", pdf.size(), mb, laeufe);
  for (const auto& z : zeilen) std::printf("  %-32s %8.1f ms  %8.0f MB/s\n", z.was, z.ms, mb / (z.ms / 1000));
  return senke == 0 ? 1 : 0;
}
