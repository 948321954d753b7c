#include "drucker/postscript.hpp"

#include <cstdio>
#include <cstring>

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

char* Ascii85::zeichen(char z, char* aus) {
  *aus++ = z;
  if (++spalte_ == ZEILENLAENGE) {
    *aus++ = '\n';
    spalte_ = 0;
  }
  return aus;
}

char* Ascii85::gruppe_schreiben(std::uint32_t gruppe, char* aus) {
  if (gruppe == 0) return zeichen('z', aus);
  char z[5];
  for (int i = 4; i >= 0; --i) {
    z[i] = static_cast<char>('!' + gruppe % 85);
    gruppe /= 85;
  }
  if (spalte_ + 5 < ZEILENLAENGE) {
    std::memcpy(aus, z, sizeof z);
    spalte_ += 5;
    return aus + 5;
  }
  for (const char c : z) aus = zeichen(c, aus);
  return aus;
}

void Ascii85::schreiben(std::string_view bytes, std::string& aus) {
  // Five characters a group and a line feed every 80 characters, at most.
  const std::size_t alt = aus.size();
  aus.resize(alt + (bytes.size() / 4 + 1) * 5 * (ZEILENLAENGE + 1) / ZEILENLAENGE + 2);
  char* p = aus.data() + alt;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const e = b + bytes.size();
  while (anzahl_ != 0 && b != e) {
    gruppe_ = (gruppe_ << 8) | *b++;
    if (++anzahl_ == 4) {
      p = gruppe_schreiben(gruppe_, p);
      gruppe_ = 0;
      anzahl_ = 0;
    }
  }
  for (; e - b >= 4; b += 4) {
    const std::uint32_t g = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                            (std::uint32_t{b[2]} << 8) | b[3];
    p = gruppe_schreiben(g, p);
  }
  for (; b != e; ++b) {
    gruppe_ = (gruppe_ << 8) | *b;
    ++anzahl_;
  }
  aus.resize(static_cast<std::size_t>(p - aus.data()));
}

void Ascii85::ende(std::string& aus) {
  char text[16];
  char* p = text;
  if (anzahl_ > 0) {
    const int n = anzahl_;
    std::uint32_t rest = gruppe_ << (8 * (4 - n));
    char z[5];
    for (int i = 4; i >= 0; --i) {
      z[i] = static_cast<char>('!' + rest % 85);
      rest /= 85;
    }
    for (int i = 0; i <= n; ++i) p = zeichen(z[i], p);
  }
  aus.append(text, static_cast<std::size_t>(p - text));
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

  if (!packer_) packer_ = std::make_unique<Bildpacker>(packhelfer_anzahl());
  Ascii85 a85;
  auto r = packer_->beginnen(bild.breite, farbig_, [&](std::string_view gepackt) {
    a85.schreiben(gepackt, puffer);
    return senden(puffer, false);
  });
  // Whatever happens, no worker may read a band once the source is gone.
  struct Abbruch {
    Bildpacker& packer;
    ~Abbruch() { packer.abbrechen(); }
  } abbruch{*packer_};
  // The source keeps a band until the call after next: the workers read one band while the
  // next is rendered.
  for (std::int32_t erste = 0; r && erste < bild.hoehe; erste += bild.bandhoehe) {
    const std::int32_t anzahl = std::min(bild.bandhoehe, bild.hoehe - erste);
    packer_->gelesen_abwarten(1);
    auto band = quelle(erste, anzahl);
    if (!band) return fehlschlag(band.fehler());
    r = packer_->band(*band, anzahl);
  }
  if (r) r = packer_->ende();
  if (!r) return r;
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
