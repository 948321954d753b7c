// The raster packed on worker threads: whatever the width, piece size and number of workers,
// the text decodes as ASCII85 and the stream inflates whole (checksum included) to exactly the
// image bytes of the bands.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "drucker/bildpacker.hpp"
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
std::string packen(Bildpacker& p, const Baender& b, bool farbig) {
  std::string strom;
  const auto senke = [&strom](std::string_view teil) -> Ergebnis<void> {
    strom += teil;
    return {};
  };
  EXPECT_TRUE(p.beginnen(b.breite, farbig, senke));
  std::vector<std::uint8_t> puffer[2];
  int naechster = 0;
  for (std::int32_t erste = 0; erste < b.hoehe; erste += b.bandhoehe) {
    const std::int32_t anzahl = std::min(b.bandhoehe, b.hoehe - erste);
    p.gelesen_abwarten(1);
    std::vector<std::uint8_t>& band = puffer[naechster];
    naechster = 1 - naechster;
    band.assign(b.pixel.begin() + static_cast<std::ptrdiff_t>(b.abstand * erste),
                b.pixel.begin() + static_cast<std::ptrdiff_t>(b.abstand * (erste + anzahl)));
    EXPECT_TRUE(p.band(Band{band.data(), b.abstand}, anzahl));
  }
  EXPECT_TRUE(p.ende());
  return strom;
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
    r = p.band(Band{&b.pixel[b.abstand * erste], b.abstand}, b.bandhoehe);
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

}  // namespace
}  // namespace quorva::druckhelfer
