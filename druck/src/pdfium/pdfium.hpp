#pragma once
// PDFium, loaded at run time from the helper's own folder and bound by name. The library is
// never unloaded and never shut down: the process ends instead.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "antwort/fehler.hpp"

namespace quorva::druckhelfer {

// PDFium's opaque handles and its size record.
using FPDF_DOCUMENT = struct fpdf_document_t__*;
using FPDF_PAGE = struct fpdf_page_t__*;
using FPDF_BITMAP = struct fpdf_bitmap_t__*;
struct FS_SIZEF {
  float width;
  float height;
};
struct FS_MATRIX {
  float a, b, c, d, e, f;
};
struct FS_RECTF {
  float left, top, right, bottom;
};

// Render flags: annotations drawn, rendered for printing.
inline constexpr int FPDF_ANNOT = 0x01;
inline constexpr int FPDF_PRINTING = 0x800;

inline constexpr std::string_view PDFIUM_DATEI = "libpdfium.so";

// The bound entry points, in binding order; every one must be present.
inline constexpr std::array<std::string_view, 15> PDFIUM_NAMEN = {
    "FPDF_InitLibrary",         "FPDF_LoadMemDocument64", "FPDF_GetLastError",
    "FPDF_CloseDocument",       "FPDF_GetPageCount",      "FPDF_GetPageSizeByIndexF",
    "FPDF_LoadPage",            "FPDF_ClosePage",         "FPDFBitmap_Create",
    "FPDFBitmap_FillRect",      "FPDFBitmap_GetBuffer",   "FPDFBitmap_GetStride",
    "FPDFBitmap_Destroy",       "FPDF_RenderPageBitmap",  "FPDF_RenderPageBitmapWithMatrix"};

struct PdfiumFunktionen {
  void* bibliothek = nullptr;
  void (*FPDF_InitLibrary)() = nullptr;
  FPDF_DOCUMENT (*FPDF_LoadMemDocument64)(const void* daten, std::size_t laenge,
                                          const char* passwort) = nullptr;
  unsigned long (*FPDF_GetLastError)() = nullptr;
  void (*FPDF_CloseDocument)(FPDF_DOCUMENT dokument) = nullptr;
  int (*FPDF_GetPageCount)(FPDF_DOCUMENT dokument) = nullptr;
  int (*FPDF_GetPageSizeByIndexF)(FPDF_DOCUMENT dokument, int index, FS_SIZEF* groesse) = nullptr;
  FPDF_PAGE (*FPDF_LoadPage)(FPDF_DOCUMENT dokument, int index) = nullptr;
  void (*FPDF_ClosePage)(FPDF_PAGE seite) = nullptr;
  FPDF_BITMAP (*FPDFBitmap_Create)(int breite, int hoehe, int alpha) = nullptr;
  int (*FPDFBitmap_FillRect)(FPDF_BITMAP bitmap, int links, int oben, int breite, int hoehe,
                             unsigned long farbe) = nullptr;
  void* (*FPDFBitmap_GetBuffer)(FPDF_BITMAP bitmap) = nullptr;
  int (*FPDFBitmap_GetStride)(FPDF_BITMAP bitmap) = nullptr;
  void (*FPDFBitmap_Destroy)(FPDF_BITMAP bitmap) = nullptr;
  void (*FPDF_RenderPageBitmap)(FPDF_BITMAP bitmap, FPDF_PAGE seite, int start_x, int start_y,
                                int groesse_x, int groesse_y, int drehung, int flags) = nullptr;
  void (*FPDF_RenderPageBitmapWithMatrix)(FPDF_BITMAP bitmap, FPDF_PAGE seite,
                                          const FS_MATRIX* matrix, const FS_RECTF* ausschnitt,
                                          int flags) = nullptr;
};

// The folder of the running program (from /proc/self/exe).
Ergebnis<std::string> programmordner();

// Loads libpdfium.so from the program's folder (never a search path), binds every name and
// initialises the library. Failures are of the kind `pdfium`. Loading, closing and rendering a
// page go through wrappers that mark the page in the page watch (wache/wache.hpp).
Ergebnis<PdfiumFunktionen> pdfium_laden();

// The entry point of that name, or null.
void* symbol_holen(void* bibliothek, std::string_view name);

// Page sizes in points, page i from 0; an unreadable size is `kein_pdf` "Seite <i+1> nicht lesbar".
Ergebnis<std::vector<std::pair<double, double>>> seitengroessen(const PdfiumFunktionen& pdfium,
                                                                FPDF_DOCUMENT dokument, int anzahl);

// `kein_pdf` "Seite <nummer> nicht lesbar", the page counted from 1.
Fehler seite_nicht_lesbar(std::int64_t nummer);

Ergebnis<FPDF_PAGE> seite_laden(const PdfiumFunktionen& pdfium, FPDF_DOCUMENT dokument, int index);

}  // namespace quorva::druckhelfer
