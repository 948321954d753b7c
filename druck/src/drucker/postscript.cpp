#include "drucker/postscript.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "gemeinsam/zahltext.hpp"
#include "pdf/pdf_schreiber.hpp"

namespace quorva::druckhelfer {

namespace {

constexpr std::size_t SENDEGROESSE = 64 * 1024;
// The longest line of a DSC comment; the spooler's PostScript filter aborts the job on a title
// comment much longer than that.
constexpr std::size_t DSC_ZEILE = 255;

std::string zahl(double wert) { return zahltext::fest(wert, 4); }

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

// PostScript string literals have the syntax of PDF's.
std::string ps_text(std::string_view text) { return pdf_textstring(text); }

Postscript::Postscript(Textsenke senke, bool farbig, unsigned packhelfer)
    : senke_(std::move(senke)), farbig_(farbig), packhelfer_(packhelfer) {}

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

namespace {

// The most text of a page without colour that is held before the page goes out in RGB after
// all: a page far beyond any sheet might otherwise hold gigabytes.
constexpr std::size_t HALTEN_HOECHSTENS = std::size_t{16} << 20;

// The image operator, its data filters and data source; the data follows. The form `unbunt`
// is an RGB image all the same, its three sources one row of the one grey byte a pixel each:
// the printer then turns every pixel into its colours exactly as it does the RGB image's.
// (Ghostscript printed an indexed RGB grey or a grey image of the same values one step apart
// on some grey levels, on a grey device and on a CMYK device both; these three sources gave
// the same pixels as the RGB image on RGB, grey and CMYK devices.)
std::string bildkopf(Bildform form, std::int32_t breite, std::int32_t hoehe) {
  const std::string b = std::to_string(breite);
  const std::string h = std::to_string(hoehe);
  const bool grau = form == Bildform::grau;
  std::string t = grau ? "/DeviceGray" : "/DeviceRGB";
  t += " setcolorspace\n/QA currentfile /ASCII85Decode filter def\n"
       "/QF QA /FlateDecode filter def\n";
  std::string quelle = "/DataSource QF";
  if (form == Bildform::unbunt) {
    // Rows longer than PostScript's longest string are read in parts: the image takes its
    // bytes across rows.
    t += "/QZ " + std::to_string(std::min(breite, 65535)) + " string def\n";
    quelle = "/MultipleDataSources true\n/DataSource [{QF QZ readstring pop dup /QS exch def} {QS} {QS}]";
  }
  return t + "<< /ImageType 1 /Width " + b + " /Height " + h +
         " /BitsPerComponent 8 /Decode [" + (grau ? "0 1" : "0 1 0 1 0 1") +
         "] /ImageMatrix [" + b + " 0 0 -" + h + " 0 " + h + "] " + quelle + " >> image\n";
}

constexpr std::string_view BILDENDE = "QF flushfile QA flushfile\ngrestore\n";

// Calls the packer's `abbrechen` on the way out: no worker may read a band once its source is
// gone.
struct Abbruch {
  Bildpacker& packer;
  ~Abbruch() { packer.abbrechen(); }
};

// The bands of the source in the packer, by their number in the stream, until the packer has
// read them: a band it found white in every byte is then reported to the source, which need not
// make that memory white again for the next band it draws there.
class Weissmeldung {
 public:
  void merken(std::uint64_t nummer, const Band& band, std::int32_t anzahl) {
    if (band.weiss_melden) offen_.push_back({nummer, anzahl, band.weiss_melden});
  }
  // The bands below `gelesen` are read.
  void melden(Bildpacker& packer, std::uint64_t gelesen) {
    std::size_t i = 0;
    for (; i < offen_.size() && offen_[i].nummer < gelesen; ++i) {
      if (packer.ganz_weiss(offen_[i].nummer)) offen_[i].melden(offen_[i].zeilen);
    }
    offen_.erase(offen_.begin(), offen_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Waits until the packer has read every band but the source's last ones, and reports them.
  void abwarten(Bildpacker& packer, std::uint64_t gereicht) {
    constexpr std::uint64_t OFFEN = GUELTIGE_BAENDER - 1;
    packer.gelesen_abwarten(OFFEN);
    melden(packer, gereicht > OFFEN ? gereicht - OFFEN : 0);
  }

 private:
  struct Offen {
    std::uint64_t nummer;
    std::int32_t zeilen;
    std::function<void(std::int32_t)> melden;
  };
  std::vector<Offen> offen_;
};

}  // namespace

Ergebnis<bool> Postscript::unbunt_packen(const Seitenbild& bild, const Bandquelle& quelle,
                                         std::optional<Band>& erstes) {
  gehalten_.clear();
  auto r = packer_->beginnen(bild.breite, Bildform::unbunt,
                             [this](std::string_view text) -> Ergebnis<void> {
                               gehalten_ += text;
                               return {};
                             });
  const Abbruch abbruch{*packer_};
  Weissmeldung meldung;
  std::uint64_t gereicht = 0;
  for (std::int32_t erste = 0; r && erste < bild.hoehe; erste += bild.bandhoehe) {
    const std::int32_t anzahl = std::min(bild.bandhoehe, bild.hoehe - erste);
    meldung.abwarten(*packer_, gereicht);
    auto band = quelle(erste, anzahl);
    if (!band) return fehlschlag(band.fehler());
    // Colour is mostly in the first band (a letterhead, a logo): that band is looked at here,
    // so that the RGB form takes it as it is.
    if (erste == 0 && !zeilen_unbunt(band->daten, band->zeilenabstand, anzahl, bild.breite)) {
      erstes = *band;
      return false;
    }
    r = packer_->band(*band, anzahl);
    meldung.merken(gereicht++, *band, anzahl);
    if (packer_->bunt_gesehen() || gehalten_.size() > HALTEN_HOECHSTENS) {
      // Every band queued is read once the workers are done with them.
      packer_->abbrechen();
      meldung.melden(*packer_, gereicht);
      return false;
    }
  }
  if (r) r = packer_->ende();
  if (!r) return fehlschlag(r.fehler());
  meldung.melden(*packer_, gereicht);
  return !packer_->bunt_gesehen();
}

// A colour printer gets a page without colour as one byte a pixel, read as the RGB image of
// equal red, green and blue: the same colours from a third of the bytes. Whether a page has
// colour is known only once it is drawn, so its text is held until then; a page with colour is
// drawn again and goes out as RGB, as it always did, but for the bands that need no drawing: a
// first band with colour is taken as it is, and a band found white is white.
// A grey printer gets grey (DeviceGray): Ghostscript turns RGB into grey for a grey device with
// a rounding of its own, so that every other grey level came out one step apart.
Ergebnis<void> Postscript::bild(const Seitenbild& bild, double pixel_x, double pixel_y,
                                const Bandquelle& quelle) {
  const double sx = bild.breite * 72.0 / pixel_x;
  const double sy = bild.hoehe * 72.0 / pixel_y;
  const double x = bild.x * 72.0 / pixel_x;
  const double y = bogenhoehe_ - bild.y * 72.0 / pixel_y - sy;
  std::string puffer = "gsave\n" + zahl(x) + " " + zahl(y) + " translate " + zahl(sx) + " " +
                       zahl(sy) + " scale\n";
  if (!packer_) packer_ = std::make_unique<Bildpacker>(packhelfer_);

  const std::size_t zeilenabstand = std::size_t{4} * static_cast<std::size_t>(bild.breite);
  std::optional<Band> erstes;
  // The bands found white while the page was packed without colour: drawn again, they would
  // be white again.
  std::vector<bool> weiss;
  if (farbig_) {
    auto unbunt = unbunt_packen(bild, quelle, erstes);
    if (!unbunt) return fehlschlag(unbunt.fehler());
    if (*unbunt) {
      puffer += bildkopf(Bildform::unbunt, bild.breite, bild.hoehe);
      if (auto r = senden(puffer, true); !r) return r;
      if (auto r = senke_(gehalten_); !r) return r;
      puffer = BILDENDE;
      return senden(puffer, true);
    }
    weiss = packer_->weisse_baender();
    if (weisses_band_.size() < zeilenabstand &&
        std::find(weiss.begin(), weiss.end(), true) != weiss.end()) {
      weisses_band_.assign(zeilenabstand, 0xFF);
    }
  }

  puffer += bildkopf(farbig_ ? Bildform::farbe : Bildform::grau, bild.breite, bild.hoehe);
  if (auto r = senden(puffer, true); !r) return r;
  auto r = packer_->beginnen(bild.breite, farbig_, [&](std::string_view text) -> Ergebnis<void> {
    // A piece's text of a sending's size goes out as it is, behind what is gathered.
    if (text.size() < SENDEGROESSE) {
      puffer += text;
      return senden(puffer, false);
    }
    if (auto gesendet = senden(puffer, true); !gesendet) return gesendet;
    return senke_(text);
  });
  const Abbruch abbruch{*packer_};
  Weissmeldung meldung;
  std::uint64_t gereicht = 0;
  // The source keeps its last bands: the workers read them while the next is rendered, and a
  // worker that waits a while for a core holds the rendering up only when it lags that far.
  for (std::int32_t erste = 0; r && erste < bild.hoehe; erste += bild.bandhoehe) {
    const std::int32_t anzahl = std::min(bild.bandhoehe, bild.hoehe - erste);
    meldung.abwarten(*packer_, gereicht);
    const auto nummer = static_cast<std::size_t>(erste / bild.bandhoehe);
    // A band found white is the one white row for all its rows, and not looked at again.
    Ergebnis<Band> band = Band{weisses_band_.data(), 0, {}};
    bool weiss_bekannt = true;
    if (erste == 0 && erstes) {
      band = *erstes;
      weiss_bekannt = false;
    } else if (nummer >= weiss.size() || !weiss[nummer]) {
      band = quelle(erste, anzahl);
      weiss_bekannt = false;
    }
    if (!band) return fehlschlag(band.fehler());
    r = packer_->band(*band, anzahl, weiss_bekannt);
    meldung.merken(gereicht++, *band, anzahl);
  }
  if (r) r = packer_->ende();
  if (!r) return r;
  meldung.melden(*packer_, gereicht);
  puffer += BILDENDE;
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
