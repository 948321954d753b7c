// The raster packed on worker threads: whatever the width, piece size and number of workers,
// the text decodes as ASCII85 and the stream inflates whole (checksum included) to exactly the
// image bytes of the bands.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "drucker/bildpacker.hpp"
#include "drucker/postscript.hpp"
#include "entpacken.hpp"

namespace quorva::druckhelfer {
namespace {

using test::entpacken;

// Bands of 4-byte pixels with a row stride beyond the pixels, as PDFium may have them.
struct Baender {
  std::int32_t breite, hoehe, bandhoehe;
  std::size_t abstand;
  std::vector<std::uint8_t> pixel;  // the whole raster, row after row
};

Baender baender(std::int32_t breite, std::int32_t hoehe, std::int32_t bandhoehe, unsigned saat) {
  Baender b{breite, hoehe, bandhoehe, static_cast<std::size_t>(breite) * 4 + 12, {}};
  b.pixel.resize(b.abstand * static_cast<std::size_t>(hoehe));
  std::mt19937 zufall(saat);
  for (std::size_t i = 0; i < b.pixel.size(); ++i) {
    // White runs with noise in between, so that deflate finds both.
    b.pixel[i] = (i / 97) % 3 == 0 ? static_cast<std::uint8_t>(zufall()) : 0xFF;
  }
  return b;
}

// A white page, its unused bytes random, with one grey pixel at the end of every 9th row, so
// that whole white pieces lie beside pieces with one pixel of ink.
Baender weisse_baender(std::int32_t breite, std::int32_t hoehe, std::int32_t bandhoehe) {
  Baender b{breite, hoehe, bandhoehe, static_cast<std::size_t>(breite) * 4, {}};
  b.pixel.assign(b.abstand * static_cast<std::size_t>(hoehe), 0xFF);
  std::mt19937 zufall(5);
  for (std::size_t i = 3; i < b.pixel.size(); i += 4) b.pixel[i] = static_cast<std::uint8_t>(zufall());
  for (std::int32_t y = 4; y < hoehe; y += 9) {
    b.pixel[b.abstand * static_cast<std::size_t>(y) + 4U * (breite - 1) + 1] = 0x80;
  }
  return b;
}

// The image bytes the printer must get, written out pixel by pixel.
std::string erwartet(const Baender& b, bool farbig) {
  std::string aus;
  for (std::int32_t y = 0; y < b.hoehe; ++y) {
    for (std::int32_t x = 0; x < b.breite; ++x) {
      const std::uint8_t* p = &b.pixel[b.abstand * static_cast<std::size_t>(y) + 4U * x];
      if (farbig) {
        aus += static_cast<char>(p[2]);
        aus += static_cast<char>(p[1]);
        aus += static_cast<char>(p[0]);
      } else {
        aus += static_cast<char>((p[2] * 77U + p[1] * 150U + p[0] * 29U) >> 8);
      }
    }
  }
  return aus;
}

// The bytes of ASCII85 text up to its end marker, as PostScript's filter reads it; a note when
// the text is not that or has a line longer than 80 characters.
std::string a85_lesen(const std::string& text, std::string& fehler) {
  std::string aus;
  std::uint64_t gruppe = 0;
  int anzahl = 0;
  std::size_t spalte = 0;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      spalte = 0;
      continue;
    }
    if (++spalte > 80) fehler = "line longer than 80 characters";
    if (c == '~') break;
    if (c == 'z' && anzahl == 0) {
      aus.append(4, '\0');
      continue;
    }
    if (c < '!' || c > 'u') {
      fehler = "not ASCII85 at " + std::to_string(i);
      return aus;
    }
    gruppe = gruppe * 85 + static_cast<std::uint64_t>(c - '!');
    if (++anzahl == 5) {
      for (int k = 3; k >= 0; --k) aus += static_cast<char>(gruppe >> (8 * k));
      gruppe = 0;
      anzahl = 0;
    }
  }
  if (text.compare(i, std::string::npos, "~>\n") != 0) fehler = "no end marker at the end";
  if (anzahl == 1) fehler = "a single character in the last group";
  if (anzahl > 1) {
    for (int k = anzahl; k < 5; ++k) gruppe = gruppe * 85 + 84;
    for (int k = 3; k > 4 - anzahl; --k) aus += static_cast<char>(gruppe >> (8 * k));
  }
  return aus;
}

