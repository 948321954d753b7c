#pragma once
// PDFium, loaded at run time from the helper's own folder and bound by name. The library is
// never unloaded and never shut down: the process ends instead.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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
using FPDF_FORMHANDLE = struct fpdf_form_handle_t__*;
using FPDF_ANNOTATION = struct fpdf_annotation_t__*;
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

// FPDF_GetFormType of a document without a form.
inline constexpr int FORMTYPE_NONE = 0;

// The subtype of a form field's annotation, and annotation flags.
inline constexpr int FPDF_ANNOT_WIDGET = 20;
inline constexpr int FPDF_ANNOT_FLAG_HIDDEN = 1 << 1;
inline constexpr int FPDF_ANNOT_FLAG_PRINT = 1 << 2;
inline constexpr int FPDF_ANNOT_FLAG_NOVIEW = 1 << 5;

// The form layer shows a field by its flags for the screen: not when Hidden or NoView, and
// whether or not it has Print (checked on the pinned build). A printout shows a field only with
// Print, then also with NoView, and never when Hidden (Ghostscript and poppler's pdftops print
// so). These are the flags under which the layer shows a field as a printout does.
int druckflags(int flags);

// The host's side of the form layer in the layout of its version 1: the version, 15 callbacks
// and the JavaScript platform. The helper answers none of them: PDFium calls no callback that
// is null (a form page drawn through the layer under ASan with all of them null).
struct FPDF_FORMFILLINFO {
  int version = 1;
  void* rueckrufe[15] = {};
  void* js_plattform = nullptr;
};

inline constexpr std::string_view PDFIUM_DATEI = "libpdfium.so";

// The bound entry points, in binding order; every one must be present.
inline constexpr std::array<std::string_view, 27> PDFIUM_NAMEN = {
    "FPDF_InitLibrary",         "FPDF_LoadMemDocument64", "FPDF_GetLastError",
    "FPDF_CloseDocument",       "FPDF_GetPageCount",      "FPDF_GetPageSizeByIndexF",
    "FPDF_LoadPage",            "FPDF_ClosePage",         "FPDFBitmap_Create",
    "FPDFBitmap_FillRect",      "FPDFBitmap_GetBuffer",   "FPDFBitmap_GetStride",
    "FPDFBitmap_Destroy",       "FPDF_RenderPageBitmap",  "FPDF_RenderPageBitmapWithMatrix",
    "FPDF_GetFormType",         "FPDFDOC_InitFormFillEnvironment",
    "FPDFDOC_ExitFormFillEnvironment",                    "FORM_OnAfterLoadPage",
    "FORM_OnBeforeClosePage",   "FPDF_FFLDraw",           "FPDFPage_GetAnnotCount",
    "FPDFPage_GetAnnot",        "FPDFAnnot_GetSubtype",   "FPDFAnnot_GetFlags",
    "FPDFAnnot_SetFlags",       "FPDFPage_CloseAnnot"};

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
  int (*FPDF_GetFormType)(FPDF_DOCUMENT dokument) = nullptr;
  FPDF_FORMHANDLE (*FPDFDOC_InitFormFillEnvironment)(FPDF_DOCUMENT dokument,
                                                     FPDF_FORMFILLINFO* info) = nullptr;
  void (*FPDFDOC_ExitFormFillEnvironment)(FPDF_FORMHANDLE formular) = nullptr;
  void (*FORM_OnAfterLoadPage)(FPDF_PAGE seite, FPDF_FORMHANDLE formular) = nullptr;
  void (*FORM_OnBeforeClosePage)(FPDF_PAGE seite, FPDF_FORMHANDLE formular) = nullptr;
  void (*FPDF_FFLDraw)(FPDF_FORMHANDLE formular, FPDF_BITMAP bitmap, FPDF_PAGE seite, int start_x,
                       int start_y, int groesse_x, int groesse_y, int drehung, int flags) = nullptr;
  int (*FPDFPage_GetAnnotCount)(FPDF_PAGE seite) = nullptr;
  FPDF_ANNOTATION (*FPDFPage_GetAnnot)(FPDF_PAGE seite, int index) = nullptr;
  int (*FPDFAnnot_GetSubtype)(FPDF_ANNOTATION anmerkung) = nullptr;
  int (*FPDFAnnot_GetFlags)(FPDF_ANNOTATION anmerkung) = nullptr;
  int (*FPDFAnnot_SetFlags)(FPDF_ANNOTATION anmerkung, int flags) = nullptr;
  void (*FPDFPage_CloseAnnot)(FPDF_ANNOTATION anmerkung) = nullptr;
};

