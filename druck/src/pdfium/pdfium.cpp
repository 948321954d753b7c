#include "pdfium/pdfium.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "wache/wache.hpp"

namespace quorva::druckhelfer {

namespace {

template <class F>
void zuweisen(F& ziel, void* zeiger) {
  ziel = reinterpret_cast<F>(zeiger);
}

// PDFium does not return null when an allocation is refused: it ends the process with SIGABRT
// (checked on the pinned build: a page whose content stream inflates to 1 GiB, loaded under an
// address-space limit of 64 MiB to 1 GiB, aborts inside FPDF_LoadPage; unlimited, the same page
// takes 2 GB and 30 s). So the entry points that work on a page's content are bound through
// these wrappers, which mark the page in the page watch while PDFium works on it.
struct Seitenfunktionen {
  FPDF_PAGE (*laden)(FPDF_DOCUMENT, int) = nullptr;
  void (*schliessen)(FPDF_PAGE) = nullptr;
  void (*rendern)(FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int) = nullptr;
  void (*mit_matrix)(FPDF_BITMAP, FPDF_PAGE, const FS_MATRIX*, const FS_RECTF*, int) = nullptr;
  void (*formular_geladen)(FPDF_PAGE, FPDF_FORMHANDLE) = nullptr;
  void (*formular_zeichnen)(FPDF_FORMHANDLE, FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int,
                            int) = nullptr;
};
Seitenfunktionen echte;

// The loaded pages and their numbers (from 1); only the worker thread uses PDFium.
struct GeladeneSeite {
  FPDF_PAGE seite;
  std::int32_t nummer;
};
std::vector<GeladeneSeite>& geladene() {
  static std::vector<GeladeneSeite> seiten;
  return seiten;
}

std::int32_t nummer_von(FPDF_PAGE seite) {
  for (const GeladeneSeite& g : geladene()) {
    if (g.seite == seite) return g.nummer;
  }
  return 0;
}

FPDF_PAGE seite_laden_bewacht(FPDF_DOCUMENT dokument, int index) {
  const auto nummer = static_cast<std::int32_t>(
      std::clamp<long long>(static_cast<long long>(index) + 1, 0,
                            std::numeric_limits<std::int32_t>::max()));
  const Seitenmarke marke(nummer);
  FPDF_PAGE seite = echte.laden(dokument, index);
  if (seite != nullptr) geladene().push_back({seite, nummer});
  return seite;
}

void seite_schliessen_bewacht(FPDF_PAGE seite) {
  auto& seiten = geladene();
  seiten.erase(std::remove_if(seiten.begin(), seiten.end(),
                              [seite](const GeladeneSeite& g) { return g.seite == seite; }),
               seiten.end());
  echte.schliessen(seite);
}

void rendern_bewacht(FPDF_BITMAP bitmap, FPDF_PAGE seite, int x, int y, int breite, int hoehe,
                     int drehung, int flags) {
  const Seitenmarke marke(nummer_von(seite));
  echte.rendern(bitmap, seite, x, y, breite, hoehe, drehung, flags);
}

void mit_matrix_bewacht(FPDF_BITMAP bitmap, FPDF_PAGE seite, const FS_MATRIX* matrix,
                        const FS_RECTF* ausschnitt, int flags) {
  const Seitenmarke marke(nummer_von(seite));
  echte.mit_matrix(bitmap, seite, matrix, ausschnitt, flags);
}

// The form layer makes a page's field appearances when the page is loaded into it, and draws
// them: both work on the page's content.
void formular_geladen_bewacht(FPDF_PAGE seite, FPDF_FORMHANDLE formular) {
  const Seitenmarke marke(nummer_von(seite));
  echte.formular_geladen(seite, formular);
}

void formular_zeichnen_bewacht(FPDF_FORMHANDLE formular, FPDF_BITMAP bitmap, FPDF_PAGE seite,
                               int x, int y, int breite, int hoehe, int drehung, int flags) {
  const Seitenmarke marke(nummer_von(seite));
  echte.formular_zeichnen(formular, bitmap, seite, x, y, breite, hoehe, drehung, flags);
}

}  // namespace

Fehler seite_nicht_lesbar(std::int64_t nummer) {
  return fehler_aus_text(Fehlerart::kein_pdf, "Seite " + std::to_string(nummer) + " nicht lesbar");
}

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
  return pdfium_binden(bibliothek);
}