// Packs the raster band by band, as the page's writer does, with the band's memory overwritten
// as soon as the packer lets it go: a worker that read a band too late would pack garbage.
std::string packen(Bildpacker& p, const Baender& b, Bildform form) {
  std::string strom;
  const auto senke = [&strom](std::string_view teil) -> Ergebnis<void> {
    strom += teil;
    return {};
  };
  EXPECT_TRUE(p.beginnen(b.breite, form, senke));
  std::vector<std::uint8_t> puffer[2];
  int naechster = 0;
  for (std::int32_t erste = 0; erste < b.hoehe; erste += b.bandhoehe) {
    const std::int32_t anzahl = std::min(b.bandhoehe, b.hoehe - erste);
    p.gelesen_abwarten(1);
    std::vector<std::uint8_t>& band = puffer[naechster];
    naechster = 1 - naechster;
    band.assign(b.pixel.begin() + static_cast<std::ptrdiff_t>(b.abstand * erste),
                b.pixel.begin() + static_cast<std::ptrdiff_t>(b.abstand * (erste + anzahl)));
    EXPECT_TRUE(p.band(Band{band.data(), b.abstand, {}}, anzahl));
  }
  EXPECT_TRUE(p.ende());
  return strom;
}

std::string packen(Bildpacker& p, const Baender& b, bool farbig) {
  return packen(p, b, farbig ? Bildform::farbe : Bildform::grau);
}

TEST(Bildpacker, StreamsInflateToTheImageBytes) {
  const struct {
    std::int32_t breite, hoehe, bandhoehe;
    unsigned helfer;
    std::size_t stueck;
  } faelle[] = {
      {1, 1, 1, 1, 256 * 1024},      // one pixel
      {7, 5, 2, 3, 1},               // a piece per row, widths not a multiple of four
      {101, 67, 10, 4, 500},         // pieces of a few rows, bands not a multiple of them
      {2480, 60, 17, 7, 256 * 1024}, // an A4 row at 300 dpi
      {333, 400, 400, 2, 4096},      // one band, many pieces
  };
  for (const auto& f : faelle) {
    for (const bool farbig : {true, false}) {
      SCOPED_TRACE(std::to_string(f.breite) + "x" + std::to_string(f.hoehe) + " helfer " +
                   std::to_string(f.helfer) + (farbig ? " RGB" : " grey"));
      Bildpacker p(f.helfer, f.stueck);
      const Baender b = baender(f.breite, f.hoehe, f.bandhoehe, f.breite * 31U + f.hoehe);
      const Baender weiss = weisse_baender(f.breite, f.hoehe, f.bandhoehe);
      // Pages through the same packer: none may inherit another's state.
      for (const Baender* seite : {&b, &weiss, &b}) {
        std::string fehler;
        const std::string bild = entpacken(a85_lesen(packen(p, *seite, farbig), fehler), fehler);
        EXPECT_EQ(fehler, "");
        EXPECT_TRUE(bild == erwartet(*seite, farbig)) << (seite == &b ? "noise" : "white");
      }
    }
  }
}

TEST(Bildpacker, ASinkErrorEndsTheStreamAndThePackerStaysUsable) {
  Bildpacker p(3, 64);
  const Baender b = baender(50, 40, 8, 7);
  int teile = 0;
  const auto scheitert = [&teile](std::string_view) -> Ergebnis<void> {
    if (++teile < 4) return {};
    return fehlschlag(fehler_aus_text(Fehlerart::druck, "cupsWriteRequestData fehlgeschlagen"));
  };
  ASSERT_TRUE(p.beginnen(b.breite, true, scheitert));
  Ergebnis<void> r;
  for (std::int32_t erste = 0; r && erste < b.hoehe; erste += b.bandhoehe) {
    p.gelesen_abwarten(1);
    r = p.band(Band{&b.pixel[b.abstand * erste], b.abstand, {}}, b.bandhoehe);
  }
  if (r) r = p.ende();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.fehler().text, "cupsWriteRequestData fehlgeschlagen");
  p.abbrechen();
  std::string fehler;
  EXPECT_TRUE(entpacken(a85_lesen(packen(p, b, true), fehler), fehler) == erwartet(b, true));
  EXPECT_EQ(fehler, "");
}