// The folder of the running program (from /proc/self/exe).
Ergebnis<std::string> programmordner();

// Loads libpdfium.so from the program's folder (never a search path), binds every name and
// initialises the library. Failures are of the kind `pdfium`. Loading, closing and rendering a
// page go through wrappers that mark the page in the page watch (wache/wache.hpp).
Ergebnis<PdfiumFunktionen> pdfium_laden();

// The same for a library already loaded (the tests' pinned PDFium).
Ergebnis<PdfiumFunktionen> pdfium_binden(void* bibliothek);

// The entry point of that name, or null.
void* symbol_holen(void* bibliothek, std::string_view name);

// Page sizes in points, page i from 0; an unreadable size is `kein_pdf` "Seite <i+1> nicht lesbar".
Ergebnis<std::vector<std::pair<double, double>>> seitengroessen(const PdfiumFunktionen& pdfium,
                                                                FPDF_DOCUMENT dokument, int anzahl);

// `kein_pdf` "Seite <nummer> nicht lesbar", the page counted from 1.
Fehler seite_nicht_lesbar(std::int64_t nummer);

Ergebnis<FPDF_PAGE> seite_laden(const PdfiumFunktionen& pdfium, FPDF_DOCUMENT dokument, int index);

// The form layer of a document, open while it lives; it must not outlive `pdfium` or the
// document. PDFium draws form fields (widget annotations) only through this layer: rendering a
// page, even with FPDF_ANNOT, leaves every field out, its box and its value (checked on the
// pinned build). Through the layer a field is drawn from its appearance stream; in a form
// that sets NeedAppearances the layer makes the appearances from the fields' values first,
// also where a stale appearance stands. It draws no highlight unless one is set.
class Formularschicht {
 public:
  // An empty layer for a document without a form; a `pdfium` error when PDFium opens none.
  static Ergebnis<std::unique_ptr<Formularschicht>> oeffnen(const PdfiumFunktionen& pdfium,
                                                            FPDF_DOCUMENT dokument);
  ~Formularschicht();
  Formularschicht(const Formularschicht&) = delete;
  Formularschicht& operator=(const Formularschicht&) = delete;

  bool leer() const { return griff_ == nullptr; }
  // After a page was loaded, and before it is closed. A loaded page's fields take the flags
  // under which the layer shows them as a printout does (druckflags).
  void seite_geladen(FPDF_PAGE seite) const;
  void seite_schliessen(FPDF_PAGE seite) const;
  // Draws the page's fields onto a bitmap on which the page was rendered: the page fills the
  // rectangle of `breite` × `hoehe` pixels at (x, y), turned a quarter clockwise `drehung`
  // times, as FPDF_RenderPageBitmap places it.
  void zeichnen(FPDF_BITMAP bitmap, FPDF_PAGE seite, int x, int y, int breite, int hoehe,
                int drehung, int flags) const;

 private:
  explicit Formularschicht(const PdfiumFunktionen& pdfium) : pdfium_(pdfium) {}

  const PdfiumFunktionen& pdfium_;
  FPDF_FORMFILLINFO info_;  // PDFium keeps a pointer to it
  FPDF_FORMHANDLE griff_ = nullptr;
};

}  // namespace quorva::druckhelfer
