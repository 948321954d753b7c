#include "drucker/postscript.hpp"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "pdf/pdf_schreiber.hpp"

namespace quorva::druckhelfer {

namespace {

constexpr std::size_t SENDEGROESSE = 64 * 1024;
constexpr int ZEILENLAENGE = 80;
// The longest line of a DSC comment; the spooler's PostScript filter aborts the job on a title
// comment much longer than that.
constexpr std::size_t DSC_ZEILE = 255;

std::string zahl(double wert) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", wert);
  return text;
}

Fehler zlib_fehler(int code) {
  return fehler_aus_text(Fehlerart::druck,
                         "deflate fehlgeschlagen (zlib-Fehler " + std::to_string(code) + ")");
}

// The title comment, the title cut at a whole UTF-8 character so that the line fits. The job
// name in the spooler carries the whole title.
std::string titelkommentar(std::string_view titel) {
  std::size_t ende = titel.size();
  for (;;) {
    std::string zeile = "%%Title: " + ps_text(titel.substr(0, ende));
    if (zeile.size() <= DSC_ZEILE || ende == 0) return zeile;
    do {
      --ende;
    } while (ende > 0 && (static_cast<unsigned char>(titel[ende]) & 0xC0) == 0x80);
  }
}

}  // namespace

void Ascii85::zeichen(char z, std::string& aus) {
  aus.push_back(z);
  if (++spalte_ == ZEILENLAENGE) {
    aus.push_back('\n');
    spalte_ = 0;
  }
}

void Ascii85::schreiben(std::string_view bytes, std::string& aus) {
  for (const char b : bytes) {
    gruppe_ = (gruppe_ << 8) | static_cast<unsigned char>(b);
    if (++anzahl_ < 4) continue;
    if (gruppe_ == 0) {
      zeichen('z', aus);
    } else {
      char z[5];
      std::uint32_t rest = gruppe_;
      for (int i = 4; i >= 0; --i) {
        z[i] = static_cast<char>('!' + rest % 85);
        rest /= 85;
      }
      for (const char c : z) zeichen(c, aus);
    }
    gruppe_ = 0;
    anzahl_ = 0;
  }
}

void Ascii85::ende(std::string& aus) {
  if (anzahl_ > 0) {
    const int n = anzahl_;
    std::uint32_t rest = gruppe_ << (8 * (4 - n));
    char z[5];
    for (int i = 4; i >= 0; --i) {
      z[i] = static_cast<char>('!' + rest % 85);
      rest /= 85;
    }
    for (int i = 0; i <= n; ++i) zeichen(z[i], aus);
  }
  aus += "~>\n";
  gruppe_ = 0;
  anzahl_ = 0;
  spalte_ = 0;
}

// PostScript string literals have the syntax of PDF's.
std::string ps_text(std::string_view text) { return pdf_textstring(text); }

Postscript::Postscript(Textsenke senke, bool farbig) : senke_(std::move(senke)), farbig_(farbig) {}

Ergebnis<void> Postscript::senden(std::string& puffer, bool alles) {
  if (puffer.empty() || (!alles && puffer.size() < SENDEGROESSE)) return {};
  auto r = senke_(puffer);
  puffer.clear();
  return r;
}

Ergebnis<void> Postscript::kopf(const std::string& titel) {
  std::string t = "%!PS-Adobe-3.0\n" + titelkommentar(titel) +
                  "\n%%Creator: quorva-druck\n%%LanguageLevel: 3\n%%Pages: (atend)\n"
                  "%%EndComments\n%%BeginProlog\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n";
  return senden(t, true);
}

Ergebnis<void> Postscript::seite_beginnen(double breite_pt, double hoehe_pt) {
  ++seiten_;
  bogenhoehe_ = hoehe_pt;
  const std::string n = std::to_string(seiten_);
  std::string t = "%%Page: " + n + " " + n + "\n%%BeginPageSetup\n<< /PageSize [" +
                  zahl(breite_pt) + " " + zahl(hoehe_pt) +
                  "] /ImagingBBox null >> setpagedevice\n%%EndPageSetup\n";
  return senden(t, true);
}

