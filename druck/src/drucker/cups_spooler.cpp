#include <cups/cups.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "drucker/farbe.hpp"
#include "drucker/medien.hpp"
#include "drucker/postscript.hpp"
#include "drucker/sender.hpp"
#include "drucker/spooler.hpp"
#include "wache/wache.hpp"

namespace quorva::druckhelfer {

namespace {

// How long the enumeration may take; the run's time limit bounds it as well.
constexpr int AUFZAEHLEN_MS = 30000;
constexpr int VERBINDEN_MS = 30000;
// A job left open is cancelled within this, inside the shell's grace after the time limit.
constexpr int ABBRECHEN_MS = 1500;
constexpr int STANDARD_AUFLOESUNG = 300;
// The text queued for the spooler at most. The page workers' pipes hold more of it ahead; a
// larger queue only grew the job's memory while the spooler was slow to take the text.
constexpr std::size_t SENDER_BYTES = std::size_t{4} << 20;

// "<call> fehlgeschlagen (CUPS-Fehler <status>: <IPP status name>)" from the thread's last
// CUPS error. The status name, not cupsLastErrorString: that often holds an unrelated errno text.
Fehler cups_fehler(const std::string& aufruf) {
  const ipp_status_t status = cupsLastError();
  const char* text = ippErrorString(status);
  std::string meldung = aufruf + " fehlgeschlagen (CUPS-Fehler " +
                        std::to_string(static_cast<unsigned>(status));
  if (text != nullptr && *text != '\0') {
    meldung += ": ";
    meldung += text;
  }
  meldung += ")";
  return fehler_aus_text(Fehlerart::druck, meldung);
}

// The same for an HTTP step of the document upload.
Fehler http_fehler(const std::string& aufruf, http_status_t status) {
  return fehler_aus_text(Fehlerart::druck, aufruf + " fehlgeschlagen (HTTP-Status " +
                                               std::to_string(static_cast<int>(status)) + ")");
}

int ziel_sammeln(void* daten, unsigned flags, cups_dest_t* ziel) {
  auto& abfrage = *static_cast<Druckerabfrage*>(daten);
  if ((flags & CUPS_DEST_FLAGS_REMOVED) != 0 || ziel->name == nullptr) return 1;
  // An instance is an option set of a queue, not a printer of its own; as the default it marks
  // its queue.
  if (ziel->instance == nullptr) {
    abfrage.namen.emplace_back(ziel->name);
    // The scheduler's queues come with their printer-info among the options (a queue made
    // without a description has its name there).
    if (const char* info = cupsGetOption("printer-info", ziel->num_options, ziel->options); info && *info)
      abfrage.beschreibungen.insert_or_assign(ziel->name, info);
  }
  if (ziel->is_default) abfrage.standard = ziel->name;
  return 1;
}

http_t* verbinden() {
  return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                      VERBINDEN_MS, nullptr);
}

// tenths of a millimetre to points
double zehntel_pt(std::int32_t zehntel) { return zehntel / 10.0 * 72.0 / 25.4; }

std::int32_t zehntel_pixel(std::int32_t zehntel, int dpi) {
  return static_cast<std::int32_t>(std::lround(zehntel / 254.0 * dpi));
}

// What a device needs to know of its printer.
struct Druckerdaten {
  cups_dest_t* ziel = nullptr;
  cups_dinfo_t* info = nullptr;
  http_t* http = nullptr;
  std::vector<Papier> papiere;
  std::vector<std::string> medien;  // the PWG name of each paper
  int dpi_x = STANDARD_AUFLOESUNG;
  int dpi_y = STANDARD_AUFLOESUNG;
  Farbwahl farbe{true, {}};
};

// The index of the paper with that number, or none.
std::optional<std::size_t> papierindex(const Druckerdaten& d, std::int16_t id) {
  for (std::size_t i = 0; i < d.papiere.size(); ++i) {
    if (d.papiere[i].id == id) return i;
  }
  return std::nullopt;
}

// The sheet of the settings, tenths of a millimetre, as it lies for the pages; none when the
// settings name no paper the driver knows and no size (a driver without a default paper).
std::optional<std::pair<std::int32_t, std::int32_t>> bogen(const Druckerdaten& d,
                                                           const Einstellung& e) {
  std::optional<std::pair<std::int32_t, std::int32_t>> groesse;
  if ((e.felder & FELD_PAPIER) != 0 && e.papier != PAPIER_EIGEN) {
    if (const auto i = papierindex(d, e.papier)) {
      groesse = {d.papiere[*i].breite, d.papiere[*i].hoehe};
    }
  }
  if (!groesse && (e.felder & FELD_LAENGE) != 0 && (e.felder & FELD_BREITE) != 0 &&
      e.breite > 0 && e.laenge > 0) {
    groesse = {e.breite, e.laenge};
  }
  if (groesse && (e.felder & FELD_AUSRICHTUNG) != 0 && e.ausrichtung == QUERFORMAT) {
    std::swap(groesse->first, groesse->second);
  }
  return groesse;
}

std::string medienname(const Druckerdaten& d, const Einstellung& e) {
  if ((e.felder & FELD_PAPIER) != 0 && e.papier != PAPIER_EIGEN) {
    if (const auto i = papierindex(d, e.papier)) return d.medien[*i];
  }
  if ((e.felder & FELD_LAENGE) != 0 && (e.felder & FELD_BREITE) != 0) {
    char name[128];
    if (pwgFormatSizeName(name, sizeof name, "custom", nullptr, e.breite * 10, e.laenge * 10,
                          nullptr) != 0) {
      return name;
    }
  }
  return {};
}

Farbangaben farbangaben(const Druckerdaten& d) {
  Farbangaben angaben;
  if (ipp_attribute_t* a = cupsFindDestSupported(d.http, d.ziel, d.info, "print-color-mode")) {
    angaben.modi.emplace();
    for (int i = 0; i < ippGetCount(a); ++i) {
      if (const char* modus = ippGetString(a, i, nullptr)) angaben.modi->emplace_back(modus);
    }
  }
  const char* typ = cupsGetOption("printer-type", d.ziel->num_options, d.ziel->options);
  angaben.treiber_farbig =
      typ != nullptr && (std::strtoul(typ, nullptr, 10) & CUPS_PRINTER_COLOR) != 0;
  return angaben;
}

class CupsGeraet final : public Geraet {
 public:
  CupsGeraet(const Druckerdaten& drucker, const Einstellung& einstellung)
      : drucker_(drucker), einstellung_(einstellung),
        ps_([this](std::string_view text) { return sender_.schicken(text); }, drucker.farbe.farbig),
        sender_([this](std::string_view text) { return schreiben(text); }, SENDER_BYTES) {}
  ~CupsGeraet() override {
    if (offen_) abbrechen();
  }

