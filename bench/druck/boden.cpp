// The floor of a print job as a process of its own: it starts, loads PDFium from its own folder
// as the helper does, reads the PDF and renders every page band by band, and prints nothing.
//   druck_boden <PDF file> <dpi>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "rendern.hpp"

int main(int argc, char** argv) {
  using namespace quorva::druckhelfer;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <PDF file> <dpi>\n", argv[0]);
    return 2;
  }
  std::ifstream ein(argv[1], std::ios::binary);
  const std::string pdf{std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
  auto pdfium = pdfium_laden();
  if (!pdfium) {
    std::fprintf(stderr, "%s\n", pdfium.fehler().text.c_str());
    return 1;
  }
  return pdf_rendern(*pdfium, pdf, std::atoi(argv[2])) ? 0 : 1;
}
