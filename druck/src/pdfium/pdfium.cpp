#include "pdfium/pdfium.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorva::druckhelfer {

namespace {

std::string seite_nicht_lesbar(int index) {
  return "Seite " + std::to_string(static_cast<long long>(index) + 1) + " nicht lesbar";
}

template <class F>
void zuweisen(F& ziel, void* zeiger) {
  ziel = reinterpret_cast<F>(zeiger);
}

}  // namespace

Ergebnis<std::string> programmordner() {
  std::string puffer(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", puffer.data(), puffer.size());
  if (n < 0 || static_cast<std::size_t>(n) >= puffer.size()) {
    const int fehler = n < 0 ? errno : ENAMETOOLONG;
    char text[256];
    const char* meldung = ::strerror_r(fehler, text, sizeof text);
    return fehlschlag(
        fehler_aus_text(Fehlerart::pdfium, std::string("Programmordner unbekannt: ") + meldung));
  }
  puffer.resize(static_cast<std::size_t>(n));
  const auto schnitt = puffer.rfind('/');
  return puffer.substr(0, schnitt == 0 ? 1 : schnitt);
}

void* symbol_holen(void* bibliothek, std::string_view name) {
  const std::string nullterminiert(name);
  return ::dlsym(bibliothek, nullterminiert.c_str());
}

Ergebnis<PdfiumFunktionen> pdfium_laden() {
  auto ordner = programmordner();
  if (!ordner) return fehlschlag(ordner.fehler());
  std::string pfad = *ordner;
  if (pfad.back() != '/') pfad.push_back('/');
  pfad += PDFIUM_DATEI;

  // A path with a slash is opened as it stands: no search path, no working directory.
  void* bibliothek = ::dlopen(pfad.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (bibliothek == nullptr) {
    return fehlschlag(fehler_aus_text(Fehlerart::pdfium, pfad + " fehlt oder lässt sich nicht laden"));
  }

  std::array<void*, PDFIUM_NAMEN.size()> zeiger{};
  for (std::size_t i = 0; i < PDFIUM_NAMEN.size(); ++i) {
    zeiger[i] = symbol_holen(bibliothek, PDFIUM_NAMEN[i]);
    if (zeiger[i] == nullptr) {
      return fehlschlag(fehler_aus_text(Fehlerart::pdfium,
                                        "PDFium ohne " + std::string(PDFIUM_NAMEN[i])));
    }
  }
  PdfiumFunktionen f;
  f.bibliothek = bibliothek;
  std::size_t i = 0;
  zuweisen(f.FPDF_InitLibrary, zeiger[i++]);
  zuweisen(f.FPDF_LoadMemDocument64, zeiger[i++]);
  zuweisen(f.FPDF_GetLastError, zeiger[i++]);
  zuweisen(f.FPDF_CloseDocument, zeiger[i++]);
  zuweisen(f.FPDF_GetPageCount, zeiger[i++]);
  zuweisen(f.FPDF_GetPageSizeByIndexF, zeiger[i++]);
  zuweisen(f.FPDF_LoadPage, zeiger[i++]);
  zuweisen(f.FPDF_ClosePage, zeiger[i++]);
  zuweisen(f.FPDFBitmap_Create, zeiger[i++]);
  zuweisen(f.FPDFBitmap_FillRect, zeiger[i++]);
  zuweisen(f.FPDFBitmap_GetBuffer, zeiger[i++]);
  zuweisen(f.FPDFBitmap_GetStride, zeiger[i++]);
  zuweisen(f.FPDFBitmap_Destroy, zeiger[i++]);
  zuweisen(f.FPDF_RenderPageBitmap, zeiger[i++]);
  zuweisen(f.FPDF_RenderPageBitmapWithMatrix, zeiger[i++]);
  f.FPDF_InitLibrary();
  return f;
}

Ergebnis<std::vector<std::pair<double, double>>> seitengroessen(const PdfiumFunktionen& pdfium,
                                                                FPDF_DOCUMENT dokument, int anzahl) {
  std::vector<std::pair<double, double>> groessen;
  groessen.reserve(anzahl > 0 ? static_cast<std::size_t>(anzahl) : 0);
  for (int i = 0; i < anzahl; ++i) {
    FS_SIZEF groesse{0.0F, 0.0F};
    if (pdfium.FPDF_GetPageSizeByIndexF(dokument, i, &groesse) == 0) {
      return fehlschlag(fehler_aus_text(Fehlerart::kein_pdf, seite_nicht_lesbar(i)));
    }
    groessen.emplace_back(static_cast<double>(groesse.width), static_cast<double>(groesse.height));
  }
  return groessen;
}

Ergebnis<FPDF_PAGE> seite_laden(const PdfiumFunktionen& pdfium, FPDF_DOCUMENT dokument, int index) {
  FPDF_PAGE seite = pdfium.FPDF_LoadPage(dokument, index);
  if (seite == nullptr) return fehlschlag(fehler_aus_text(Fehlerart::kein_pdf, seite_nicht_lesbar(index)));
  return seite;
}

}  // namespace quorva::druckhelfer