TEST(Bildpacker, RowConversionMatchesPixelByPixel) {
  for (const std::int32_t breite : {1, 3, 4, 5, 8, 13}) {
    const Baender b = baender(breite, 3, 3, 99U + breite);
    for (const bool farbig : {true, false}) {
      std::string aus(static_cast<std::size_t>(breite) * 3 * (farbig ? 3 : 1), '\0');
      zeilen_wandeln(b.pixel.data(), b.abstand, 3, breite, farbig,
                     reinterpret_cast<std::uint8_t*>(aus.data()));
      EXPECT_EQ(aus, erwartet(b, farbig)) << breite << (farbig ? " RGB" : " grey");
    }
  }
}

TEST(Bildpacker, WhiteRowsAreToldFromRowsWithInk) {
  const struct {
    std::int32_t breite, x;  // x: the one pixel that is not white, or -1
    int byte;                // which of its bytes: 0 blue, 1 green, 2 red, 3 unused
    bool weiss;
  } faelle[] = {
      {1, -1, 0, true}, {1, 0, 0, false}, {2, 1, 2, false}, {3, 2, 1, false},
      {5, 4, 0, false}, {5, 3, 2, false}, {5, 4, 3, true}, {8, 0, 3, true},
  };
  for (const auto& f : faelle) {
    std::vector<std::uint8_t> zeilen(static_cast<std::size_t>(f.breite) * 4 * 2, 0xFF);
    if (f.x >= 0) zeilen[static_cast<std::size_t>(f.breite) * 4 + 4U * f.x + f.byte] = 0xFE;
    EXPECT_EQ(zeilen_weiss(zeilen.data(), static_cast<std::size_t>(f.breite) * 4, 2, f.breite), f.weiss)
        << f.breite << " " << f.x << " " << f.byte;
  }
}

// How white rows are, pixel by pixel: the definition the 16-byte look must meet.
Weisse weisse_einzeln(const std::vector<std::uint8_t>& zeilen, std::size_t abstand,
                      std::int32_t anzahl, std::int32_t breite) {
  Weisse w = Weisse::ganz;
  for (std::int32_t y = 0; y < anzahl; ++y) {
    for (std::int32_t x = 0; x < breite; ++x) {
      const std::uint8_t* p = &zeilen[abstand * static_cast<std::size_t>(y) + 4U * x];
      if (p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF) return Weisse::nicht;
      if (p[3] != 0xFF) w = Weisse::farben;
    }
  }
  return w;
}

TEST(Bildpacker, WhitenessOfRowsIsThatOfTheirPixels) {
  // Widths around the look's 16 and 64 bytes: a scalar tail alone, whole blocks, blocks and a
  // tail. Each row ends in 8 bytes beyond its pixels, which are never white and never count.
  const std::int32_t breiten[] = {1, 3, 4, 5, 15, 16, 17, 19, 20, 33, 100};
  for (const std::int32_t breite : breiten) {
    const std::size_t abstand = 4U * static_cast<std::size_t>(breite) + 8;
    constexpr std::int32_t ZEILEN = 3;
    // The pixels that get one byte changed: the first, the last of the 16-byte part, the first
    // of the scalar tail, the last; in the first row and in the last.
    const std::int32_t vektor = breite / 4 * 4;
    std::vector<std::int32_t> stellen = {0, breite - 1};
    if (vektor > 0) stellen.push_back(vektor - 1);
    if (vektor < breite) stellen.push_back(vektor);
    std::vector<std::uint8_t> weiss(abstand * ZEILEN, 0xFF);
    for (std::int32_t y = 0; y < ZEILEN; ++y) {
      std::fill_n(&weiss[abstand * static_cast<std::size_t>(y) + 4U * breite], 8, 0x00);
    }
    EXPECT_EQ(zeilen_weisse(weiss.data(), abstand, ZEILEN, breite), Weisse::ganz) << breite;
    for (const std::int32_t x : stellen) {
      for (const std::int32_t y : {0, ZEILEN - 1}) {
        for (int byte = 0; byte < 4; ++byte) {
          for (const std::uint8_t wert : {std::uint8_t{0x00}, std::uint8_t{0xFE}}) {
            std::vector<std::uint8_t> zeilen = weiss;
            zeilen[abstand * static_cast<std::size_t>(y) + 4U * x + byte] = wert;
            const Weisse soll = weisse_einzeln(zeilen, abstand, ZEILEN, breite);
            EXPECT_EQ(soll, byte == 3 ? Weisse::farben : Weisse::nicht);
            EXPECT_EQ(zeilen_weisse(zeilen.data(), abstand, ZEILEN, breite), soll)
                << "width " << breite << " pixel " << x << "," << y << " byte " << byte;
            EXPECT_EQ(zeilen_weiss(zeilen.data(), abstand, ZEILEN, breite), soll != Weisse::nicht);
          }
        }
      }
    }
  }
  // No rows are white in every byte; a stride of 0 reads the one row as every row.
  EXPECT_EQ(zeilen_weisse(nullptr, 4, 0, 5), Weisse::ganz);
  const std::vector<std::uint8_t> zeile(4 * 7, 0xFF);
  EXPECT_EQ(zeilen_weisse(zeile.data(), 0, 9, 7), Weisse::ganz);
}