  // An unknown sheet has no size: the device reports none, as a driver without a paper does.
  Geraetemasse masse() override {
    const auto b = bogen(drucker_, einstellung_);
    if (!b) return {drucker_.dpi_x, drucker_.dpi_y, 0, 0, 0, 0};
    return {drucker_.dpi_x, drucker_.dpi_y, zehntel_pixel(b->first, drucker_.dpi_x),
            zehntel_pixel(b->second, drucker_.dpi_y), 0, 0};
  }

  Ergebnis<void> dokument_beginnen(const std::string& titel) override {
    cups_option_t* optionen = nullptr;
    int anzahl = 0;
    const std::string medium = medienname(drucker_, einstellung_);
    if (!medium.empty()) anzahl = cupsAddOption(CUPS_MEDIA, medium.c_str(), anzahl, &optionen);
    anzahl = cupsAddOption("print-scaling", "none", anzahl, &optionen);
    if (!drucker_.farbe.modus.empty()) {
      anzahl = cupsAddOption("print-color-mode", drucker_.farbe.modus.c_str(), anzahl, &optionen);
    }
    if (einstellung_.kopien > 1) {
      anzahl = cupsAddIntegerOption(CUPS_COPIES, einstellung_.kopien, anzahl, &optionen);
      anzahl = cupsAddOption("multiple-document-handling",
                             einstellung_.sortiert == 1 ? "separate-documents-collated-copies"
                                                        : "separate-documents-uncollated-copies",
                             anzahl, &optionen);
    }
    http_ = verbinden();
    if (http_ == nullptr) {
      cupsFreeOptions(anzahl, optionen);
      return fehlschlag(cups_fehler("httpConnect2"));
    }
    const ipp_status_t angelegt = cupsCreateDestJob(http_, drucker_.ziel, drucker_.info, &auftrag_,
                                                    titel.c_str(), anzahl, optionen);
    cupsFreeOptions(anzahl, optionen);
    if (angelegt > IPP_STATUS_OK_EVENTS_COMPLETE || auftrag_ <= 0) {
      return fehlschlag(cups_fehler("cupsCreateDestJob"));
    }
    offen_ = true;
    offener_auftrag().store(auftrag_);
    const http_status_t s = cupsStartDestDocument(http_, drucker_.ziel, drucker_.info, auftrag_,
                                                  titel.c_str(), CUPS_FORMAT_POSTSCRIPT, 0,
                                                  nullptr, 1);
    if (s != HTTP_STATUS_CONTINUE) return fehlschlag(http_fehler("cupsStartDestDocument", s));
    return ps_.kopf(titel);
  }

