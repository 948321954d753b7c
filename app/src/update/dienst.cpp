#include "update/dienst.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "update/ablage.hpp"
#include "update/manifest.hpp"
#include "zeit/ortszeit.hpp"

namespace quorva::update {
namespace {

constexpr std::string_view KATEGORIE = "update";

// The outcome of one check.
struct Ausgang {
  enum class Art : std::uint8_t { nicht_veroeffentlicht, aktuell, ungueltig, fehler, bereit };
  Art art = Art::fehler;
  std::string text;  // fehler: the reason
  ManifestFehler pruefung = ManifestFehler::zu_gross;
  std::optional<UpdateDaten> daten;  // bereit
};

Ausgang fehler(std::string text) { return {Ausgang::Art::fehler, std::move(text), {}, {}}; }
Ausgang ungueltig(ManifestFehler f) { return {Ausgang::Art::ungueltig, {}, f, {}}; }

// A ready update whose download is gone is ready no more: nothing offers to install it, and the
// quit installs nothing.
void gehaltenes_verwerfen(UpdateZustand& u) {
  u.download.reset();
  u.ueberzeile = Ueberzeile{Ueberzeile::Art::nie, {}};
}

// "YYYY-MM-DD HH:MM" of the local time text; a shorter text whole.
std::string pruefzeit(std::string text) {
  if (text.size() < 16) return text;
  text.resize(16);
  for (char& c : text)
    if (c == 'T') c = ' ';
  return text;
}

// The thread could not be started: the shell cannot go on sanely.
[[noreturn]] void thread_fehler(const std::system_error& e) {
  std::fprintf(stderr, "update: thread not started: %s\n", e.what());
  std::abort();
}

}  // namespace

std::shared_ptr<UpdateDienst> UpdateDienst::erstellen(std::shared_ptr<huelle::Huelle> huelle,
                                                      std::string variante, UpdateWege wege) {
  if (!wege.ortszeit) wege.ortszeit = [] { return zeit::ortszeit_text(); };
  return std::shared_ptr<UpdateDienst>(
      new UpdateDienst(std::move(huelle), std::move(variante), std::move(wege)));
}

UpdateDienst::UpdateDienst(std::shared_ptr<huelle::Huelle> huelle, std::string variante,
                           UpdateWege wege)
    : huelle_(std::move(huelle)), variante_(std::move(variante)), wege_(std::move(wege)) {}

std::filesystem::path UpdateDienst::ordner() const { return huelle_->datenordner / UPDATE_ORDNER; }

void UpdateDienst::protokoll(std::string_view nachricht) {
  huelle::protokoll(*huelle_, KATEGORIE, nachricht);
}

void UpdateDienst::melden() {
  if (!wege_.leiste_aktualisieren) return;
  for (const std::string& fenster : huelle::fenster_labels(*huelle_)) wege_.leiste_aktualisieren(fenster);
}

bool UpdateDienst::pruefung_erlaubt() {
  if (!huelle::server_lesen(*huelle_)) return false;
  if (pruefung_laeuft_.exchange(true)) return false;
  auto u = huelle_->update_sperren();
  if (u->ueberzeile.art == Ueberzeile::Art::aus || u->vorgang) {
    pruefung_laeuft_ = false;
    return false;
  }
  update_vorgang_setzen(*u, Vorgang{Vorgang::Art::pruefen, {}});
  return true;
}

void UpdateDienst::pruefen_laden() {
  const std::optional<UpdateDaten> vorher = huelle::geladenes_update(*huelle_);
  const std::optional<std::string> server = huelle::server_lesen(*huelle_);
  const std::filesystem::path ordner_pfad = ordner();

  // Set once the folder no longer holds the download that was ready before the check.
  bool gehaltenes_weg = false;
  const auto pruefung = [&]() -> Ausgang {
    if (!server) return fehler("kein_server");
    auto schluessel = wege_.schluessel();
    // A build whose key cannot be read accepts no update.
    if (!schluessel) return ungueltig(ManifestFehler::signatur);

    const std::string manifest_adresse = *server + "/desktop/" + variante_ + "/" +
                                         std::string(MANIFEST_DATEI);
    auto manifest = wege_.laden_speicher(manifest_adresse, MANIFEST_GRENZE);
    if (!manifest) return fehler(std::string(netz::fehler_name(manifest.fehler())));
    if (manifest->status == 404) return {Ausgang::Art::nicht_veroeffentlicht, {}, {}, {}};
    if (manifest->status != 200) return fehler(http_status_text(manifest->status));

    auto signatur = wege_.laden_speicher(manifest_adresse + ".sig", SIGNATUR_GRENZE);
    if (!signatur) return fehler(std::string(netz::fehler_name(signatur.fehler())));
    if (signatur->status == 404) return ungueltig(ManifestFehler::signatur);
    if (signatur->status != 200) return fehler(http_status_text(signatur->status));

    auto geprueft = manifest_pruefen(manifest->koerper, signatur->koerper, *schluessel, variante_,
                                     huelle_->version, *server);
    if (!geprueft) {
      if (geprueft.fehler() == ManifestFehler::version_nicht_neuer) {
        return {Ausgang::Art::aktuell, {}, {}, {}};
      }
      return ungueltig(geprueft.fehler());
    }
    const UpdateDaten r = std::move(geprueft).wert();

    if (vorher && vorher->version == r.version && vorher->sha256 == r.sha256 &&
        vorher->groesse == r.groesse &&
        installer_pruefen(ordner_pfad / vorher->installer, vorher->groesse, vorher->sha256)) {
      return {Ausgang::Art::bereit, {}, {}, r};
    }

    protokoll("neu " + r.version);
    {
      auto u = huelle_->update_sperren();
      update_vorgang_setzen(*u, Vorgang{Vorgang::Art::laden, r.version});
    }
    std::error_code ec;
    std::filesystem::create_directories(ordner_pfad, ec);
    if (ec) return fehler("ordner " + ec.message());
    // The ready download stays beside the new one until that has verified and is stored, so a
    // download that fails leaves the update that was ready installable. Only a held download
    // that still verifies is kept.
    std::vector<std::string> gehalten;
    if (vorher) {
      if (download_lesen(*server) == vorher) {
        gehalten = {std::string(MANIFEST_DATEI), std::string(SIGNATUR_DATEI), vorher->installer};
      } else {
        gehaltenes_weg = true;
      }
    }
    downloadordner_leeren(ordner_pfad, gehalten);

    const std::filesystem::path ziel = ordner_pfad / r.installer;
    std::filesystem::path teil = ziel;
    teil += ".teil";
    const auto loeschen = [&] {
      std::error_code egal;
      std::filesystem::remove(teil, egal);
    };
    auto geladen = wege_.laden_datei(r.adresse, teil, r.groesse);
    if (!geladen) {
      loeschen();
      return fehler(std::string(netz::fehler_name(geladen.fehler())));
    }
    if (*geladen != 200) {
      loeschen();
      return fehler(http_status_text(*geladen));
    }
    if (auto ok = installer_pruefen(teil, r.groesse, r.sha256); !ok) {
      loeschen();
      return fehler(std::string(fehler_name(ok.fehler())));
    }

    // From here on the held download is replaced (its installer may have the same name).
    if (vorher) gehaltenes_weg = true;
    std::optional<EAFehler> ablage;
    std::filesystem::rename(teil, ziel, ec);
    if (ec) ablage = EAFehler{ec.value(), ec.message()};
    ablage = signatur_ablegen(std::move(ablage), ordner_pfad, signatur->koerper);
    ablage = manifest_ablegen(std::move(ablage), ordner_pfad, manifest->koerper);
    if (ablage) {
      downloadordner_leeren(ordner_pfad, {});
      return fehler("ablage " + ablage->text);
    }
    const std::string behalten[] = {std::string(MANIFEST_DATEI), std::string(SIGNATUR_DATEI),
                                    r.installer};
    downloadordner_leeren(ordner_pfad, behalten);
    return {Ausgang::Art::bereit, {}, {}, r};
  };

  const Ausgang aus = pruefung();
  const std::string zeit = pruefzeit(wege_.ortszeit());
  std::optional<std::string> zeile;
  {
    auto u = huelle_->update_sperren();
    using A = Ausgang::Art;
    using R = UpdateResultat::Art;
    switch (aus.art) {
      case A::nicht_veroeffentlicht:
        update_text_setzen(zeit, *u);
        update_ergebnis_setzen(*u, UpdateResultat{R::nicht_veroeffentlicht, {}, {}});
        if (!u->nicht_veroeffentlicht_gemeldet) {
          zeile = "geprueft nicht-veroeffentlicht";
          u->nicht_veroeffentlicht_gemeldet = true;
        }
        break;
      case A::aktuell:
        update_text_setzen(zeit, *u);
        update_ergebnis_setzen(*u, UpdateResultat{R::aktuell, {}, {}});
        zeile = "geprueft " + huelle_->version;
        break;
      case A::ungueltig:
        update_ergebnis_setzen(*u, UpdateResultat{R::ungueltig, {}, aus.pruefung});
        zeile = "ungueltig " + std::string(fehler_name(aus.pruefung));
        break;
      case A::fehler:
        if (gehaltenes_weg) gehaltenes_verwerfen(*u);
        update_ergebnis_setzen(*u, UpdateResultat{R::fehler, aus.text, {}});
        zeile = "fehler " + aus.text;
        break;
      case A::bereit:
        u->zeit = zeit;
        u->ueberzeile = Ueberzeile{Ueberzeile::Art::bereit, aus.daten->version};
        if (u->download != aus.daten) zeile = "geladen " + aus.daten->version;
        u->download = aus.daten;
        update_ergebnis_setzen(*u, std::nullopt);
        break;
    }
  }
  if (zeile) protokoll(*zeile);
  pruefung_laeuft_ = false;
  melden();
}

void UpdateDienst::pruefung_starten() {
  if (!pruefung_erlaubt()) return;
  try {
    std::thread([selbst = shared_from_this()] { selbst->pruefen_laden(); }).detach();
  } catch (const std::system_error& e) {
    thread_fehler(e);
  }
}

void UpdateDienst::schleife() {
  schleife_laeuft_ = true;
  if (schlaf_.schlafen(wege_.erste_pause)) {
    do {
      if (pruefung_erlaubt()) pruefen_laden();
    } while (schlaf_.schlafen(wege_.intervall));
  }
  schleife_laeuft_ = false;
}

void UpdateDienst::schleife_starten() {
  try {
    std::thread([selbst = shared_from_this()] { selbst->schleife(); }).detach();
  } catch (const std::system_error& e) {
    thread_fehler(e);
  }
}

std::optional<UpdateDaten> UpdateDienst::download_lesen(const std::string& server) {
  auto schluessel = wege_.schluessel();
  if (!schluessel) return std::nullopt;
  return update_laden(
      UpdateKontext{ordner(), server, variante_, huelle_->version, std::move(schluessel).wert()});
}

void UpdateDienst::installieren_aufgabe() {
  if (pruefung_laeuft_) return;
  {
    auto u = huelle_->update_sperren();
    if (u->vorgang) return;
  }
  const std::optional<UpdateDaten> gehalten = huelle::geladenes_update(*huelle_);
  if (!gehalten) return;
  const std::optional<std::string> server = huelle::server_lesen(*huelle_);
  const std::optional<UpdateDaten> gelesen = server ? download_lesen(*server) : std::nullopt;
  if (gelesen && *gelesen == *gehalten) {
    installation_starten(gehalten->version);
    return;
  }
  protokoll("fehler erneut_pruefen");
  {
    auto u = huelle_->update_sperren();
    gehaltenes_verwerfen(*u);
    update_ergebnis_setzen(*u, UpdateResultat{UpdateResultat::Art::fehler, "sha256", {}});
  }
  melden();
}

void UpdateDienst::installation_starten(const std::string& version) {
  {
    auto u = huelle_->update_sperren();
    update_vorgang_setzen(*u, Vorgang{Vorgang::Art::beenden, version});
  }
  jetzt_installieren_ = true;
  melden();
  try {
    // The close coordination's quit request; when the event loop no longer takes it, the
    // request is dropped.
    std::thread([selbst = shared_from_this()] {
      if (selbst->wege_.beenden_anfordern) (void)selbst->wege_.beenden_anfordern();
    }).detach();
  } catch (const std::system_error& e) {
    thread_fehler(e);
  }
}

void UpdateDienst::auf_beenden_warten() {
  int ruhig = 0;
  while (ruhig < 3) {
    if (!schlaf_.schlafen(wege_.wache_takt)) return;
    if (beenden_begonnen_) return;
    bool leer;
    {
      auto r = huelle_->schliessen_sperren();
      leer = r->leer();
    }
    ruhig = leer ? ruhig + 1 : 0;
  }
  jetzt_installieren_ = false;
  {
    auto u = huelle_->update_sperren();
    update_ergebnis_setzen(*u, UpdateResultat{UpdateResultat::Art::abgebrochen, {}, {}});
  }
  protokoll("beenden abgelehnt");
  melden();
}

void UpdateDienst::update_beim_beenden(bool sitzung_endet) {
  const bool neustart = jetzt_installieren_;
  const std::optional<UpdateDaten> gehalten = huelle::geladenes_update(*huelle_);
  const std::optional<std::string> server = huelle::server_lesen(*huelle_);
  if (!server || !wege_.schluessel() || sitzung_endet || !gehalten) return;
  const std::optional<UpdateDaten> gelesen = download_lesen(*server);
  if (!gelesen) return;

  std::error_code ec;
  std::filesystem::path programm = std::filesystem::read_symlink("/proc/self/exe", ec);
  Installerstart start{ordner() / gelesen->installer, neustart, programm};
  auto gestartet = wege_.installer_starten(start);
  if (gestartet) {
    protokoll("installiert " + gelesen->version + (neustart ? " neustart" : ""));
  } else {
    protokoll("fehler start " + gestartet.fehler());
  }
}

bool UpdateDienst::uebernehmen(const std::optional<std::filesystem::path>& programmordner) {
  std::error_code ec;
  const bool installiert = programmordner &&
                           std::filesystem::exists(*programmordner / DEINSTALLATION_DATEI, ec);
  UpdateZustand zustand;
  if (!installiert) {
    zustand.ueberzeile = Ueberzeile{Ueberzeile::Art::aus, {}};
    huelle::update_setzen(*huelle_, std::move(zustand));
    return false;
  }
  zustand.ueberzeile = Ueberzeile{Ueberzeile::Art::nie, {}};
  const std::optional<std::string> server = huelle::server_lesen(*huelle_);
  auto schluessel = wege_.schluessel();
  if (server && schluessel) {
    if (auto kept = update_aufraeumen(UpdateKontext{ordner(), *server, variante_, huelle_->version,
                                                    std::move(schluessel).wert()})) {
      zustand.ueberzeile = Ueberzeile{Ueberzeile::Art::bereit, kept->version};
      zustand.download = std::move(kept);
    }
  }
  huelle::update_setzen(*huelle_, std::move(zustand));
  return true;
}

std::shared_ptr<UpdateDienst> update_einrichten(
    std::shared_ptr<huelle::Huelle> huelle, const std::optional<std::filesystem::path>& programmordner,
    UpdateWege wege, std::string variante) {
  auto dienst = UpdateDienst::erstellen(std::move(huelle), std::move(variante), std::move(wege));
  if (dienst->uebernehmen(programmordner)) dienst->schleife_starten();
  return dienst;
}

}  // namespace quorva::update