// Rows of grey pixels (red, green and blue equal, the unused byte random), each row but the
// last like the one before it, so that the look at a repeated row is what would miss a colour
// in the last one.
Baender unbunte_baender(std::int32_t breite, std::int32_t hoehe, std::int32_t bandhoehe,
                        unsigned saat) {
  Baender b{breite, hoehe, bandhoehe, static_cast<std::size_t>(breite) * 4 + 8, {}};
  b.pixel.assign(b.abstand * static_cast<std::size_t>(hoehe), 0xFF);
  std::mt19937 zufall(saat);
  for (std::int32_t y = 0; y < hoehe; ++y) {
    for (std::int32_t x = 0; x < breite; ++x) {
      std::uint8_t* p = &b.pixel[b.abstand * static_cast<std::size_t>(y) + 4U * x];
      const auto grau = static_cast<std::uint8_t>(y % 4 == 3 ? zufall() : (x * 7 + y / 4) % 256);
      p[0] = p[1] = p[2] = grau;
      p[3] = static_cast<std::uint8_t>(zufall());
    }
  }
  return b;
}

// One byte of the pixel's colours changed by one step.
void faerben(Baender& b, std::int32_t x, std::int32_t y, int byte) {
  std::uint8_t& wert = b.pixel[b.abstand * static_cast<std::size_t>(y) + 4U * x + byte];
  wert = static_cast<std::uint8_t>(wert ^ 1U);
}

std::string grauwerte(const Baender& b) {
  std::string aus;
  for (std::int32_t y = 0; y < b.hoehe; ++y) {
    for (std::int32_t x = 0; x < b.breite; ++x) {
      aus += static_cast<char>(b.pixel[b.abstand * static_cast<std::size_t>(y) + 4U * x]);
    }
  }
  return aus;
}

TEST(Bildpacker, RowsWithoutColourAreToldFromRowsWithOneColouredByte) {
  const struct {
    std::int32_t breite, x, y;  // the pixel that gets colour, x -1 for none
    int byte;                   // 0 blue, 1 green, 2 red, 3 unused
    bool unbunt;
  } faelle[] = {
      {1, -1, 0, 0, true},   {1, 0, 0, 1, false},  {5, 4, 5, 2, false},
      {16, 15, 5, 0, false}, {16, 0, 5, 1, false}, {17, 16, 5, 2, false},  // the scalar tail
      {33, 20, 5, 2, false}, {33, 20, 5, 3, true},                        // the unused byte
      {40, 39, 5, 1, false}, {40, 7, 0, 0, false},
  };
  for (const auto& f : faelle) {
    // Row 5 is the last; rows 4 and 5 are alike but for the coloured pixel.
    Baender b = unbunte_baender(f.breite, 6, 6, 17U + f.breite);
    std::copy_n(&b.pixel[b.abstand * 4], b.abstand, &b.pixel[b.abstand * 5]);
    if (f.x >= 0) faerben(b, f.x, f.y, f.byte);
    SCOPED_TRACE(std::to_string(f.breite) + " " + std::to_string(f.x) + "," + std::to_string(f.y) +
                 " byte " + std::to_string(f.byte));
    EXPECT_EQ(zeilen_unbunt(b.pixel.data(), b.abstand, b.hoehe, f.breite), f.unbunt);
    std::string aus(static_cast<std::size_t>(f.breite) * 6, '\0');
    EXPECT_EQ(zeilen_unbunt_wandeln(b.pixel.data(), b.abstand, b.hoehe, f.breite,
                                    reinterpret_cast<std::uint8_t*>(aus.data())),
              f.unbunt);
    if (f.unbunt) {
      EXPECT_EQ(aus, grauwerte(b));
    }
  }
}

