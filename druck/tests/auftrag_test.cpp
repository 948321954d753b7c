// The print job against the in-memory spooler and a stand-in PDFium: paper choice, copies,
// every failing step with its clean-up, the document checks, and the band geometry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "auftrag/papierwahl.hpp"
#include "auftrag/pdf_drucken.hpp"
#include "auftrag/seitenraster.hpp"
#include "spooler_attrappe.hpp"

namespace quorva::druckhelfer {
namespace {

constexpr double MM = 72.0 / 25.4;

// The stand-in PDFium: a document of the pages in `seiten` (mm), counts of what was opened and
// closed.
struct PdfiumStand {
  std::vector<std::pair<double, double>> seiten;
  unsigned long ladefehler = 0;  // when not 0, loading fails with this code
  int seitenzahl = -1;           // when not -1, reported instead of the pages' count
  int nicht_ladbar = -1;         // this page cannot be loaded
  int dokumente = 0, seiten_offen = 0, bitmaps = 0, bilder = 0, bitmapbreite = 0;
  std::vector<unsigned char> puffer;
  std::vector<FS_MATRIX> matrizen;
} stand;

int dokument_merker = 0;
int seiten_merker = 0;

FPDF_DOCUMENT laden(const void*, std::size_t, const char*) {
  if (stand.ladefehler != 0) return nullptr;
  ++stand.dokumente;
  return reinterpret_cast<FPDF_DOCUMENT>(&dokument_merker);
}
unsigned long letzter_fehler() { return stand.ladefehler; }
void schliessen(FPDF_DOCUMENT) { --stand.dokumente; }
int seitenzahl(FPDF_DOCUMENT) {
  return stand.seitenzahl != -1 ? stand.seitenzahl : static_cast<int>(stand.seiten.size());
}
int groesse(FPDF_DOCUMENT, int i, FS_SIZEF* g) {
  g->width = static_cast<float>(stand.seiten[static_cast<std::size_t>(i)].first * MM);
  g->height = static_cast<float>(stand.seiten[static_cast<std::size_t>(i)].second * MM);
  return 1;
}
FPDF_PAGE seite_laden_fake(FPDF_DOCUMENT, int i) {
  if (i == stand.nicht_ladbar) return nullptr;
  ++stand.seiten_offen;
  return reinterpret_cast<FPDF_PAGE>(&seiten_merker);
}
void seite_schliessen(FPDF_PAGE) { --stand.seiten_offen; }
FPDF_BITMAP bitmap_neu(int b, int h, int) {
  ++stand.bitmaps;
  stand.bitmapbreite = b;
  stand.puffer.assign(static_cast<std::size_t>(b) * static_cast<std::size_t>(h) * 4, 0);
  return reinterpret_cast<FPDF_BITMAP>(stand.puffer.data());
}
int fuellen(FPDF_BITMAP, int, int, int, int, unsigned long) { return 1; }
void* puffer(FPDF_BITMAP b) { return b; }
int abstand(FPDF_BITMAP) { return 4 * stand.bitmapbreite; }
void bitmap_weg(FPDF_BITMAP) { --stand.bitmaps; }
void rendern(FPDF_BITMAP, FPDF_PAGE, const FS_MATRIX* m, const FS_RECTF*, int) {
  ++stand.bilder;
  stand.matrizen.push_back(*m);
}

int ohne_formular(FPDF_DOCUMENT) { return FORMTYPE_NONE; }

PdfiumFunktionen pdfium() {
  PdfiumFunktionen f;
  f.FPDF_LoadMemDocument64 = laden;
  f.FPDF_GetLastError = letzter_fehler;
  f.FPDF_CloseDocument = schliessen;
  f.FPDF_GetPageCount = seitenzahl;
  f.FPDF_GetPageSizeByIndexF = groesse;
  f.FPDF_LoadPage = seite_laden_fake;
  f.FPDF_ClosePage = seite_schliessen;
  f.FPDFBitmap_Create = bitmap_neu;
  f.FPDFBitmap_FillRect = fuellen;
  f.FPDFBitmap_GetBuffer = puffer;
  f.FPDFBitmap_GetStride = abstand;
  f.FPDFBitmap_Destroy = bitmap_weg;
  f.FPDF_RenderPageBitmapWithMatrix = rendern;
  f.FPDF_GetFormType = ohne_formular;
  return f;
}

const Papier A4{"A4", 2100, 2970, 9};
const Papier A4_QUER{"A4 quer", 2970, 2100, 40};
const Papier A5{"A5", 1480, 2100, 11};
const Papier ETIKETT{"62x29", 620, 290, 120};

Einstellung standard_a4() {
  Einstellung e;
  e.felder = FELD_AUSRICHTUNG | FELD_PAPIER | FELD_KOPIEN | FELD_SKALA | FELD_FORMNAME;
  e.papier = 9;
  e.formname = "iso_a4_210x297mm";
  e.treiberteil = "treiber";
  return e;
}

// Keeps listed papers and custom sizes.
std::optional<Einstellung> nimmt_alles(const Einstellung& e) { return e; }

struct Lauf {
  Ergebnis<std::string> antwort;
  Treiberattrappe treiber;
};

class Auftrag : public ::testing::Test {
 protected:
  void SetUp() override {
    stand = PdfiumStand{};
    spooler_.treiber.papiere = {A4, A5};
    spooler_.treiber.standard = standard_a4();
  }
  void TearDown() override {
    // Whatever the outcome, nothing of PDFium stays open.
    EXPECT_EQ(stand.dokumente, 0);
    EXPECT_EQ(stand.seiten_offen, 0);
    EXPECT_EQ(stand.bitmaps, 0);
  }
  Ergebnis<std::string> drucken(std::vector<std::pair<double, double>> seiten,
                                std::uint32_t kopien = 1, Fristpruefung frist = {}) {
    stand.seiten = std::move(seiten);
    if (!frist) frist = [] { return Ergebnis<void>(); };
    const std::vector<unsigned char> pdf = {'%', 'P', 'D', 'F', '-'};
    return pdf_drucken(f_, spooler_, "A4", pdf, kopien, "Rechnung", frist);
  }
  Treiberattrappe& treiber() { return spooler_.treiber; }

