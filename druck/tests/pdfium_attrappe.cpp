// A stand-in libpdfium.so for the tests of the binding. Built in variants:
//   OHNE_<name>           leaves that entry point out
//   ATTRAPPE_BLOCKIERT    FPDF_InitLibrary never returns (a hanging job)
//   ATTRAPPE_WIRFT        FPDF_InitLibrary throws (a fault on the worker)

#include <unistd.h>

#include <cstddef>
#include <stdexcept>

// C linkage keeps the plain names that a lookup by dlsym needs, and default visibility exports
// them even when the build hides symbols. Since such names carry no parameter types, plain void
// pointers can take the place of PDFium's handle types.
#define ATTRAPPE extern "C" __attribute__((visibility("default")))

#ifndef OHNE_FPDF_InitLibrary
ATTRAPPE void FPDF_InitLibrary() {
#if defined(ATTRAPPE_BLOCKIERT)
  // The loop is needed because sleep returns after its time or early on a signal.
  for (;;) ::sleep(1000);
#elif defined(ATTRAPPE_WIRFT)
  // The exception leaves through a function with C linkage and has to be caught on the calling
  // side.
  throw std::runtime_error("Attrappe");
#endif
}
#endif
#ifndef OHNE_FPDF_LoadMemDocument64
// No document ever opens, whatever the bytes, so a caller that checks for null stops here and asks
// for the error code.
ATTRAPPE void* FPDF_LoadMemDocument64(const void*, std::size_t, const char*) { return nullptr; }
#endif
#ifndef OHNE_FPDF_GetLastError
// The code is constant and not zero, so a failed load comes with an error.
ATTRAPPE unsigned long FPDF_GetLastError() { return 3; }
#endif
#ifndef OHNE_FPDF_CloseDocument
ATTRAPPE void FPDF_CloseDocument(void*) {}
#endif
#ifndef OHNE_FPDF_GetPageCount
ATTRAPPE int FPDF_GetPageCount(void*) { return 0; }
#endif
#ifndef OHNE_FPDF_GetPageSizeByIndexF
// Zero reports failure, and the size structure is left unwritten; a caller must not read it.
ATTRAPPE int FPDF_GetPageSizeByIndexF(void*, int, void*) { return 0; }
#endif
#ifndef OHNE_FPDF_LoadPage
ATTRAPPE void* FPDF_LoadPage(void*, int) { return nullptr; }
#endif
#ifndef OHNE_FPDF_ClosePage
ATTRAPPE void FPDF_ClosePage(void*) {}
#endif
#ifndef OHNE_FPDFBitmap_Create
// No bitmap is created, which matches the null buffer and zero stride below and leaves the destroy
// function nothing to free.
ATTRAPPE void* FPDFBitmap_Create(int, int, int) { return nullptr; }
#endif
#ifndef OHNE_FPDFBitmap_FillRect
ATTRAPPE int FPDFBitmap_FillRect(void*, int, int, int, int, unsigned long) { return 0; }
#endif
#ifndef OHNE_FPDFBitmap_GetBuffer
ATTRAPPE void* FPDFBitmap_GetBuffer(void*) { return nullptr; }
#endif
#ifndef OHNE_FPDFBitmap_GetStride
ATTRAPPE int FPDFBitmap_GetStride(void*) { return 0; }
#endif
#ifndef OHNE_FPDFBitmap_Destroy
ATTRAPPE void FPDFBitmap_Destroy(void*) {}
#endif
#ifndef OHNE_FPDF_RenderPageBitmap
// Neither render function touches the bitmap, so no pixels come from this library.
ATTRAPPE void FPDF_RenderPageBitmap(void*, void*, int, int, int, int, int, int) {}
#endif
#ifndef OHNE_FPDF_RenderPageBitmapWithMatrix
ATTRAPPE void FPDF_RenderPageBitmapWithMatrix(void*, void*, const void*, const void*, int) {}
#endif
#ifndef OHNE_FPDF_GetFormType
ATTRAPPE int FPDF_GetFormType(void*) { return 0; }
#endif
#ifndef OHNE_FPDFDOC_InitFormFillEnvironment
// No form environment is handed out; the form functions accept any handle and do nothing with it.
ATTRAPPE void* FPDFDOC_InitFormFillEnvironment(void*, void*) { return nullptr; }
#endif
#ifndef OHNE_FPDFDOC_ExitFormFillEnvironment
ATTRAPPE void FPDFDOC_ExitFormFillEnvironment(void*) {}
#endif
#ifndef OHNE_FORM_OnAfterLoadPage
ATTRAPPE void FORM_OnAfterLoadPage(void*, void*) {}
#endif
#ifndef OHNE_FORM_OnBeforeClosePage
ATTRAPPE void FORM_OnBeforeClosePage(void*, void*) {}
#endif
#ifndef OHNE_FPDF_FFLDraw
ATTRAPPE void FPDF_FFLDraw(void*, void*, void*, int, int, int, int, int, int) {}
#endif
#ifndef OHNE_FPDFPage_GetAnnotCount
// With a count of zero, a loop over the annotations ends before it asks for one.
ATTRAPPE int FPDFPage_GetAnnotCount(void*) { return 0; }
#endif
#ifndef OHNE_FPDFPage_GetAnnot
ATTRAPPE void* FPDFPage_GetAnnot(void*, int) { return nullptr; }
#endif
#ifndef OHNE_FPDFAnnot_GetSubtype
ATTRAPPE int FPDFAnnot_GetSubtype(void*) { return 0; }
#endif
#ifndef OHNE_FPDFAnnot_GetFlags
ATTRAPPE int FPDFAnnot_GetFlags(void*) { return 0; }
#endif
#ifndef OHNE_FPDFAnnot_SetFlags
// Nothing is stored and zero is returned, so the flags still read as 0 afterwards.
ATTRAPPE int FPDFAnnot_SetFlags(void*, int) { return 0; }
#endif
#ifndef OHNE_FPDFPage_CloseAnnot
ATTRAPPE void FPDFPage_CloseAnnot(void*) {}
#endif
