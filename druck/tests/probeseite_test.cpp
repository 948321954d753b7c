// The test pages and the PDF writer: number and text forms, the content of each format, and
// the finished documents read by PDFium, qpdf and poppler.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "helfer_lauf.hpp"
#include "drucker/postscript.hpp"
#include "pdf/pdf_schreiber.hpp"
#include "pdfium/pdfium.hpp"
#include "probeseite/probeseite.hpp"

namespace quorva::druckhelfer {
namespace {

namespace fs = std::filesystem;
constexpr double MM = 72.0 / 25.4;

std::size_t zaehlen(const std::string& text, const std::regex& muster) {
  return static_cast<std::size_t>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), muster), std::sregex_iterator()));
}

// The numbers of the PDF and PostScript texts, also under the locales with a decimal comma (a
// process that set its locale from the environment would get them from printf).
TEST(PdfSchreiber, NumbersAndTexts) {
  const std::pair<double, const char*> zahlen[] = {
      {2.834645669291339, "2.8346"}, {595.2755905511812, "595.2756"}, {0, "0"}, {16, "16"},
      {11.2, "11.2"}, {0.5, "0.5"}, {-0.00001, "0"}, {-3.25, "-3.25"}};
  const std::pair<double, const char*> mm[] = {
      {210, "210"}, {101.6, "101,6"}, {99.99999999999999, "100"}, {62.04, "62"}, {152.45, "152,5"}};
  const std::string vorher = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* gebiet : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_NUMERIC, gebiet), nullptr) << gebiet << " missing: tools/setup generates it";
    for (const auto& [wert, text] : zahlen) EXPECT_EQ(pdf_zahl(wert), text) << gebiet;
    for (const auto& [wert, text] : mm) EXPECT_EQ(mm_text(wert), text) << gebiet;
    std::string ps_text;
    Postscript ps(
        [&ps_text](std::string_view teil) -> Ergebnis<void> {
          ps_text += teil;
          return {};
        },
        false);
    ASSERT_TRUE(ps.seite_beginnen(595.2755905511812, 841.8897637795276));
    EXPECT_NE(ps_text.find("/PageSize [595.2756 841.8898]"), std::string::npos) << gebiet << ps_text;
  }
  std::setlocale(LC_NUMERIC, vorher.c_str());
  EXPECT_EQ(winansi("a4 · 210 × 297 mm – Größe—ü€"), "a4 \xB7 210 \xD7 297 mm \x96 Gr\xF6\xDF" "e\x97\xFC?");
  EXPECT_EQ(pdf_textstring("a(b)\\c\x96\xB7\xD7\n"), "(a\\(b\\)\\\\c\\226\\267\\327\\012)");
  // Helvetica: "'" 191 and "`" 333; the en dash and umlauts count 556.
  EXPECT_DOUBLE_EQ(textbreite("'`", 1000), 524);
  EXPECT_DOUBLE_EQ(textbreite("–äW", 10), 5.56 + 5.56 + 9.44);
  EXPECT_EQ(pdf_titel("Quorva Suite"), "(Quorva Suite)");
  EXPECT_EQ(pdf_titel("a–\U0001F600"), "<FEFF00612013D83DDE00>");
  EXPECT_EQ(pdf_rechteck(0, 0, 595.2755905511812, 841.8897637795277), "[0 0 595.2756 841.8898]");
}