  Ergebnis<void> zuruecksetzen(const Einstellung& einstellung) override {
    einstellung_ = einstellung;
    return {};
  }

  Ergebnis<void> seite_beginnen() override {
    const auto b = bogen(drucker_, einstellung_);
    if (!b) return fehlschlag(fehler_aus_text(Fehlerart::druck, "Treiber meldet keine Papiergröße"));
    return ps_.seite_beginnen(zehntel_pt(b->first), zehntel_pt(b->second));
  }

  Ergebnis<void> seite_rastern(const Seitenbild& bild, const Bandquelle& quelle) override {
    return ps_.bild(bild, drucker_.dpi_x, drucker_.dpi_y, quelle);
  }

  std::optional<Rasterform> rasterform() override {
    const auto b = bogen(drucker_, einstellung_);
    if (!b) return std::nullopt;
    return Rasterform{static_cast<double>(drucker_.dpi_x), static_cast<double>(drucker_.dpi_y),
                      drucker_.farbe.farbig, zehntel_pt(b->second)};
  }

  // The pieces go to the sender as they were read: its queue takes their memory.
  Ergebnis<void> seite_rastertext(const Textlieferung& lesen) override {
    for (;;) {
      auto text = lesen();
      if (!text) return fehlschlag(text.fehler());
      if (text->empty()) return {};
      if (auto r = sender_.uebergeben(std::move(*text)); !r) return r;
    }
  }

  Ergebnis<void> seite_beenden() override { return ps_.seite_beenden(); }

  Ergebnis<void> dokument_beenden() override {
    if (auto r = ps_.ende(); !r) return r;
    if (auto r = sender_.abwarten(); !r) return r;
    const ipp_status_t s = cupsFinishDestDocument(http_, drucker_.ziel, drucker_.info);
    if (s > IPP_STATUS_OK_EVENTS_COMPLETE) return fehlschlag(cups_fehler("cupsFinishDestDocument"));
    offen_ = false;
    offener_auftrag().store(0);
    httpClose(http_);
    http_ = nullptr;
    return {};
  }

  void abbrechen() override {
    // The upload is cut off first; then the job is cancelled over a connection of its own.
    sender_.verwerfen();
    if (http_ != nullptr) {
      httpClose(http_);
      http_ = nullptr;
    }
    if (offen_ && auftrag_ > 0) cupsCancelDestJob(drucker_.http, drucker_.ziel, auftrag_);
    if (offen_) offener_auftrag().store(0);
    offen_ = false;
  }

 private:
  Ergebnis<void> schreiben(std::string_view text) {
    const http_status_t s = cupsWriteRequestData(http_, text.data(), text.size());
    if (s != HTTP_STATUS_CONTINUE) return fehlschlag(http_fehler("cupsWriteRequestData", s));
    return {};
  }

  const Druckerdaten& drucker_;
  Einstellung einstellung_;
  Postscript ps_;
  http_t* http_ = nullptr;
  int auftrag_ = 0;
  bool offen_ = false;
  // Writes over http_ while the next page is drawn; the connection is the caller's again once
  // it has waited for or dropped the text (abwarten, verwerfen). Last, so that it goes first.
  Sender sender_;
};

class CupsDruckerzugang final : public Druckerzugang {
 public:
  explicit CupsDruckerzugang(Druckerdaten daten) : d_(std::move(daten)) {}
  ~CupsDruckerzugang() override {
    cupsFreeDestInfo(d_.info);
    cupsFreeDests(1, d_.ziel);
    httpClose(d_.http);
  }