Ergebnis<void> Postscript::bild(const Seitenbild& bild, double pixel_x, double pixel_y,
                                const Bandquelle& quelle) {
  const double sx = bild.breite * 72.0 / pixel_x;
  const double sy = bild.hoehe * 72.0 / pixel_y;
  const double x = bild.x * 72.0 / pixel_x;
  const double y = bogenhoehe_ - bild.y * 72.0 / pixel_y - sy;
  const std::string b = std::to_string(bild.breite);
  const std::string h = std::to_string(bild.hoehe);
  std::string puffer = "gsave\n" + zahl(x) + " " + zahl(y) + " translate " + zahl(sx) + " " +
                       zahl(sy) + " scale\n" + (farbig_ ? "/DeviceRGB" : "/DeviceGray") +
                       " setcolorspace\n/QA currentfile /ASCII85Decode filter def\n"
                       "/QF QA /FlateDecode filter def\n<< /ImageType 1 /Width " + b +
                       " /Height " + h + " /BitsPerComponent 8 /Decode [" +
                       (farbig_ ? "0 1 0 1 0 1" : "0 1") + "] /ImageMatrix [" + b + " 0 0 -" +
                       h + " 0 " + h + "] /DataSource QF >> image\n";
  if (auto r = senden(puffer, true); !r) return r;

  z_stream z{};
  if (const int c = deflateInit(&z, 1); c != Z_OK) return fehlschlag(zlib_fehler(c));
  struct Ende {
    z_stream* z;
    ~Ende() { deflateEnd(z); }
  } ende{&z};

  const std::size_t kanaele = farbig_ ? 3 : 1;
  std::vector<unsigned char> zeile(static_cast<std::size_t>(bild.breite) * kanaele);
  std::vector<unsigned char> gepackt(SENDEGROESSE);
  Ascii85 a85;
  auto packen = [&](int modus) -> Ergebnis<void> {
    do {
      z.next_out = gepackt.data();
      z.avail_out = static_cast<uInt>(gepackt.size());
      const int c = deflate(&z, modus);
      if (c == Z_STREAM_ERROR) return fehlschlag(zlib_fehler(c));
      a85.schreiben({reinterpret_cast<const char*>(gepackt.data()), gepackt.size() - z.avail_out},
                    puffer);
      if (auto r = senden(puffer, false); !r) return r;
    } while (z.avail_out == 0);
    return {};
  };

  for (std::int32_t erste = 0; erste < bild.hoehe; erste += bild.bandhoehe) {
    const std::int32_t anzahl = std::min(bild.bandhoehe, bild.hoehe - erste);
    auto band = quelle(erste, anzahl);
    if (!band) return fehlschlag(band.fehler());
    for (std::int32_t r = 0; r < anzahl; ++r) {
      const std::uint8_t* p = band->daten + band->zeilenabstand * static_cast<std::size_t>(r);
      unsigned char* q = zeile.data();
      for (std::int32_t s = 0; s < bild.breite; ++s, p += 4) {
        if (farbig_) {
          *q++ = p[2];
          *q++ = p[1];
          *q++ = p[0];
        } else {
          *q++ = static_cast<unsigned char>((p[2] * 77U + p[1] * 150U + p[0] * 29U) >> 8);
        }
      }
      z.next_in = zeile.data();
      z.avail_in = static_cast<uInt>(zeile.size());
      if (auto e = packen(Z_NO_FLUSH); !e) return e;
    }
  }
  z.next_in = nullptr;
  z.avail_in = 0;
  if (auto e = packen(Z_FINISH); !e) return e;
  a85.ende(puffer);
  puffer += "QF flushfile QA flushfile\ngrestore\n";
  return senden(puffer, true);
}

Ergebnis<void> Postscript::seite_beenden() {
  std::string t = "showpage\n";
  return senden(t, true);
}

Ergebnis<void> Postscript::ende() {
  std::string t = "%%Trailer\n%%Pages: " + std::to_string(seiten_) + "\n%%EOF\n";
  return senden(t, true);
}

}  // namespace quorva::druckhelfer