TEST(Probeseite, Sizes) {
  const auto a4 = probeseite_groesse(Druckformat::a4, std::nullopt);
  EXPECT_DOUBLE_EQ(a4.first, 595.2755905511812);
  EXPECT_DOUBLE_EQ(a4.second, 841.8897637795277);
  const auto versand = probeseite_groesse(Druckformat::versand, {{10 * MM, 10 * MM}});
  EXPECT_DOUBLE_EQ(versand.first, 283.46456692913387);
  EXPECT_DOUBLE_EQ(versand.second, 425.19685039370086);
  const auto etikett = probeseite_groesse(Druckformat::etikett, std::nullopt);
  EXPECT_DOUBLE_EQ(etikett.first, 175.74803149606302);
  EXPECT_DOUBLE_EQ(etikett.second, 82.20472440944883);
  const auto eigen = probeseite_groesse(Druckformat::etikett, {{101.6 * MM, 152.4 * MM}});
  EXPECT_DOUBLE_EQ(eigen.first, 101.6 * MM);
  // A sheet outside 5 to 3276.7 mm, or not finite, is not used.
  for (const auto& bogen : {std::pair<double, double>(4.9 * MM, 50 * MM),
                            std::pair<double, double>(50 * MM, 3276.8 * MM),
                            std::pair<double, double>(50 * MM, std::nan(""))}) {
    EXPECT_DOUBLE_EQ(probeseite_groesse(Druckformat::etikett, bogen).first, 175.74803149606302);
  }
}

TEST(Probeseite, ContentPerFormat) {
  struct Fall {
    Druckformat format;
    std::pair<double, double> groesse;
    std::size_t oben, links;           // ticks
    std::string erste_marke, letzte_marke_oben, letzte_marke_links;
    std::string zweite_zeile;
    std::string marken_groesse;
  };
  const Fall faelle[] = {
      {Druckformat::a4, probeseite_groesse(Druckformat::a4, std::nullopt), 210, 297, "10", "200",
       "290", "(a4 \\267 210 \\327 297 mm)", "6"},
      {Druckformat::etikett, probeseite_groesse(Druckformat::etikett, std::nullopt), 62, 29, "10",
       "50", "20", "(etikett \\267 62 \\327 29 mm)", "4.8333"},
      {Druckformat::versand, probeseite_groesse(Druckformat::versand, std::nullopt), 99, 150, "10",
       "90", "140", "(versand \\267 100 \\327 150 mm)", "6"},
      {Druckformat::etikett, {101.6 * MM, 152.4 * MM}, 101, 152, "10", "90", "140",
       "(etikett \\267 101,6 \\327 152,4 mm)", "6"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.zweite_zeile);
    const std::string c = probeseite_inhalt(f.format, f.groesse.first, f.groesse.second);
    EXPECT_EQ(c.rfind("0 G 0 g\n0.5 w 2.8346 2.8346 ", 0), 0U);
    EXPECT_EQ(zaehlen(c, std::regex(" " + pdf_zahl(f.groesse.second) + " m ")), f.oben);
    EXPECT_EQ(zaehlen(c, std::regex("\n0 [0-9.-]+ m ")), f.links);
    const std::regex marke("BT /F1 " + f.marken_groesse + " Tf [0-9.-]+ [0-9.-]+ Td \\(([0-9]+)\\) Tj ET");
    std::vector<std::string> marken;
    for (auto i = std::sregex_iterator(c.begin(), c.end(), marke); i != std::sregex_iterator(); ++i) {
      marken.push_back((*i)[1]);
    }
    ASSERT_FALSE(marken.empty());
    EXPECT_EQ(marken.front(), f.erste_marke);
    EXPECT_NE(std::find(marken.begin(), marken.end(), f.letzte_marke_oben), marken.end());
    EXPECT_EQ(marken.back(), f.letzte_marke_links);
    EXPECT_NE(c.find(f.zweite_zeile + " Tj ET\n"), std::string::npos);
    EXPECT_NE(c.find("(Quorva Suite \\226 Probedruck) Tj ET\n"), std::string::npos);
  }
  // The label's title shrinks until it fits 0.7 of the width: 62 mm is 175.748 pt.
  const std::string c = probeseite_inhalt(Druckformat::etikett, 175.74803149606302, 82.20472440944883);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(c, m, std::regex("BT /F1 ([0-9.]+) Tf [^\n]*\\(Quorva")));
  const double t = std::stod(m[1]);
  EXPECT_LE(textbreite(PROBETITEL, t), 0.7 * 175.74803149606302);
  EXPECT_GT(textbreite(PROBETITEL, t + 0.25), 0.7 * 175.74803149606302);
  // The labels stop 3 mm before the edge: 210 on A4 only on the left ruler, 200 on both.
  const std::string a4 = probeseite_inhalt(Druckformat::a4, 595.2755905511812, 841.8897637795277);
  EXPECT_EQ(zaehlen(a4, std::regex("\\(210\\) Tj")), 1U);
  EXPECT_EQ(zaehlen(a4, std::regex("\\(200\\) Tj")), 2U);
}