TEST(Bildpacker, AStreamWithoutColourIsOneByteAPixelAndOneColouredPixelIsSeen) {
  const struct {
    std::int32_t breite, hoehe, bandhoehe;
    unsigned helfer;
    std::size_t stueck;
  } faelle[] = {
      {7, 5, 2, 3, 1},
      {101, 67, 10, 4, 500},
      {2480, 60, 17, 3, 256 * 1024},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::to_string(f.breite) + "x" + std::to_string(f.hoehe));
    Bildpacker p(f.helfer, f.stueck);
    const Baender grau = unbunte_baender(f.breite, f.hoehe, f.bandhoehe, 3);
    Baender bunt = grau;
    faerben(bunt, f.breite - 1, f.hoehe - 1, 2);  // the last pixel of the last band
    std::string fehler;
    EXPECT_TRUE(entpacken(a85_lesen(packen(p, grau, Bildform::unbunt), fehler), fehler) ==
                grauwerte(grau));
    EXPECT_EQ(fehler, "");
    EXPECT_FALSE(p.bunt_gesehen());
    packen(p, bunt, Bildform::unbunt);
    EXPECT_TRUE(p.bunt_gesehen());
    // The next stream starts afresh.
    EXPECT_TRUE(entpacken(a85_lesen(packen(p, bunt, Bildform::farbe), fehler), fehler) ==
                erwartet(bunt, true));
    EXPECT_FALSE(p.bunt_gesehen());
    EXPECT_EQ(fehler, "");
  }
}

// A page through the PostScript writer, its bands drawn into two buffers in turn as PDFium's
// are; counts the draws of each band.
// The bands reported white in every byte, by number, each with the rows reported and whether
// its buffer still held it then.
struct Geschrieben {
  std::string text;
  std::vector<int> gezeichnet;
  std::vector<std::pair<int, std::int32_t>> weiss_gemeldet;
  bool spaet_gemeldet = false;
};

Geschrieben seite_schreiben(const Baender& b, bool farbig) {
  Geschrieben g;
  g.gezeichnet.assign(static_cast<std::size_t>((b.hoehe + b.bandhoehe - 1) / b.bandhoehe), 0);
  std::vector<std::uint8_t> puffer[GUELTIGE_BAENDER];
  int inhalt[GUELTIGE_BAENDER] = {};  // the band each buffer holds
  int naechster = 0;
  const Bandquelle quelle = [&](std::int32_t erste, std::int32_t anzahl) -> Ergebnis<Band> {
    const int nummer = erste / b.bandhoehe;
    ++g.gezeichnet[static_cast<std::size_t>(nummer)];
    const int platz = naechster;
    std::vector<std::uint8_t>& band = puffer[platz];
    inhalt[platz] = nummer;
    naechster = (naechster + 1) % GUELTIGE_BAENDER;
    band.assign(b.pixel.begin() + static_cast<std::ptrdiff_t>(b.abstand * erste),
                b.pixel.begin() + static_cast<std::ptrdiff_t>(b.abstand * (erste + anzahl)));
    return Band{band.data(), b.abstand, [&g, &inhalt, platz, nummer](std::int32_t zeilen) {
                  if (inhalt[platz] != nummer) g.spaet_gemeldet = true;
                  g.weiss_gemeldet.emplace_back(nummer, zeilen);
                }};
  };
  Postscript ps(
      [&g](std::string_view t) -> Ergebnis<void> {
        g.text += t;
        return {};
      },
      farbig);
  Seitenbild bild;
  bild.breite = b.breite;
  bild.hoehe = b.hoehe;
  bild.bandhoehe = b.bandhoehe;
  EXPECT_TRUE(ps.seite_beginnen(b.breite * 0.24, b.hoehe * 0.24));
  EXPECT_TRUE(ps.bild(bild, 300, 300, quelle));
  EXPECT_TRUE(ps.seite_beenden());
  return g;
}

// The image's data: from behind the image operator to the end marker.
std::string bilddaten(const std::string& text, std::string& fehler) {
  const std::size_t anfang = text.find(">> image\n");
  const std::size_t ende = text.find("~>\n");
  if (anfang == std::string::npos || ende == std::string::npos) {
    fehler = "no image";
    return {};
  }
  const std::size_t von = anfang + 9;
  return entpacken(a85_lesen(text.substr(von, ende + 3 - von), fehler), fehler);
}

