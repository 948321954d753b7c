// A stand-in libpdfium.so that is the real library (QUORVA_PDFIUM_ECHT), each page loading a
// second later: a job of n pages takes at least n seconds on any machine, for the tests of a job
// that is cut off while its pages are being sent.

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#define ATTRAPPE extern "C" __attribute__((visibility("default")))

namespace {

void* echte() {
  static void* bibliothek = [] {
    void* b = ::dlopen(QUORVA_PDFIUM_ECHT, RTLD_NOW | RTLD_LOCAL);
    if (b == nullptr) std::abort();
    return b;
  }();
  return bibliothek;
}

template <typename F>
F echt(const char* name) {
  void* f = ::dlsym(echte(), name);
  if (f == nullptr) std::abort();
  return reinterpret_cast<F>(f);
}

}  // namespace

// Each entry point the print helper binds calls the real one of its name with its arguments
// (the helper refuses a library that lacks one of them).
#define WEITER(ergebnis, name, parameter, argumente)                 \
  ATTRAPPE ergebnis name parameter {                                  \
    static const auto echte_##name = echt<ergebnis(*) parameter>(#name); \
    return echte_##name argumente;                                    \
  }

WEITER(void, FPDF_InitLibrary, (), ())
WEITER(void*, FPDF_LoadMemDocument64, (const void* d, std::size_t n, const char* p), (d, n, p))
WEITER(unsigned long, FPDF_GetLastError, (), ())
WEITER(void, FPDF_CloseDocument, (void* d), (d))
WEITER(int, FPDF_GetPageCount, (void* d), (d))
WEITER(int, FPDF_GetPageSizeByIndexF, (void* d, int i, void* g), (d, i, g))
WEITER(void, FPDF_ClosePage, (void* s), (s))
WEITER(void*, FPDFBitmap_Create, (int b, int h, int a), (b, h, a))
WEITER(int, FPDFBitmap_FillRect, (void* b, int x, int y, int w, int h, unsigned long c), (b, x, y, w, h, c))
WEITER(void*, FPDFBitmap_GetBuffer, (void* b), (b))
WEITER(int, FPDFBitmap_GetStride, (void* b), (b))
WEITER(void, FPDFBitmap_Destroy, (void* b), (b))
WEITER(void, FPDF_RenderPageBitmap, (void* b, void* s, int x, int y, int w, int h, int r, int f),
       (b, s, x, y, w, h, r, f))
WEITER(void, FPDF_RenderPageBitmapWithMatrix, (void* b, void* s, const void* m, const void* c, int f),
       (b, s, m, c, f))
WEITER(int, FPDF_GetFormType, (void* d), (d))
WEITER(void*, FPDFDOC_InitFormFillEnvironment, (void* d, void* i), (d, i))
WEITER(void, FPDFDOC_ExitFormFillEnvironment, (void* f), (f))
WEITER(void, FORM_OnAfterLoadPage, (void* s, void* f), (s, f))
WEITER(void, FORM_OnBeforeClosePage, (void* s, void* f), (s, f))
WEITER(void, FPDF_FFLDraw, (void* f, void* b, void* s, int x, int y, int w, int h, int r, int g),
       (f, b, s, x, y, w, h, r, g))
WEITER(int, FPDFPage_GetAnnotCount, (void* s), (s))
WEITER(void*, FPDFPage_GetAnnot, (void* s, int i), (s, i))
WEITER(int, FPDFAnnot_GetSubtype, (void* a), (a))
WEITER(int, FPDFAnnot_GetFlags, (void* a), (a))
WEITER(int, FPDFAnnot_SetFlags, (void* a, int f), (a, f))
WEITER(void, FPDFPage_CloseAnnot, (void* a), (a))

ATTRAPPE void* FPDF_LoadPage(void* d, int i) {
  static const auto echte_seite = echt<void* (*)(void*, int)>("FPDF_LoadPage");
  ::sleep(1);
  return echte_seite(d, i);
}
