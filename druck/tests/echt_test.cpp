// True size on the private CUPS server: frame PDFs and the test pages printed by the built
// helper, the spooled output read back with Ghostscript, paper and frame measured.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "formular_pdf.hpp"
#include "helfer_lauf.hpp"
#include "pdf/pdf_schreiber.hpp"

namespace quorva::druckhelfer::test {
namespace {

namespace fs = std::filesystem;
constexpr double MM = 72.0 / 25.4;
constexpr int LESE_DPI = 400;

// A page with a 0.5 pt frame whose line runs 1 mm inside every edge.
PdfSeite rahmenseite(double breite_mm, double hoehe_mm) {
  const double b = breite_mm * MM;
  const double h = hoehe_mm * MM;
  return {b, h,
          "0 G 0.5 w " + pdf_zahl(MM) + " " + pdf_zahl(MM) + " " + pdf_zahl(b - 2 * MM) + " " +
              pdf_zahl(h - 2 * MM) + " re S"};
}

struct Graubild {
  int breite = 0;
  int hoehe = 0;
  std::string pixel;
  bool dunkel(int x, int y) const {
    return static_cast<unsigned char>(pixel[static_cast<std::size_t>(y) * breite + x]) < 160;
  }
};

Graubild pgm_lesen(const fs::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  std::string kennung;
  int hoechst = 0;
  Graubild bild;
  ein >> kennung;
  // Ghostscript writes a comment line after the magic number.
  while (ein >> std::ws && ein.peek() == '#') {
    std::string kommentar;
    std::getline(ein, kommentar);
  }
  ein >> bild.breite >> bild.hoehe >> hoechst;
  ein.get();
  // A colour page (P6) has three bytes a pixel.
  const std::size_t kanaele = kennung == "P6" ? 3 : 1;
  bild.pixel.resize(kanaele * static_cast<std::size_t>(bild.breite) * bild.hoehe);
  ein.read(bild.pixel.data(), static_cast<std::streamsize>(bild.pixel.size()));
  return bild;
}

// Distance in mm from the edge to the middle of the first dark line met walking inwards.
double abstand(const Graubild& b, bool waagrecht, bool von_vorn, int quer) {
  const int laenge = waagrecht ? b.breite : b.hoehe;
  int erster = -1;
  int letzter = -1;
  for (int i = 0; i < laenge / 4; ++i) {
    const int p = von_vorn ? i : laenge - 1 - i;
    const bool d = waagrecht ? b.dunkel(p, quer) : b.dunkel(quer, p);
    if (d && erster < 0) erster = i;
    if (!d && erster >= 0) {
      letzter = i - 1;
      break;
    }
  }
  if (erster < 0 || letzter < 0) return -1;
  return (erster + letzter + 1) / 2.0 / LESE_DPI * 25.4;
}

class Echt : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("CUPS_SERVER");
    ASSERT_NE(server, nullptr) << "CUPS_SERVER must name the private server's socket";
    server_ = server;
    ordner_ = neuer_ordner("druck-echt");
  }
  void TearDown() override { fs::remove_all(ordner_); }

