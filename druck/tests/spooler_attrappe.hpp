#pragma once
// The in-memory spooler of the tests: a printer whose driver is described by its papers, its
// default settings and what it keeps of the settings it is asked about. It records every call
// and fails any step on request.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auftrag/papierwahl.hpp"
#include "drucker/spooler.hpp"

namespace quorva::druckhelfer {

struct Treiberattrappe {
  std::vector<Papier> papiere;
  Einstellung standard;
  // What the driver answers; by default it keeps listed papers and refuses custom sizes.
  std::function<std::optional<Einstellung>(const Einstellung&)> pruefen;
  std::int64_t kopien = 10;
  std::int32_t dpi = 300;
  // The step that fails ("oeffnen", "standard", "geraet", "beginnen", "zuruecksetzen",
  // "seite_beginnen", "rastern", "seite_beenden", "beenden") and at which of its calls (from 1).
  std::string scheitert;
  int scheitert_beim = 1;
  std::optional<Geraetemasse> masse;  // when set, reported instead of the sheet's
  // When set, the devices are made by it instead (one that writes text, say), and the printer
  // takes raster text made elsewhere when `rastertext` says so.
  std::function<std::unique_ptr<Geraet>(Treiberattrappe&, const Einstellung&)> geraet_machen;
  bool rastertext = false;

  // What happened, in order: the steps above, "geprueft", "abbrechen", "geraet_weg",
  // "zugang_weg".
  std::vector<std::string> protokoll;
  std::vector<Einstellung> geraete;   // the settings each device was made or reset with
  std::vector<Seitenbild> bilder;     // one per rastered page
  std::vector<Geraetemasse> seitenmasse;
  std::string titel;

  std::optional<Fehler> schritt(const std::string& name) {
    protokoll.push_back(name);
    if (name != scheitert) return std::nullopt;
    int n = 0;
    for (const auto& p : protokoll) n += p == name ? 1 : 0;
    if (n != scheitert_beim) return std::nullopt;
    return fehler_aus_text(Fehlerart::druck, name + " fehlgeschlagen");
  }

  Geraetemasse masse_fuer(const Einstellung& e) const {
    if (masse) return *masse;
    std::int32_t b = 0;
    std::int32_t h = 0;
    auto suchen = [&](const auto& liste) {
      for (const Papier& p : liste) {
        if ((e.felder & FELD_PAPIER) != 0 && p.id == e.papier && b == 0) {
          b = p.breite;
          h = p.hoehe;
        }
      }
    };
    suchen(papiere);
    if (papiere.empty()) suchen(PAPIERE);
    if (b == 0 && (e.felder & FELD_BREITE) != 0 && (e.felder & FELD_LAENGE) != 0) {
      b = e.breite;
      h = e.laenge;
    }
    if ((e.felder & FELD_AUSRICHTUNG) != 0 && e.ausrichtung == QUERFORMAT) std::swap(b, h);
    auto px = [&](std::int32_t zehntel) {
      return static_cast<std::int32_t>(std::lround(zehntel / 254.0 * dpi));
    };
    return {dpi, dpi, px(b), px(h), 0, 0};
  }
};

class GeraetAttrappe final : public Geraet {
 public:
  GeraetAttrappe(Treiberattrappe& t, Einstellung e) : t_(t), e_(std::move(e)) {}
  ~GeraetAttrappe() override { t_.protokoll.push_back("geraet_weg"); }

  Geraetemasse masse() override { return t_.masse_fuer(e_); }
  Ergebnis<void> dokument_beginnen(const std::string& titel) override {
    t_.titel = titel;
    return ergebnis("beginnen");
  }
  Ergebnis<void> zuruecksetzen(const Einstellung& e) override {
    e_ = e;
    t_.geraete.push_back(e);
    return ergebnis("zuruecksetzen");
  }
  Ergebnis<void> seite_beginnen() override { return ergebnis("seite_beginnen"); }
  Ergebnis<void> seite_rastern(const Seitenbild& bild, const Bandquelle& quelle) override {
    t_.bilder.push_back(bild);
    t_.seitenmasse.push_back(masse());
    if (auto f = t_.schritt("rastern")) return fehlschlag(*f);
    // The first and the last band are drawn, as a device would ask for them.
    for (const std::int32_t erste : {0, ((bild.hoehe - 1) / bild.bandhoehe) * bild.bandhoehe}) {
      auto band = quelle(erste, std::min(bild.bandhoehe, bild.hoehe - erste));
      if (!band) return fehlschlag(band.fehler());
    }
    return {};
  }
  Ergebnis<void> seite_beenden() override { return ergebnis("seite_beenden"); }
  Ergebnis<void> dokument_beenden() override { return ergebnis("beenden"); }
  void abbrechen() override { t_.protokoll.push_back("abbrechen"); }

 private:
  Ergebnis<void> ergebnis(const std::string& name) {
    if (auto f = t_.schritt(name)) return fehlschlag(*f);
    return {};
  }
  Treiberattrappe& t_;
  Einstellung e_;
};

class ZugangAttrappe final : public Druckerzugang {
 public:
  explicit ZugangAttrappe(Treiberattrappe& t) : t_(t) {}
  ~ZugangAttrappe() override { t_.protokoll.push_back("zugang_weg"); }

  std::vector<Papier> papierliste() override { return t_.papiere; }
  Ergebnis<Einstellung> standard_einstellung() override {
    if (auto f = t_.schritt("standard")) return fehlschlag(*f);
    return t_.standard;
  }
  std::optional<Einstellung> einstellung_pruefen(const Einstellung& e) override {
    t_.protokoll.push_back("geprueft");
    if (t_.pruefen) return t_.pruefen(e);
    if ((e.felder & FELD_PAPIER) != 0 && e.papier != PAPIER_EIGEN && e.papier != 0) {
      for (const Papier& p : t_.papiere) {
        if (p.id == e.papier) return e;
      }
      return std::nullopt;
    }
    if ((e.felder & FELD_LAENGE) != 0) return std::nullopt;
    return e;
  }
  std::int64_t kopien_hoechstens() override { return t_.kopien; }
  Ergebnis<std::unique_ptr<Geraet>> geraet_erstellen(const Einstellung& e) override {
    if (auto f = t_.schritt("geraet")) return fehlschlag(*f);
    t_.geraete.push_back(e);
    if (t_.geraet_machen) return t_.geraet_machen(t_, e);
    return std::unique_ptr<Geraet>(std::make_unique<GeraetAttrappe>(t_, e));
  }
  bool rastertext_moeglich() override { return t_.rastertext; }

 private:
  Treiberattrappe& t_;
};

class SpoolerAttrappe final : public Spooler {
 public:
  Druckerabfrage abfrage;
  std::optional<Fehler> fehler;  // when set, every enumeration fails with it
  int aufrufe = 0;
  Treiberattrappe treiber;

  Ergebnis<Druckerabfrage> drucker_aufzaehlen() override {
    ++aufrufe;
    if (fehler) return fehlschlag(*fehler);
    return abfrage;
  }
  Ergebnis<std::unique_ptr<Druckerzugang>> drucker_oeffnen(const std::string&) override {
    if (auto f = treiber.schritt("oeffnen")) return fehlschlag(*f);
    return std::unique_ptr<Druckerzugang>(std::make_unique<ZugangAttrappe>(treiber));
  }
  void auftrag_abbrechen(const std::string&, std::int32_t auftrag) override {
    abgebrochen.push_back(auftrag);
  }
  std::vector<std::int32_t> abgebrochen;
};

}  // namespace quorva::druckhelfer