  std::vector<Papier> papierliste() override { return d_.papiere; }

  Ergebnis<Einstellung> standard_einstellung() override {
    Einstellung e;
    e.felder = FELD_AUSRICHTUNG | FELD_SKALA | FELD_KOPIEN | FELD_SORTIERT;
    ipp_attribute_t* standard = cupsFindDestDefault(d_.http, d_.ziel, d_.info, CUPS_MEDIA);
    const char* name = standard != nullptr ? ippGetString(standard, 0, nullptr) : nullptr;
    for (std::size_t i = 0; name != nullptr && i < d_.medien.size(); ++i) {
      if (d_.medien[i] == name) {
        e.felder |= FELD_PAPIER | FELD_FORMNAME;
        e.papier = d_.papiere[i].id;
        e.formname = name;
        return e;
      }
    }
    if (pwg_media_t* m = name != nullptr ? pwgMediaForPWG(name) : nullptr) {
      e.felder |= FELD_LAENGE | FELD_BREITE;
      e.breite = hundertstel_zu_zehntel(m->width);
      e.laenge = hundertstel_zu_zehntel(m->length);
      return e;
    }
    // A driver that names no default paper (media-default "unknown") leaves the sheet unknown:
    // no paper of its list is taken for it.
    return e;
  }

  std::optional<Einstellung> einstellung_pruefen(const Einstellung& eingabe) override {
    Einstellung e = eingabe;
    const std::int64_t hoechstens = kopien_hoechstens();
    if ((e.felder & FELD_KOPIEN) != 0 && hoechstens >= 1 && e.kopien > hoechstens) {
      e.kopien = static_cast<std::int16_t>(hoechstens);
    }
    if ((e.felder & FELD_PAPIER) != 0 && e.papier != PAPIER_EIGEN && e.papier != 0) {
      const auto i = papierindex(d_, e.papier);
      if (!i) return std::nullopt;
      e.felder |= FELD_FORMNAME;
      e.formname = d_.medien[*i];
      return e;
    }
    if ((e.felder & FELD_LAENGE) == 0 || (e.felder & FELD_BREITE) == 0) return e;
    if (!eigene_groesse_moeglich(e.breite, e.laenge)) return std::nullopt;
    e.formname = medienname(d_, e);
    return e;
  }

  std::int64_t kopien_hoechstens() override {
    ipp_attribute_t* a = cupsFindDestSupported(d_.http, d_.ziel, d_.info, CUPS_COPIES);
    if (a == nullptr || ippGetValueTag(a) != IPP_TAG_RANGE) return 1;
    int oben = 0;
    ippGetRange(a, 0, &oben);
    return oben;
  }

  Ergebnis<std::unique_ptr<Geraet>> geraet_erstellen(const Einstellung& einstellung) override {
    return std::unique_ptr<Geraet>(std::make_unique<CupsGeraet>(d_, einstellung));
  }

  bool rastertext_moeglich() override { return true; }

 private:
  // Custom sizes (tenths of a millimetre) within the range that the printer announces.
  bool eigene_groesse_moeglich(std::int32_t breite, std::int32_t laenge) {
    ipp_attribute_t* a = cupsFindDestSupported(d_.http, d_.ziel, d_.info, CUPS_MEDIA);
    pwg_media_t* klein = nullptr;
    pwg_media_t* gross = nullptr;
    for (int i = 0; a != nullptr && i < ippGetCount(a); ++i) {
      const char* name = ippGetString(a, i, nullptr);
      if (name == nullptr) continue;
      const std::string n = name;
      if (n.rfind("custom_min_", 0) == 0) klein = pwgMediaForPWG(name);
      if (n.rfind("custom_max_", 0) == 0) gross = pwgMediaForPWG(name);
    }
    if (klein == nullptr || gross == nullptr) return false;
    const int b = breite * 10;
    const int l = laenge * 10;
    return b >= klein->width && b <= gross->width && l >= klein->length && l <= gross->length;
  }