// The pinned PDFium, loaded directly.
struct Pdfium {
  void* b = ::dlopen(QUORVA_PDFIUM_PFAD, RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F f(const char* name) {
    return reinterpret_cast<F>(::dlsym(b, name));
  }
};

TEST(Probeseite, DocumentsOpenInPdfiumAndPassQpdf) {
  Pdfium p;
  ASSERT_NE(p.b, nullptr) << ::dlerror();
  p.f<void (*)()>("FPDF_InitLibrary")();
  auto laden = p.f<FPDF_DOCUMENT (*)(const void*, std::size_t, const char*)>("FPDF_LoadMemDocument64");
  auto anzahl = p.f<int (*)(FPDF_DOCUMENT)>("FPDF_GetPageCount");
  auto groesse = p.f<int (*)(FPDF_DOCUMENT, int, FS_SIZEF*)>("FPDF_GetPageSizeByIndexF");
  auto schliessen = p.f<void (*)(FPDF_DOCUMENT)>("FPDF_CloseDocument");

  const fs::path ordner = fs::temp_directory_path() / ("druck-probe-" + std::to_string(::getpid()));
  fs::create_directories(ordner);
  for (const Druckformat format : {Druckformat::a4, Druckformat::etikett, Druckformat::versand}) {
    const std::string wort(format_wort(format));
    SCOPED_TRACE(wort);
    const auto [b, h] = probeseite_groesse(format, std::nullopt);
    const std::string pdf = probeseite_pdf(format, b, h);
    EXPECT_EQ(pdf.rfind("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", 0), 0U);
    EXPECT_NE(pdf.find("/MediaBox " + pdf_rechteck(0, 0, b, h)), std::string::npos);
    EXPECT_NE(pdf.find("<< /Producer (Quorva Suite) /Title <FEFF0051"), std::string::npos);
    // Every cross-reference entry points at its object.
    const auto xref = pdf.rfind("xref\n0 7\n");
    ASSERT_NE(xref, std::string::npos);
    for (int n = 1; n <= 6; ++n) {
      const std::size_t versatz = std::stoul(pdf.substr(xref + 9 + 20 * static_cast<std::size_t>(n), 10));
      EXPECT_EQ(pdf.compare(versatz, 8, std::to_string(n) + " 0 obj\n"), 0);
    }
    EXPECT_NE(pdf.find("startxref\n" + std::to_string(xref) + "\n%%EOF\n"), std::string::npos);

    FPDF_DOCUMENT d = laden(pdf.data(), pdf.size(), nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(anzahl(d), 1);
    FS_SIZEF g{};
    ASSERT_TRUE(groesse(d, 0, &g));
    EXPECT_NEAR(g.width, b, 0.001);
    EXPECT_NEAR(g.height, h, 0.001);
    schliessen(d);

    const fs::path datei = ordner / (wort + ".pdf");
    std::ofstream(datei, std::ios::binary) << pdf;
    const std::string pruefung = test::befehl_ausgabe("qpdf --check " + datei.string() + " 2>&1; echo rc=$?");
    EXPECT_NE(pruefung.find("No syntax or stream encoding errors"), std::string::npos) << pruefung;
    EXPECT_NE(pruefung.find("rc=0"), std::string::npos) << pruefung;
    const std::string text = test::befehl_ausgabe("pdftotext -enc UTF-8 " + datei.string() + " - 2>&1");
    EXPECT_NE(text.find("Quorva Suite – Probedruck"), std::string::npos) << text;
    const std::string zeile = wort + " · " + mm_text(b / MM) + " × " + mm_text(h / MM) + " mm";
    EXPECT_NE(text.find(zeile), std::string::npos) << text;
  }
  fs::remove_all(ordner);
}

TEST(Postscript, Ascii85) {
  const std::pair<std::string, std::string> faelle[] = {
      {"", "~>\n"},
      {std::string(4, '\0'), "z~>\n"},
      {"Man ", "9jqo^~>\n"},
      {"Man is", "9jqo^Bla~>\n"},
      {"\xff\xff\xff\xff", "s8W-!~>\n"},
      {".", "/c~>\n"},
  };
  for (const auto& [ein, aus] : faelle) {
    Ascii85 a;
    std::string text;
    a.schreiben(ein.substr(0, ein.size() / 2), text);
    a.schreiben(ein.substr(ein.size() / 2), text);
    a.ende(text);
    EXPECT_EQ(text, aus);
  }
  // Lines of at most 80 characters.
  Ascii85 a;
  std::string text;
  a.schreiben(std::string(400, 'x'), text);
  a.ende(text);
  std::size_t laengste = 0;
  std::size_t anfang = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      laengste = std::max(laengste, i - anfang);
      anfang = i + 1;
    }
  }
  EXPECT_EQ(laengste, 80U);
  EXPECT_EQ(ps_text("Büro (1)\\"), "(B\\303\\274ro \\(1\\)\\\\)");
}