  // Runs the helper, waits until the queue has spooled the job and returns its pages, read by
  // Ghostscript's device `geraet` (pgmraw or ppmraw) at `dpi`.
  std::vector<Graubild> drucken(const std::string& schlange, std::vector<std::string> argumente,
                                const std::string& antwort, const std::string& geraet = "pgmraw",
                                int dpi = LESE_DPI) {
    const fs::path ausgabe = fs::path(server_).parent_path() / "ausgabe" / schlange;
    fs::remove(ausgabe);
    const Lauf lauf = helfer_starten({std::move(argumente),
                                      {"CUPS_SERVER=" + server_, "HOME=" + ordner_.string()},
                                      {}, {}, std::chrono::seconds(120)});
    EXPECT_EQ(lauf.ausgabe, antwort + "\n");
    EXPECT_EQ(lauf.code, 0);
    for (int i = 0; i < 600; ++i) {
      const std::string offen = test::befehl_ausgabe("lpstat -h " + server_ + " -o " + schlange + " 2>&1");
      if (offen.empty() && fs::exists(ausgabe)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const fs::path seiten = ordner_ / ("seite-" + schlange);
    fs::remove_all(seiten);
    fs::create_directories(seiten);
    const std::string gs = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=" + geraet + " -r" +
                           std::to_string(dpi) + " -sOutputFile=" + (seiten / "%03d.pgm").string() +
                           " " + ausgabe.string() + " 2>&1";
    EXPECT_EQ(test::befehl_ausgabe(gs), "");
    std::vector<Graubild> bilder;
    for (int i = 1;; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d.pgm", i);
      if (!fs::exists(seiten / name)) break;
      bilder.push_back(pgm_lesen(seiten / name));
    }
    return bilder;
  }

  std::string pdf_datei(const std::string& name, const std::vector<PdfSeite>& seiten) {
    const fs::path pfad = ordner_ / name;
    std::ofstream(pfad, std::ios::binary) << pdf_dokument(seiten, "Rahmen");
    return pfad.string();
  }

  std::string server_;
  fs::path ordner_;
};

void erwarte_bogen(const Graubild& b, double breite_mm, double hoehe_mm, bool rahmen) {
  EXPECT_NEAR(b.breite * 25.4 / LESE_DPI, breite_mm, 0.3);
  EXPECT_NEAR(b.hoehe * 25.4 / LESE_DPI, hoehe_mm, 0.3);
  if (!rahmen) return;
  // Away from the middle, where a test page has its text, and half-way between two ruler ticks.
  auto zwischen = [](double mm) {
    return static_cast<int>(std::lround((std::floor(mm) + 0.5) / 25.4 * LESE_DPI));
  };
  const int zeile = zwischen(hoehe_mm * 0.37);
  const int spalte = zwischen(breite_mm * 0.41);
  EXPECT_NEAR(abstand(b, true, true, zeile), 1.0, 0.2) << "left";
  EXPECT_NEAR(abstand(b, true, false, zeile), 1.0, 0.2) << "right";
  EXPECT_NEAR(abstand(b, false, true, spalte), 1.0, 0.2) << "top";
  EXPECT_NEAR(abstand(b, false, false, spalte), 1.0, 0.2) << "bottom";
}

TEST_F(Echt, FramePdfsPrintAtTrueSize) {
  struct Fall {
    std::string schlange;
    std::vector<std::pair<double, double>> seiten;
  };
  const Fall faelle[] = {
      {"A4", {{210, 297}}},
      {"Etikett", {{62, 29}}},
      {"Versand", {{100, 150}}},
      {"A4", {{297, 210}}},
      {"A4", {{210, 297}, {148, 210}, {297, 210}, {215.9, 279.4}}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.schlange + " " + std::to_string(f.seiten.size()) + " " +
                 std::to_string(f.seiten[0].first));
    std::vector<PdfSeite> seiten;
    for (const auto& [b, h] : f.seiten) seiten.push_back(rahmenseite(b, h));
    const std::string datei = pdf_datei("rahmen.pdf", seiten);
    const auto bilder = drucken(f.schlange, {"drucken", "--drucker", f.schlange, "--datei", datei},
                                R"({"ok":true,"seiten":)" + std::to_string(f.seiten.size()) +
                                    R"(,"hinweise":[]})");
    ASSERT_EQ(bilder.size(), f.seiten.size());
    for (std::size_t i = 0; i < bilder.size(); ++i) {
      SCOPED_TRACE(i);
      erwarte_bogen(bilder[i], f.seiten[i].first, f.seiten[i].second, true);
    }
  }
}

TEST_F(Echt, CopiesAndTestPages) {
  const std::string datei = pdf_datei("zwei.pdf", {rahmenseite(210, 297), rahmenseite(210, 297)});
  const auto kopien = drucken("A4", {"drucken", "--drucker", "A4", "--datei", datei, "--kopien", "3"},
                              R"({"ok":true,"seiten":2,"hinweise":[]})");
  EXPECT_EQ(kopien.size(), 6U);

  const struct {
    std::string schlange, format;
    double breite, hoehe;
  } proben[] = {{"A4", "a4", 210, 297}, {"Etikett", "etikett", 62, 29}, {"Versand", "versand", 100, 150}};
  for (const auto& p : proben) {
    SCOPED_TRACE(p.format);
    const auto bilder = drucken(p.schlange, {"probedruck", "--drucker", p.schlange, "--format", p.format},
                                R"({"ok":true,"seiten":1,"hinweise":[]})");
    ASSERT_EQ(bilder.size(), 1U);
    erwarte_bogen(bilder[0], p.breite, p.hoehe, true);
  }
}

// A colour printer gets a page without colour as one byte a pixel, read as RGB; a page with one
// spot of colour as the RGB image. Printed side by side, the two pages agree to the pixel but
// for the spot, on a colour device and on a grey one: grey levels, fills, a scaled image.
TEST_F(Echt, APageWithoutColourPrintsAsItsRgbImage) {
  PdfBild verlauf{256, 4, {}};
  for (int y = 0; y < verlauf.hoehe; ++y) {
    for (int x = 0; x < verlauf.breite; ++x) verlauf.rgb.append(3, static_cast<char>(x));
  }
  std::string inhalt = rahmenseite(210, 297).inhalt + "\nq " + pdf_zahl(180 * MM) + " 0 0 " +
                       pdf_zahl(12 * MM) + " " + pdf_zahl(15 * MM) + " " + pdf_zahl(250 * MM) +
                       " cm /Logo Do Q\n";
  for (int i = 0; i < 16; ++i) {
    inhalt += pdf_zahl(i / 15.0) + " g " + pdf_zahl((15 + 11 * i) * MM) + " " +
              pdf_zahl(200 * MM) + " " + pdf_zahl(9 * MM) + " " + pdf_zahl(30 * MM) + " re f\n";
  }
  inhalt += "0 g BT /F1 11 Tf " + pdf_zahl(20 * MM) + " " + pdf_zahl(150 * MM) +
            " Td (Graustufen und Schrift) Tj ET\n";
  // The spot: 180 to 185 mm from the left, 272 to 277 mm from the top.
  const std::string fleck = "1 0 0 rg " + pdf_zahl(180 * MM) + " " + pdf_zahl(20 * MM) + " " +
                            pdf_zahl(5 * MM) + " " + pdf_zahl(5 * MM) + " re f\n";
  const fs::path datei = ordner_ / "grau.pdf";
  std::ofstream(datei, std::ios::binary)
      << pdf_dokument({{210 * MM, 297 * MM, inhalt}, {210 * MM, 297 * MM, inhalt + fleck}},
                      "Graustufen", verlauf);
  constexpr int DPI = 300;  // the queue's own resolution
  const auto px = [](double mm) { return static_cast<int>(mm / 25.4 * DPI); };
  for (const std::string geraet : {"ppmraw", "pgmraw"}) {
    SCOPED_TRACE(geraet);
    const auto bilder = drucken("A4", {"drucken", "--drucker", "A4", "--datei", datei.string()},
                                R"({"ok":true,"seiten":2,"hinweise":[]})", geraet, DPI);
    ASSERT_EQ(bilder.size(), 2U);
    // Only the first page is in the form without colour.
    std::ifstream ps(fs::path(server_).parent_path() / "ausgabe" / "A4", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(ps)), std::istreambuf_iterator<char>());
    const std::size_t erste = text.find("/MultipleDataSources true");
    EXPECT_NE(erste, std::string::npos);
    EXPECT_EQ(text.find("/MultipleDataSources true", erste + 1), std::string::npos);

    const Graubild& grau = bilder[0];
    const Graubild& bunt = bilder[1];
    ASSERT_EQ(grau.breite, bunt.breite);
    ASSERT_EQ(grau.pixel.size(), bunt.pixel.size());
    const std::size_t kanaele = grau.pixel.size() / (static_cast<std::size_t>(grau.breite) * grau.hoehe);
    std::size_t anders = 0;
    std::size_t stufen = 0;  // grey levels seen on the page without colour
    std::vector<bool> gesehen(256, false);
    for (int y = 0; y < grau.hoehe; ++y) {
      for (int x = 0; x < grau.breite; ++x) {
        const std::size_t i = kanaele * (static_cast<std::size_t>(y) * grau.breite + x);
        const auto stufe = static_cast<unsigned char>(grau.pixel[i]);
        if (!gesehen[stufe]) ++stufen;
        gesehen[stufe] = true;
        const bool im_fleck = x >= px(179) && x < px(186) && y >= px(271) && y < px(278);
        if (!im_fleck && grau.pixel.compare(i, kanaele, bunt.pixel, i, kanaele) != 0) ++anders;
      }
    }
    EXPECT_EQ(anders, 0U);
    EXPECT_GE(stufen, 250U);
    const std::size_t fleck_mitte =
        kanaele * (static_cast<std::size_t>(px(274.5)) * grau.breite + px(182.5));
    EXPECT_NE(grau.pixel.compare(fleck_mitte, kanaele, bunt.pixel, fleck_mitte, kanaele), 0);
  }
}

// Forms print as a viewer prints them: the boxes of their fields, and the values however the
// form holds them. Our own forms, and the spooler's own blank form filled in two ways.
TEST_F(Echt, FormsPrintTheirFieldBoxesAndValues) {
  struct Fall {
    std::string name;
    std::string datei;
    std::vector<Feld> felder;
    double seitenhoehe;
    bool werte;
    bool kaesten;  // the spooler's form draws its lines on the page, not as field boxes
  };
  std::vector<Fall> faelle;
  for (const Formularfall& e : FORMULARARTEN) {
    const fs::path pfad = ordner_ / (std::string("formular-") + std::to_string(faelle.size()) + ".pdf");
    std::ofstream(pfad, std::ios::binary) << formular_pdf(e.art);
    faelle.push_back({e.name, pfad.string(), testfelder(), A4_HOEHE_PT, e.art != Formularart::leer, true});
  }
  const fs::path sichtbarkeit = ordner_ / "sichtbarkeit.pdf";
  std::ofstream(sichtbarkeit, std::ios::binary)
      << formular_pdf(Formularart::werte_im_aussehen, sichtbarkeitsfelder());
  faelle.push_back({"fields printed, on screen only, printed only, hidden", sichtbarkeit.string(),
                    sichtbarkeitsfelder(), A4_HOEHE_PT, true, true});
  const std::string wert = "Quorva 43";
  const CupsFormulare cups = cups_formulare(ordner_, wert);
  faelle.push_back({"spooler's form, blank", cups.leer.string(), cups_felder(wert), 842, false, false});
  faelle.push_back({"spooler's form, NeedAppearances", cups.need_appearances.string(),
                    cups_felder(wert), 842, true, false});
  faelle.push_back({"spooler's form, appearances by qpdf", cups.werte_im_aussehen.string(),
                    cups_felder(wert), 842, true, false});
  constexpr int DPI = 300;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto bilder = drucken("A4", {"drucken", "--drucker", "A4", "--datei", f.datei},
                                R"({"ok":true,"seiten":1,"hinweise":[]})", "pgmraw", DPI);
    ASSERT_EQ(bilder.size(), 1U);
    const Graubild& b = bilder[0];
    const auto grau = [&b](int x, int y) {
      if (x < 0 || y < 0 || x >= b.breite || y >= b.hoehe) return 255;
      return static_cast<int>(static_cast<unsigned char>(b.pixel[static_cast<std::size_t>(y) * b.breite + x]));
    };
    for (const Feld& feld : f.felder) {
      SCOPED_TRACE(feld.name);
      const Feldbefund befund = feld_ansehen(grau, DPI, f.seitenhoehe, feld);
      if (f.kaesten && feld.gedruckt()) {
        EXPECT_GT(befund.rand, 0.9);
      } else if (f.kaesten) {
        EXPECT_EQ(befund.rand, 0.0);
      }
      if (f.werte && feld.gedruckt()) {
        EXPECT_GT(befund.innen, feld.wert.size() * 40);
      } else {
        EXPECT_EQ(befund.innen, 0U);
      }
    }
  }
}

}  // namespace
}  // namespace quorva::druckhelfer::test