Ergebnis<PdfiumFunktionen> pdfium_binden(void* bibliothek) {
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
  zuweisen(f.FPDF_GetFormType, zeiger[i++]);
  zuweisen(f.FPDFDOC_InitFormFillEnvironment, zeiger[i++]);
  zuweisen(f.FPDFDOC_ExitFormFillEnvironment, zeiger[i++]);
  zuweisen(f.FORM_OnAfterLoadPage, zeiger[i++]);
  zuweisen(f.FORM_OnBeforeClosePage, zeiger[i++]);
  zuweisen(f.FPDF_FFLDraw, zeiger[i++]);
  zuweisen(f.FPDFPage_GetAnnotCount, zeiger[i++]);
  zuweisen(f.FPDFPage_GetAnnot, zeiger[i++]);
  zuweisen(f.FPDFAnnot_GetSubtype, zeiger[i++]);
  zuweisen(f.FPDFAnnot_GetFlags, zeiger[i++]);
  zuweisen(f.FPDFAnnot_SetFlags, zeiger[i++]);
  zuweisen(f.FPDFPage_CloseAnnot, zeiger[i++]);
  echte = {f.FPDF_LoadPage,         f.FPDF_ClosePage,
           f.FPDF_RenderPageBitmap, f.FPDF_RenderPageBitmapWithMatrix,
           f.FORM_OnAfterLoadPage,  f.FPDF_FFLDraw};
  f.FPDF_LoadPage = seite_laden_bewacht;
  f.FPDF_ClosePage = seite_schliessen_bewacht;
  f.FPDF_RenderPageBitmap = rendern_bewacht;
  f.FPDF_RenderPageBitmapWithMatrix = mit_matrix_bewacht;
  f.FORM_OnAfterLoadPage = formular_geladen_bewacht;
  f.FPDF_FFLDraw = formular_zeichnen_bewacht;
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
      return fehlschlag(seite_nicht_lesbar(static_cast<std::int64_t>(i) + 1));
    }
    groessen.emplace_back(static_cast<double>(groesse.width), static_cast<double>(groesse.height));
  }
  return groessen;
}

Ergebnis<FPDF_PAGE> seite_laden(const PdfiumFunktionen& pdfium, FPDF_DOCUMENT dokument, int index) {
  FPDF_PAGE seite = pdfium.FPDF_LoadPage(dokument, index);
  if (seite == nullptr) return fehlschlag(seite_nicht_lesbar(static_cast<std::int64_t>(index) + 1));
  return seite;
}

Ergebnis<std::unique_ptr<Formularschicht>> Formularschicht::oeffnen(
    const PdfiumFunktionen& pdfium, FPDF_DOCUMENT dokument) {
  std::unique_ptr<Formularschicht> schicht(new Formularschicht(pdfium));
  if (pdfium.FPDF_GetFormType(dokument) == FORMTYPE_NONE) return schicht;
  schicht->griff_ = pdfium.FPDFDOC_InitFormFillEnvironment(dokument, &schicht->info_);
  if (schicht->griff_ == nullptr) {
    return fehlschlag(
        fehler_aus_text(Fehlerart::pdfium, "FPDFDOC_InitFormFillEnvironment fehlgeschlagen"));
  }
  return schicht;
}

Formularschicht::~Formularschicht() {
  if (griff_ != nullptr) pdfium_.FPDFDOC_ExitFormFillEnvironment(griff_);
}

int druckflags(int flags) {
  if ((flags & FPDF_ANNOT_FLAG_PRINT) == 0) return flags | FPDF_ANNOT_FLAG_HIDDEN;
  return flags & ~FPDF_ANNOT_FLAG_NOVIEW;
}

void Formularschicht::seite_geladen(FPDF_PAGE seite) const {
  if (griff_ == nullptr) return;
  // The layer reads the flags when the page is loaded into it.
  const int anzahl = pdfium_.FPDFPage_GetAnnotCount(seite);
  for (int i = 0; i < anzahl; ++i) {
    FPDF_ANNOTATION anmerkung = pdfium_.FPDFPage_GetAnnot(seite, i);
    if (anmerkung == nullptr) continue;
    if (pdfium_.FPDFAnnot_GetSubtype(anmerkung) == FPDF_ANNOT_WIDGET) {
      const int flags = pdfium_.FPDFAnnot_GetFlags(anmerkung);
      if (druckflags(flags) != flags) pdfium_.FPDFAnnot_SetFlags(anmerkung, druckflags(flags));
    }
    pdfium_.FPDFPage_CloseAnnot(anmerkung);
  }
  pdfium_.FORM_OnAfterLoadPage(seite, griff_);
}

void Formularschicht::seite_schliessen(FPDF_PAGE seite) const {
  if (griff_ != nullptr) pdfium_.FORM_OnBeforeClosePage(seite, griff_);
}

void Formularschicht::zeichnen(FPDF_BITMAP bitmap, FPDF_PAGE seite, int x, int y, int breite,
                               int hoehe, int drehung, int flags) const {
  if (griff_ != nullptr) {
    pdfium_.FPDF_FFLDraw(griff_, bitmap, seite, x, y, breite, hoehe, drehung, flags);
  }
}

}  // namespace quorva::druckhelfer