  Druckerdaten d_;
};

class CupsSpooler final : public Spooler {
 public:
  Ergebnis<Druckerabfrage> drucker_aufzaehlen() override {
    Druckerabfrage abfrage;
    // Only the queues of the scheduler: printers merely discovered on the network are left out.
    const int ok = cupsEnumDests(CUPS_DEST_FLAGS_NONE, AUFZAEHLEN_MS, nullptr, 0,
                                 CUPS_PRINTER_DISCOVERED, ziel_sammeln, &abfrage);
    // cupsEnumDests reports success when the scheduler is down; only the last error tells.
    const ipp_status_t status = cupsLastError();
    const bool fehlgeschlagen =
        ok == 0 || (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND);
    if (fehlgeschlagen) return fehlschlag(cups_fehler("cupsEnumDests"));
    return abfrage;
  }

  Ergebnis<std::unique_ptr<Druckerzugang>> drucker_oeffnen(const std::string& name) override {
    Druckerdaten d;
    d.http = verbinden();
    if (d.http == nullptr) return fehlschlag(cups_fehler("httpConnect2"));
    d.ziel = cupsGetNamedDest(d.http, name.c_str(), nullptr);
    if (d.ziel == nullptr) {
      httpClose(d.http);
      return fehlschlag(cups_fehler("cupsGetNamedDest"));
    }
    d.info = cupsCopyDestInfo(d.http, d.ziel);
    if (d.info == nullptr) {
      cupsFreeDests(1, d.ziel);
      httpClose(d.http);
      return fehlschlag(cups_fehler("cupsCopyDestInfo"));
    }
    papiere_lesen(d);
    if (ipp_attribute_t* a = cupsFindDestDefault(d.http, d.ziel, d.info, "printer-resolution")) {
      ipp_res_t einheit = IPP_RES_PER_INCH;
      int y = 0;
      const int x = ippGetResolution(a, 0, &y, &einheit);
      if (x > 0 && y > 0) {
        d.dpi_x = einheit == IPP_RES_PER_CM ? static_cast<int>(std::lround(x * 2.54)) : x;
        d.dpi_y = einheit == IPP_RES_PER_CM ? static_cast<int>(std::lround(y * 2.54)) : y;
      }
    }
    d.farbe = farbe_waehlen(farbangaben(d));
    return std::unique_ptr<Druckerzugang>(std::make_unique<CupsDruckerzugang>(std::move(d)));
  }

  void auftrag_abbrechen(const std::string& drucker, std::int32_t auftrag) override {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                ABBRECHEN_MS, nullptr);
    if (http == nullptr) return;
    // Without a callback a request that takes longer than this fails.
    httpSetTimeout(http, ABBRECHEN_MS / 1000.0, nullptr, nullptr);
    cupsCancelJob2(http, drucker.c_str(), auftrag, 0);
    httpClose(http);
  }

 private:
  static void papiere_lesen(Druckerdaten& d) {
    const int anzahl = cupsGetDestMediaCount(d.http, d.ziel, d.info, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < anzahl && i < 4095; ++i) {
      cups_size_t groesse{};
      if (cupsGetDestMediaByIndex(d.http, d.ziel, d.info, i, CUPS_MEDIA_FLAGS_DEFAULT, &groesse) ==
          0) {
        continue;
      }
      pwg_media_t* m = pwgMediaForPWG(groesse.media);
      Papier p;
      p.name = m != nullptr && m->ppd != nullptr ? m->ppd : groesse.media;
      std::optional<std::pair<std::int32_t, std::int32_t>> nenn;
      if (m != nullptr && m->width > 0 && m->length > 0) nenn = {m->width, m->length};
      std::tie(p.breite, p.hoehe) = papiergroesse(groesse.width, groesse.length, nenn);
      // Paper numbers count from 1 and never take the number of a custom size.
      const std::size_t nummer = d.papiere.size() + 1;
      p.id = static_cast<std::int16_t>(nummer >= static_cast<std::size_t>(PAPIER_EIGEN) ? nummer + 1
                                                                                         : nummer);
      d.papiere.push_back(p);
      d.medien.emplace_back(groesse.media);
    }
  }
};

}  // namespace

std::unique_ptr<Spooler> cups_spooler() { return std::make_unique<CupsSpooler>(); }

}  // namespace quorva::druckhelfer