TEST(Postscript, APageWithoutColourGoesToAColourPrinterAsOneBytePerPixelReadAsRgb) {
  const Baender grau = unbunte_baender(53, 40, 9, 11);
  Baender bunt_zuletzt = grau;
  faerben(bunt_zuletzt, 52, 39, 0);  // the last pixel of the last band
  Baender bunt_zuerst = grau;
  faerben(bunt_zuerst, 0, 3, 1);
  // Bands 1 and 2 white, the colour in the last band.
  Baender weiss_dann_bunt = bunt_zuletzt;
  std::fill(weiss_dann_bunt.pixel.begin() + static_cast<std::ptrdiff_t>(weiss_dann_bunt.abstand * 9),
            weiss_dann_bunt.pixel.begin() + static_cast<std::ptrdiff_t>(weiss_dann_bunt.abstand * 27),
            0xFF);
  const std::vector<int> einmal(5, 1);

  std::string fehler;
  const Geschrieben g = seite_schreiben(grau, true);
  EXPECT_NE(g.text.find("/DeviceRGB setcolorspace"), std::string::npos);
  EXPECT_NE(g.text.find("/MultipleDataSources true\n/DataSource [{QF QZ readstring pop dup /QS "
                        "exch def} {QS} {QS}]"),
            std::string::npos);
  EXPECT_NE(g.text.find("/QZ 53 string def"), std::string::npos);
  EXPECT_TRUE(bilddaten(g.text, fehler) == grauwerte(grau));
  EXPECT_EQ(g.gezeichnet, einmal);

  // With colour the page is the RGB image; a band drawn before the colour was seen is drawn
  // again unless it was white, the first band with colour is taken as it is.
  for (const auto& [b, gezeichnet] : {std::pair{&bunt_zuletzt, std::vector<int>{2, 2, 2, 2, 2}},
                                      std::pair{&weiss_dann_bunt, std::vector<int>{2, 1, 1, 2, 2}},
                                      std::pair{&bunt_zuerst, einmal}}) {
    const Geschrieben r = seite_schreiben(*b, true);
    EXPECT_EQ(r.text.find("MultipleDataSources"), std::string::npos);
    EXPECT_NE(r.text.find("/DeviceRGB setcolorspace"), std::string::npos);
    EXPECT_TRUE(bilddaten(r.text, fehler) == erwartet(*b, true));
    EXPECT_EQ(r.gezeichnet, gezeichnet);
  }
  // A grey printer gets its grey image as before.
  const Geschrieben grauer_drucker = seite_schreiben(bunt_zuletzt, false);
  EXPECT_NE(grauer_drucker.text.find("/DeviceGray setcolorspace"), std::string::npos);
  EXPECT_TRUE(bilddaten(grauer_drucker.text, fehler) == erwartet(bunt_zuletzt, false));
  EXPECT_EQ(grauer_drucker.gezeichnet, einmal);
  EXPECT_EQ(fehler, "");
}

TEST(Postscript, BandsWhiteInEveryByteAreReportedToTheirSourceWhileItStillHoldsThem) {
  // Bands of 9 rows: 0 grey, 1 and 2 white, 3 white in its colours only, 4 white but for one
  // byte of colour in its last row, 5 white and short.
  Baender seite = unbunte_baender(21, 50, 9, 4);
  std::fill(seite.pixel.begin() + static_cast<std::ptrdiff_t>(seite.abstand * 9), seite.pixel.end(),
            0xFF);
  seite.pixel[seite.abstand * 27 + 4 * 6 + 3] = 0x00;
  const std::size_t letzte = seite.abstand * 44;
  for (const bool farbig : {true, false}) {
    SCOPED_TRACE(farbig ? "RGB" : "grey");
    Baender b = seite;
    b.pixel[letzte + 4 * 20 + (farbig ? 2 : 0)] = 0xF0;
    const Geschrieben g = seite_schreiben(b, farbig);
    std::string fehler;
    // With colour, the page was drawn in both forms; its white bands were not drawn again.
    EXPECT_TRUE(bilddaten(g.text, fehler) == erwartet(b, farbig));
    EXPECT_EQ(fehler, "");
    const std::vector<std::pair<int, std::int32_t>> gemeldet = {{1, 9}, {2, 9}, {5, 5}};
    EXPECT_EQ(g.weiss_gemeldet, gemeldet);
    EXPECT_FALSE(g.spaet_gemeldet);
  }
}

}  // namespace
}  // namespace quorva::druckhelfer