// The spooler's PostScript filter aborts a job whose DSC comments run too long: whatever the
// title (100 characters of up to four UTF-8 bytes each), every line stays within the DSC limit
// of 255 characters and the filter takes the document.
TEST(Postscript, LongTitlesKeepTheDocumentPrintable) {
  const std::string pstops = "/usr/lib/cups/filter/pstops";
  std::string emoji;
  std::string euro;
  std::string klammern;  // 100 escaped parentheses
  for (int i = 0; i < 100; ++i) {
    emoji += "\U0001F600";
    euro += "€";
    klammern += "\\(";
  }
  const struct {
    std::string titel;
    std::string zeile;  // the title comment, when the title fits whole
  } faelle[] = {
      {"Büro (1)", "%%Title: (B\\303\\274ro \\(1\\))"},
      {std::string(100, 'a'), "%%Title: (" + std::string(100, 'a') + ")"},
      {emoji, ""},
      {euro, ""},
      {std::string(100, '('), "%%Title: (" + klammern + ")"},
  };
  const fs::path datei = fs::temp_directory_path() / ("druck-ps-" + std::to_string(::getpid()));
  for (const auto& f : faelle) {
    std::string text;
    Postscript ps(
        [&text](std::string_view teil) -> Ergebnis<void> {
          text += teil;
          return {};
        },
        false);
    ASSERT_TRUE(ps.kopf(f.titel));
    ASSERT_TRUE(ps.seite_beginnen(595.2756, 841.8898));
    ASSERT_TRUE(ps.seite_beenden());
    ASSERT_TRUE(ps.ende());
    std::size_t anfang = 0;
    std::string titelzeile;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      const std::string zeile = text.substr(anfang, i - anfang);
      EXPECT_LE(zeile.size(), 255U) << zeile;
      if (zeile.rfind("%%Title: ", 0) == 0) titelzeile = zeile;
      anfang = i + 1;
    }
    if (!f.zeile.empty()) {
      EXPECT_EQ(titelzeile, f.zeile);
    } else {
      // Cut at a whole character, keeping as much of the title as fits.
      bool gefunden = false;
      for (std::size_t n = 1; n <= f.titel.size(); ++n) {
        if (n < f.titel.size() && (static_cast<unsigned char>(f.titel[n]) & 0xC0) == 0x80) continue;
        gefunden = gefunden || titelzeile == "%%Title: " + ps_text(f.titel.substr(0, n));
      }
      EXPECT_TRUE(gefunden) << titelzeile;
      EXPECT_GT(titelzeile.size(), 240U);
    }
    if (fs::exists(pstops)) {
      std::ofstream(datei, std::ios::binary) << text;
      EXPECT_EQ(test::befehl_ausgabe("env -i " + pstops + " 1 u t 1 '' " + datei.string() +
                       " >/dev/null 2>&1; echo $?"),
                "0\n")
          << titelzeile;
    }
  }
  fs::remove(datei);
}

}  // namespace
}  // namespace quorva::druckhelfer