  PdfiumFunktionen f_ = pdfium();
  SpoolerAttrappe spooler_;
};

const std::string OHNE = R"({"ok":true,"seiten":1,"hinweise":[]})";

TEST_F(Auftrag, PaperMatching) {
  struct Fall {
    const char* name;
    std::vector<Papier> papiere;
    bool eigene;  // the driver keeps custom sizes
    std::pair<double, double> seite;
    std::int16_t papier;  // of the device's settings
    std::int16_t ausrichtung;
    std::string hinweise;
    bool seite_gedreht;  // the raster is turned a quarter
  };
  const Fall faelle[] = {
      {"A4 found", {A4, A5}, false, {210, 297}, 9, HOCHFORMAT, "", false},
      {"landscape on A4 turned by the driver", {A4}, false, {297, 210}, 9, QUERFORMAT, "", false},
      {"a landscape paper comes first", {A4, A4_QUER}, false, {297, 210}, 40, HOCHFORMAT, "", false},
      {"within 1 mm", {A5, A4}, false, {210.8, 296.4}, 9, HOCHFORMAT, "", false},
      {"within 3 mm after the custom sizes", {A4}, false, {212.5, 299}, 9, HOCHFORMAT, "", false},
      {"custom size kept", {A4}, true, {100, 150}, PAPIER_EIGEN, HOCHFORMAT, "", false},
      {"not found: driver default", {A4}, false, {100, 150}, 9, HOCHFORMAT, R"("papier_treiber")",
       false},
      {"no paper listed: built-in table", {}, true, {148, 210}, 11, HOCHFORMAT, "", false},
      {"label", {A4, ETIKETT}, false, {62, 29}, 120, HOCHFORMAT, "", false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    stand = PdfiumStand{};
    spooler_.treiber = {};
    treiber().papiere = f.papiere;
    treiber().standard = standard_a4();
    if (f.eigene) treiber().pruefen = nimmt_alles;
    const auto antwort = drucken({f.seite});
    ASSERT_TRUE(antwort) << antwort.fehler().text;
    EXPECT_EQ(*antwort, R"({"ok":true,"seiten":1,"hinweise":[)" + f.hinweise + "]}");
    ASSERT_EQ(treiber().geraete.size(), 1U);
    const Einstellung& e = treiber().geraete[0];
    EXPECT_EQ(e.papier, f.papier);
    EXPECT_EQ(e.ausrichtung, f.ausrichtung);
    EXPECT_EQ(e.skala, 100);
    EXPECT_EQ(e.treiberteil, "treiber");  // the driver's own part travels along
    ASSERT_EQ(treiber().bilder.size(), 1U);
    const Seitenbild& b = treiber().bilder[0];
    // True size: the page's own size at 300 dpi, from the sheet's corner.
    const double breite = (f.seite_gedreht ? f.seite.second : f.seite.first) / 25.4 * 300;
    const double hoehe = (f.seite_gedreht ? f.seite.first : f.seite.second) / 25.4 * 300;
    EXPECT_NEAR(b.breite, breite, 1);
    EXPECT_NEAR(b.hoehe, hoehe, 1);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
  }
}

TEST_F(Auftrag, AttemptsInOrder) {
  // 100 x 150 mm on a printer with A4 and A5 only: the three custom sizes, nothing listed.
  const auto versuche = papierversuche({A4, A5}, 100 * MM, 150 * MM);
  const std::vector<Papierversuch> erwartet = {EigenesPapier{1000, 1500, HOCHFORMAT, PAPIER_EIGEN},
                                               EigenesPapier{1000, 1500, HOCHFORMAT, 0},
                                               EigenesPapier{1500, 1000, QUERFORMAT, PAPIER_EIGEN}};
  EXPECT_EQ(versuche, erwartet);
  // A square paper fits either way; a square page has no turned custom size; the 3 mm
  // candidates follow, none repeated.
  const auto quadrat = papierversuche({{"Q", 1000, 1000, 7}, {"R", 1020, 1000, 8}}, 100 * MM,
                                      100 * MM);
  const std::vector<Papierversuch> q = {
      ListenPapier{"Q", 7, HOCHFORMAT}, ListenPapier{"Q", 7, QUERFORMAT},
      EigenesPapier{1000, 1000, HOCHFORMAT, PAPIER_EIGEN},
      EigenesPapier{1000, 1000, HOCHFORMAT, 0}, ListenPapier{"R", 8, HOCHFORMAT},
      ListenPapier{"R", 8, QUERFORMAT}};
  EXPECT_EQ(quadrat, q);
  // Equal deviation: not turned before turned, then list order.
  const auto k = papierkandidaten({A4, A4_QUER}, 297 * MM, 210 * MM, 1.0);
  ASSERT_EQ(k.size(), 2U);
  EXPECT_EQ(k[0].id, 40);
  EXPECT_FALSE(k[0].gedreht);
  EXPECT_EQ(k[1].id, 9);
  EXPECT_EQ(k[1].ausrichtung, QUERFORMAT);
  // Invalid entries are dropped: no number, the custom number, no size.
  EXPECT_EQ(gueltige_papiere({{"x", 100, 100, 0}, {"y", 100, 100, PAPIER_EIGEN}, {"z", 0, 100, 3},
                              {"n", 100, 100, -3}, A4}),
            std::vector<Papier>{A4});
}

TEST_F(Auftrag, DriverAnswers) {
  const EigenesPapier eigen{1000, 1500, HOCHFORMAT, PAPIER_EIGEN};
  const Einstellung gefragt = einstellung_fuer(standard_a4(), eigen, 1);
  EXPECT_EQ(gefragt.felder & (FELD_FORMNAME | FELD_PAPIER | FELD_LAENGE | FELD_BREITE),
            FELD_PAPIER | FELD_LAENGE | FELD_BREITE);
  EXPECT_TRUE(gefragt.formname.empty());
  EXPECT_TRUE(papier_behalten(eigen, gefragt, {A4}));
  Einstellung a = gefragt;
  a.breite = 1011;  // more than 1 mm off
  EXPECT_FALSE(papier_behalten(eigen, a, {A4}));
  a = gefragt;
  a.ausrichtung = QUERFORMAT;
  EXPECT_FALSE(papier_behalten(eigen, a, {A4}));
  // The driver swapped in a listed paper: kept when that paper is the size.
  a = gefragt;
  a.papier = 77;
  EXPECT_TRUE(papier_behalten(eigen, a, {{"100x150", 1005, 1495, 77}}));
  EXPECT_FALSE(papier_behalten(eigen, a, {A4, {"x", 1020, 1500, 77}}));
  // A number the driver does not list: the size decides.
  a.papier = 99;
  EXPECT_TRUE(papier_behalten(eigen, a, {A4}));
  a.felder &= ~FELD_LAENGE;
  EXPECT_FALSE(papier_behalten(eigen, a, {A4}));
  // A listed paper must keep its number and orientation.
  const ListenPapier liste{"A4", 9, QUERFORMAT};
  Einstellung l = einstellung_fuer(standard_a4(), liste, 1);
  EXPECT_TRUE(papier_behalten(liste, l, {A4}));
  l.felder &= ~FELD_AUSRICHTUNG;  // no orientation given counts as portrait
  EXPECT_FALSE(papier_behalten(liste, l, {A4}));
}

TEST_F(Auftrag, FormatsFollowTheFirstPageOfEach) {
  const auto t = formate_bilden({{210 * MM, 297 * MM}, {210.4 * MM, 297 * MM}, {210.6 * MM, 297 * MM},
                                 {100 * MM, 150 * MM}, {210 * MM, 297 * MM}});
  EXPECT_EQ(t.formate.size(), 3U);
  EXPECT_EQ(t.seite_format, (std::vector<std::size_t>{0, 0, 1, 2, 0}));
}

TEST_F(Auftrag, MixedSizesResetTheDeviceOnlyWhenTheSettingsDiffer) {
  const auto antwort = drucken({{210, 297}, {148, 210}, {148, 210}, {210, 297}, {210.6, 297}});
  ASSERT_TRUE(antwort) << antwort.fehler().text;
  EXPECT_EQ(*antwort, R"({"ok":true,"seiten":5,"hinweise":[]})");
  // Made for A4; reset to A5 and back to A4; the 210.6 mm format has the same settings as A4.
  ASSERT_EQ(treiber().geraete.size(), 3U);
  EXPECT_EQ(treiber().geraete[1].papier, 11);
  EXPECT_EQ(treiber().geraete[2].papier, 9);
  EXPECT_EQ(treiber().seitenmasse[1].breite, std::lround(148 / 25.4 * 300));
  EXPECT_EQ(treiber().titel, "Rechnung");
}

TEST_F(Auftrag, PagesOnTheWrongSheetAreTurnedOrMarked) {
  // The driver keeps nothing: the default A4 portrait takes every page.
  treiber().pruefen = [](const Einstellung&) { return std::optional<Einstellung>(); };
  const auto antwort = drucken({{297, 210}, {100, 150}});
  ASSERT_TRUE(antwort);
  EXPECT_EQ(*antwort, R"({"ok":true,"seiten":2,"hinweise":["papier_treiber","papier_gedreht"]})");
  // The landscape page is turned onto the portrait sheet.
  EXPECT_NEAR(treiber().bilder[0].breite, 210 / 25.4 * 300, 1);
  EXPECT_NEAR(treiber().bilder[0].hoehe, 297 / 25.4 * 300, 1);
  EXPECT_FLOAT_EQ(stand.matrizen.front().a, 0.0F);
}

TEST_F(Auftrag, Copies) {
  struct Fall {
    const char* name;
    std::int64_t treiber_kopien;
    std::vector<std::pair<double, double>> seiten;
    std::int16_t kopien_im_geraet;
    std::size_t gerasterte_seiten;
    bool einzeln;
  };
  const Fall faelle[] = {
      {"the driver copies", 10, {{210, 297}, {210, 297}}, 3, 2, false},
      {"the driver cannot", 1, {{210, 297}, {210, 297}}, 1, 6, true},
      {"the driver does not say", 0, {{210, 297}}, 1, 3, true},
      {"two formats", 10, {{210, 297}, {148, 210}}, 1, 6, true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    stand = PdfiumStand{};
    spooler_.treiber = {};
    treiber().papiere = {A4, A5};
    treiber().standard = standard_a4();
    treiber().kopien = f.treiber_kopien;
    const auto antwort = drucken(f.seiten, 3);
    ASSERT_TRUE(antwort);
    EXPECT_EQ(*antwort, "{\"ok\":true,\"seiten\":" + std::to_string(f.seiten.size()) +
                            ",\"hinweise\":[" + (f.einzeln ? "\"kopien_einzeln\"" : "") + "]}");
    EXPECT_EQ(treiber().geraete[0].kopien, f.kopien_im_geraet);
    EXPECT_EQ(treiber().bilder.size(), f.gerasterte_seiten);
  }
}

TEST_F(Auftrag, AFailingStepCleansUpAsItMust) {
  struct Fall {
    std::string schritt;
    int beim;
    std::vector<std::string> ende;  // the last entries of the record
  };
  const Fall faelle[] = {
      {"oeffnen", 1, {"oeffnen"}},
      {"standard", 1, {"standard", "zugang_weg"}},
      {"geraet", 1, {"geraet", "zugang_weg"}},
      {"beginnen", 1, {"beginnen", "geraet_weg", "zugang_weg"}},
      {"zuruecksetzen", 1, {"zuruecksetzen", "abbrechen", "geraet_weg", "zugang_weg"}},
      {"seite_beginnen", 2, {"seite_beginnen", "abbrechen", "geraet_weg", "zugang_weg"}},
      {"rastern", 1, {"rastern", "abbrechen", "geraet_weg", "zugang_weg"}},
      {"seite_beenden", 3, {"seite_beenden", "abbrechen", "geraet_weg", "zugang_weg"}},
      {"beenden", 1, {"beenden", "abbrechen", "geraet_weg", "zugang_weg"}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.schritt);
    stand = PdfiumStand{};
    spooler_.treiber = {};
    treiber().papiere = {A4, A5};
    treiber().standard = standard_a4();
    treiber().scheitert = f.schritt;
    treiber().scheitert_beim = f.beim;
    const auto antwort = drucken({{210, 297}, {148, 210}, {210, 297}});
    ASSERT_FALSE(antwort);
    EXPECT_EQ(antwort.fehler().art, Fehlerart::druck);
    EXPECT_EQ(antwort.fehler().text, f.schritt + " fehlgeschlagen");
    const auto& p = treiber().protokoll;
    ASSERT_GE(p.size(), f.ende.size());
    EXPECT_EQ(std::vector<std::string>(p.end() - static_cast<std::ptrdiff_t>(f.ende.size()), p.end()),
              f.ende);
    EXPECT_EQ(std::count(p.begin(), p.end(), "abbrechen"),
              std::count(f.ende.begin(), f.ende.end(), "abbrechen"));
    EXPECT_EQ(stand.dokumente, 0);
  }
}

TEST_F(Auftrag, DeadlineUnusableMeasuresAndAnUnloadablePage) {
  // The deadline passes before the third page: the started document is cancelled.
  int pruefungen = 0;
  const auto spaet = drucken({{210, 297}, {210, 297}, {210, 297}}, 1, [&]() -> Ergebnis<void> {
    if (++pruefungen < 5) return {};
    return fehlschlag(fehler_aus_text(Fehlerart::zeitlimit, "Zeitlimit von 2 Minuten überschritten"));
  });
  ASSERT_FALSE(spaet);
  EXPECT_EQ(spaet.fehler().art, Fehlerart::zeitlimit);
  EXPECT_EQ(treiber().bilder.size(), 2U);
  EXPECT_EQ(std::count(treiber().protokoll.begin(), treiber().protokoll.end(), "abbrechen"), 1);

  spooler_.treiber.protokoll.clear();
  treiber().masse = Geraetemasse{300, 300, 0, 3508, 0, 0};
  const auto ohne = drucken({{210, 297}});
  ASSERT_FALSE(ohne);
  EXPECT_EQ(ohne.fehler().art, Fehlerart::druck);
  EXPECT_EQ(ohne.fehler().text, "Treiber meldet keine Papiergröße");
  EXPECT_EQ(std::count(treiber().protokoll.begin(), treiber().protokoll.end(), "abbrechen"), 1);

  treiber().masse.reset();
  spooler_.treiber.protokoll.clear();
  stand.nicht_ladbar = 1;
  const auto kaputt = drucken({{210, 297}, {210, 297}});
  ASSERT_FALSE(kaputt);
  EXPECT_EQ(kaputt.fehler().art, Fehlerart::kein_pdf);
  EXPECT_EQ(kaputt.fehler().text, "Seite 2 nicht lesbar");
  EXPECT_EQ(std::count(treiber().protokoll.begin(), treiber().protokoll.end(), "abbrechen"), 1);
}

TEST_F(Auftrag, DocumentChecksComeBeforeThePrinter) {
  struct Fall {
    unsigned long ladefehler;
    int seitenzahl;
    std::vector<std::pair<double, double>> seiten;
    Fehlerart art;
    std::string text;
  };
  const Fall faelle[] = {
      {4, -1, {}, Fehlerart::kein_pdf, "PDF ist mit Passwort geschützt"},
      {5, -1, {}, Fehlerart::kein_pdf, "PDF mit nicht unterstützter Verschlüsselung"},
      {3, -1, {}, Fehlerart::kein_pdf, "PDF nicht lesbar (PDFium-Fehler 3)"},
      {0, 0, {}, Fehlerart::kein_pdf, "PDF ohne Seiten"},
      {0, 10001, {}, Fehlerart::zu_gross, "mehr als 10000 Seiten"},
      {0, -1, {{210, 297}, {4, 4}}, Fehlerart::kein_pdf, "Seite 2: Größe nicht druckbar"},
      {0, -1, {{3300, 297}}, Fehlerart::kein_pdf, "Seite 1: Größe nicht druckbar"},
      {0, -1, {{210, 4.99}}, Fehlerart::kein_pdf, "Seite 1: Größe nicht druckbar"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.text);
    stand = PdfiumStand{};
    spooler_.treiber.protokoll.clear();
    stand.ladefehler = f.ladefehler;
    stand.seitenzahl = f.seitenzahl;
    const auto antwort = drucken(f.seiten);
    ASSERT_FALSE(antwort);
    EXPECT_EQ(antwort.fehler().art, f.art);
    EXPECT_EQ(antwort.fehler().text, f.text);
    EXPECT_TRUE(treiber().protokoll.empty());
  }
  // Sizes just inside the limits print.
  stand = PdfiumStand{};
  EXPECT_TRUE(drucken({{5.01, 3276.6}}));
}

TEST(Seitenraster, BandsCoverThePageAtItsSize) {
  // Unturned: the page's corners go to the raster's, shifted by the band's first row.
  const FS_MATRIX m = band_matrix(100, 200, 1000, 2000, false, 500);
  EXPECT_FLOAT_EQ(m.a * 100 + m.e, 1000);
  EXPECT_FLOAT_EQ(m.d * 200 + m.f, 1500);
  EXPECT_FLOAT_EQ(m.f, -500);
  // Turned a quarter clockwise onto a 2000 x 1000 raster: top left to top right, top right to
  // bottom right.
  const FS_MATRIX g = band_matrix(100, 200, 2000, 1000, true, 0);
  auto abbild = [&](double u, double v) {
    return std::pair<double, double>(g.a * u + g.c * v + g.e, g.b * u + g.d * v + g.f);
  };
  EXPECT_EQ(abbild(0, 0), (std::pair<double, double>(2000, 0)));
  EXPECT_EQ(abbild(100, 0), (std::pair<double, double>(2000, 1000)));
  EXPECT_EQ(abbild(0, 200), (std::pair<double, double>(0, 0)));
  // A band stays within its bytes whatever the page: 1000 x 1000 mm at 300 dpi, and at least one row.
  const std::int32_t breit = 11811;
  EXPECT_LE(static_cast<std::size_t>(bandhoehe(breit, breit)) * breit * 4, BAND_BYTES);
  EXPECT_EQ(bandhoehe(2000000, 10), 1);
  EXPECT_EQ(bandhoehe(100, 7), 7);
}

// Bitmaps of their own for the band source: what each held when PDFium was asked to draw.
struct Bitmapstand {
  std::deque<std::vector<std::uint8_t>> bitmaps;
  std::int32_t breite = 0;
  std::vector<std::uint8_t> vorher;  // the bitmap's bytes as the last drawing found them
} bitmapstand;

FPDF_BITMAP eigene_bitmap(int b, int h, int) {
  bitmapstand.breite = b;
  bitmapstand.bitmaps.emplace_back(static_cast<std::size_t>(b) * static_cast<std::size_t>(h) * 4, 0);
  return reinterpret_cast<FPDF_BITMAP>(&bitmapstand.bitmaps.back());
}
void* eigener_puffer(FPDF_BITMAP b) { return reinterpret_cast<std::vector<std::uint8_t>*>(b)->data(); }
int eigener_abstand(FPDF_BITMAP) { return 4 * bitmapstand.breite; }
void eigene_weg(FPDF_BITMAP) {}
void zeichnen_merken(FPDF_BITMAP b, FPDF_PAGE, const FS_MATRIX*, const FS_RECTF*, int) {
  bitmapstand.vorher = *reinterpret_cast<std::vector<std::uint8_t>*>(b);
}

TEST(Seitenraster, RowsReportedWhiteAreNotMadeWhiteAgain) {
  bitmapstand = Bitmapstand{};
  PdfiumFunktionen f;
  f.FPDFBitmap_Create = eigene_bitmap;
  f.FPDFBitmap_GetBuffer = eigener_puffer;
  f.FPDFBitmap_GetStride = eigener_abstand;
  f.FPDFBitmap_Destroy = eigene_weg;
  f.FPDF_RenderPageBitmapWithMatrix = zeichnen_merken;
  f.FPDF_GetFormType = ohne_formular;
  const auto formular = Formularschicht::oeffnen(f, nullptr);
  ASSERT_TRUE(formular);
  Seitenbild bild;
  bild.breite = 3;
  bild.hoehe = 40;
  bild.bandhoehe = 4;
  Bandspeicher speicher(f, false);
  const Bandquelle quelle = seitenraster(f, nullptr, 10, 100, bild, false, **formular, speicher);
  constexpr std::size_t ZEILE = 12;
  // Each band below is drawn into the bitmap the band two before it used, with ink left in its
  // first and last row; `gemeldet`: the rows then reported white of that earlier band, and
  // whether the report came while the bitmap still held it. The rows below the report are
  // made white before drawing, the rows reported are drawn on as they are.
  const struct {
    std::int32_t gemeldet;
    bool rechtzeitig;
  } faelle[] = {
      {0, true},   // nothing reported
      {4, true},   // the whole band
      {2, true},   // its first two rows
      {4, false},  // after the bitmap was handed out again: ignored
      {9, true},   // more rows than the band has
  };
  std::vector<Band> baender;  // every band drawn, in order
  const auto zeichnen = [&] {
    auto band = quelle(0, 4);
    ASSERT_TRUE(band);
    baender.push_back(*band);
  };
  const auto mit_tinte = [&](const Band& band) {
    auto* bytes = const_cast<std::uint8_t*>(band.daten);
    std::fill_n(bytes, 4 * ZEILE, 0xFF);
    bytes[0] = bytes[3 * ZEILE + 5] = 0x00;  // ink in the first and the last row
  };
  zeichnen();
  zeichnen();
  for (const auto& fall : faelle) {
    SCOPED_TRACE(std::to_string(fall.gemeldet) + (fall.rechtzeitig ? "" : " late"));
    const Band frueher = baender[baender.size() - GUELTIGE_BAENDER];
    mit_tinte(frueher);
    if (fall.rechtzeitig) {
      frueher.weiss_melden(fall.gemeldet);
    } else {
      zeichnen();
      frueher.weiss_melden(fall.gemeldet);
      mit_tinte(frueher);
      for (int i = 1; i < GUELTIGE_BAENDER; ++i) zeichnen();
    }
    zeichnen();
    ASSERT_EQ(baender.back().daten, frueher.daten);
    const std::int32_t weiss = fall.rechtzeitig ? std::min(fall.gemeldet, 4) : 0;
    EXPECT_EQ(bitmapstand.vorher[0], weiss > 0 ? 0x00 : 0xFF);
    EXPECT_EQ(bitmapstand.vorher[3 * ZEILE + 5], weiss > 3 ? 0x00 : 0xFF);
    EXPECT_EQ(std::count(bitmapstand.vorher.begin(), bitmapstand.vorher.end(), 0xFF),
              48 - (weiss > 0 ? 1 : 0) - (weiss > 3 ? 1 : 0));
  }
  EXPECT_EQ(bitmapstand.bitmaps.size(), static_cast<std::size_t>(GUELTIGE_BAENDER));
}

}  // namespace
}  // namespace quorva::druckhelfer
