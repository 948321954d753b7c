// The update client against the fake ERP server: manifests and installers published under
// /desktop/buero-linux/, signed at test time with a key pair of the test's own.

#include "update/dienst.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "erp_server.hpp"
#include "hilfen.hpp"
#include "huelle/operationen.hpp"
#include "testhilfe.hpp"
#include "update/ablage.hpp"
#include "update/manifest.hpp"
#include "update/stand.hpp"

namespace quorva::update {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::string_view VARIANTE = "buero-linux";
constexpr std::string_view PFAD = "desktop/buero-linux/";

testhilfe::ErpServer& server() {
  static auto s = testhilfe::ErpServer::starten();
  return *s;
}

const test::Signierer& signierer() {
  static test::Signierer s;
  return s;
}

std::string inhalt(std::string_view version) { return "Paket " + std::string(version) + std::string(4096, 'x'); }

std::string manifest_text(std::string_view version, std::string_view installer,
                          std::string_view variante = VARIANTE) {
  const std::string bytes = inhalt(version);
  return json{{"format", 1},
              {"variante", variante},
              {"version", version},
              {"datei", installer},
              {"groesse", bytes.size()},
              {"sha256", test::sha256_hex(bytes)}}
      .dump();
}

bool warten_bis(const std::function<bool()>& bedingung) {
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < ende) {
    if (bedingung()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return bedingung();
}

std::size_t zaehlen(const std::string& text, std::string_view teil) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(teil); pos != std::string::npos; pos = text.find(teil, pos + 1)) ++n;
  return n;
}

class UpdateDienstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(&server(), nullptr);
    std::error_code egal;
    fs::remove_all(server().ordner() / "desktop", egal);
    huelle_ = std::shared_ptr<huelle::Huelle>(huelle::test_huelle(daten_.pfad()));
    huelle_->zustand_sperren()->server = server().http();
    huelle_->zustand_sperren()->fenster["main"];
    huelle_->zustand_sperren()->fenster["erp-2"];
    huelle::update_setzen(*huelle_, UpdateZustand{});
    dienst_ = UpdateDienst::erstellen(huelle_, std::string(VARIANTE), wege());
  }
  // The service's threads hold it and call back into this fixture: each must have let go before
  // the fixture goes. A thread still ending while the process exits also leaves its libcrypto
  // state (through libcurl) behind, which the leak checker reports.
  void TearDown() override {
    dienst_->stoppen();
    EXPECT_TRUE(warten_bis([&] { return dienst_.use_count() == 1; })) << "a thread of the service still runs";
  }

  UpdateWege wege() {
    UpdateWege w;
    w.schluessel = [] { return schluessel_aus_text(signierer().oeffentlich_pem()); };
    w.ortszeit = [] { return std::string("2026-03-05T09:05:07.045+01:00"); };
    w.leiste_aktualisieren = [this](const std::string& fenster) {
      std::lock_guard<std::mutex> s(m_);
      leisten_.push_back(fenster);
    };
    w.beenden_anfordern = [this] {
      std::lock_guard<std::mutex> s(m_);
      ++quit_anfragen_;
      return true;
    };
    w.installer_starten = [this](const Installerstart& start) -> Ergebnis<void, std::string> {
      std::lock_guard<std::mutex> s(m_);
      starts_.push_back(start);
      if (start_fehler_) return fehlschlag(std::string("entity not found"));
      return {};
    };
    w.erste_pause = std::chrono::milliseconds(5);
    w.intervall = std::chrono::milliseconds(30);
    w.wache_takt = std::chrono::milliseconds(5);
    return w;
  }

  // Publishes the manifest (signed unless a signature is given) and its installer.
  void veroeffentlichen(std::string_view version, std::optional<std::string> signatur = std::nullopt,
                        std::string_view variante = VARIANTE) {
    const std::string installer = installer_name(VARIANTE, version);
    const std::string m = manifest_text(version, installer, variante);
    server().datei_schreiben(std::string(PFAD) + "aktuell.json", m);
    server().datei_schreiben(std::string(PFAD) + "aktuell.json.sig",
                             signatur ? *signatur : signierer().signieren(m) + "\n");
    server().datei_schreiben(std::string(PFAD) + installer, inhalt(version));
  }

  void pruefen() {
    ASSERT_TRUE(dienst_->pruefung_erlaubt());
    dienst_->pruefen_laden();
    EXPECT_FALSE(dienst_->pruefung_laeuft());
  }

  json stand() { return json::parse(update_stand_json(*huelle_)); }
  std::string log() { return huelle::lesen(daten_.pfad() / "protokoll.log"); }
  fs::path ordner() { return daten_.pfad() / "update"; }
  std::vector<std::string> im_ordner() {
    std::vector<std::string> namen;
    std::error_code egal;
    for (const auto& e : fs::directory_iterator(ordner(), egal)) namen.push_back(e.path().filename());
    std::sort(namen.begin(), namen.end());
    return namen;
  }
  std::size_t installer_abrufe(std::string_view version) {
    return zaehlen(server().anfragen(), installer_name(VARIANTE, version) + "\"");
  }

  huelle::Testordner daten_;
  std::shared_ptr<huelle::Huelle> huelle_;
  std::shared_ptr<UpdateDienst> dienst_;
  std::mutex m_;
  std::vector<std::string> leisten_;
  int quit_anfragen_ = 0;
  std::vector<Installerstart> starts_;
  bool start_fehler_ = false;
};

TEST_F(UpdateDienstTest, LaedtPrueftUndHaeltBereit) {
  fs::create_directories(ordner() / "alt");
  veroeffentlichen("1.2.4");
  pruefen();
  const json s = stand();
  EXPECT_EQ(s.dump(),
            json({{"aus", nullptr}, {"befehl", nullptr}, {"bereit", "1.2.4"}, {"ergebnis", nullptr},
                  {"grund", nullptr}, {"linux", false}, {"moeglich", true}, {"neu", "1.2.4"},
                  {"version", "1.2.3"}, {"vorgang", nullptr}, {"zeit", "2026-03-05 09:05"}})
                .dump());
  const std::string installer = installer_name(VARIANTE, "1.2.4");
  EXPECT_EQ(installer, "Quorva-Suite-Buero-1.2.4-linux-amd64.deb");
  EXPECT_EQ(im_ordner(), (std::vector<std::string>{installer, "aktuell.json", "aktuell.json.sig"}));
  EXPECT_EQ(update_hinweis(*huelle_), "1.2.4");
  EXPECT_EQ(huelle_->update_sperren()->ueberzeile, (Ueberzeile{Ueberzeile::Art::bereit, "1.2.4"}));
  EXPECT_EQ(zaehlen(log(), "update neu 1.2.4"), 1u);
  EXPECT_EQ(zaehlen(log(), "update geladen 1.2.4"), 1u);
  EXPECT_EQ(leisten_, (std::vector<std::string>{"main", "erp-2"}));
  EXPECT_EQ(installer_abrufe("1.2.4"), 1u);

  // The same update offered again with its installer intact: nothing is fetched or logged.
  pruefen();
  EXPECT_EQ(installer_abrufe("1.2.4"), 1u);
  EXPECT_EQ(zaehlen(log(), "update neu"), 1u);
  EXPECT_EQ(zaehlen(log(), "update geladen"), 1u);
  EXPECT_EQ(stand()["bereit"], "1.2.4");

  // An older or the running version: up to date, the ready download stays.
  veroeffentlichen("1.2.3");
  pruefen();
  EXPECT_EQ(stand()["ergebnis"], "aktuell");
  EXPECT_EQ(stand()["bereit"], "1.2.4");
  EXPECT_EQ(huelle_->update_sperren()->ueberzeile.art, Ueberzeile::Art::bereit);
  EXPECT_EQ(zaehlen(log(), "update geprueft 1.2.3"), 1u);
}

TEST_F(UpdateDienstTest, AblehnungenMitIhremGrund) {
  struct Fall {
    std::string name;
    std::function<void()> vorbereiten;
    json ergebnis;
    json grund;
    std::string logzeile;
  };
  const auto manifest_pfad = std::string(PFAD) + "aktuell.json";
  const std::vector<Fall> faelle = {
      {"ohne Signaturdatei", [&] {
         veroeffentlichen("1.2.4");
         server().datei_loeschen(manifest_pfad + ".sig");
       }, "ungueltig", "signatur", "update ungueltig signatur"},
      {"falsche Signatur", [&] { veroeffentlichen("1.2.4", signierer().signieren("anders") + "\n"); },
       "ungueltig", "signatur", "update ungueltig signatur"},
      {"andere Ausgabe", [&] { veroeffentlichen("1.2.4", std::nullopt, "buero"); }, "ungueltig",
       "variante", "update ungueltig variante"},
      {"Manifest zu gross", [&] {
         veroeffentlichen("1.2.4");
         server().datei_schreiben(manifest_pfad, std::string(MANIFEST_GRENZE + 5, ' '));
       }, "ungueltig", "zu_gross", "update ungueltig zu_gross"},
      {"Signatur zu gross", [&] { veroeffentlichen("1.2.4", std::string(SIGNATUR_GRENZE + 1, 'A')); },
       "ungueltig", "zu_gross", "update ungueltig zu_gross"},
      {"veraenderter Installer", [&] {
         veroeffentlichen("1.2.4");
         std::string b = inhalt("1.2.4");
         b[10] ^= 1;
         server().datei_schreiben(std::string(PFAD) + installer_name(VARIANTE, "1.2.4"), b);
       }, "fehler", "sha256", "update fehler sha256"},
      {"Installer fehlt", [&] {
         veroeffentlichen("1.2.4");
         server().datei_loeschen(std::string(PFAD) + installer_name(VARIANTE, "1.2.4"));
       }, "fehler", "http_404", "update fehler http_404"},
      {"Installer zu kurz", [&] {
         veroeffentlichen("1.2.4");
         server().datei_schreiben(std::string(PFAD) + installer_name(VARIANTE, "1.2.4"), "kurz");
       }, "fehler", "groesse", "update fehler groesse"},
      {"Weiterleitung", [&] {
         veroeffentlichen("1.2.4");
         server().datei_schreiben(manifest_pfad + ".umleitung", server().http("/"));
       }, "fehler", "weiterleitung", "update fehler weiterleitung"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    std::error_code egal;
    fs::remove_all(server().ordner() / "desktop", egal);
    fs::remove(daten_.pfad() / "protokoll.log", egal);
    f.vorbereiten();
    pruefen();
    const json s = stand();
    EXPECT_EQ(s["ergebnis"], f.ergebnis);
    EXPECT_EQ(s["grund"], f.grund);
    EXPECT_EQ(s["bereit"], nullptr);
    EXPECT_EQ(s["zeit"], nullptr);
    EXPECT_EQ(s["vorgang"], nullptr);
    EXPECT_EQ(zaehlen(log(), f.logzeile), 1u) << log();
    // A failed download leaves nothing behind.
    for (const std::string& name : im_ordner()) EXPECT_FALSE(name.ends_with(".teil")) << name;
    EXPECT_EQ(huelle_->update_sperren()->ueberzeile.art, Ueberzeile::Art::nie);
  }
}

TEST_F(UpdateDienstTest, WaechterUndStatus) {
  // Installed with a server: possible; a second check is refused while one runs.
  ASSERT_TRUE(dienst_->pruefung_erlaubt());
  EXPECT_EQ(stand()["vorgang"], "pruefen");
  EXPECT_FALSE(dienst_->pruefung_erlaubt());
  dienst_->pruefung_starten();  // refused: answers the running state, starts nothing
  EXPECT_EQ(stand()["vorgang"], "pruefen");
  dienst_->pruefen_laden();
  EXPECT_EQ(stand()["ergebnis"], "nicht_veroeffentlicht");

  // No production address: impossible, the guard refuses without touching the flag.
  huelle_->zustand_sperren()->server.reset();
  EXPECT_FALSE(dienst_->pruefung_erlaubt());
  EXPECT_EQ(stand()["aus"], "kein_server");
  EXPECT_EQ(stand()["moeglich"], false);

  // Portable: never checks, with or without an address.
  huelle_->zustand_sperren()->server = server().http();
  EXPECT_FALSE(dienst_->uebernehmen(daten_.pfad()));
  EXPECT_FALSE(dienst_->pruefung_erlaubt());
  EXPECT_EQ(stand()["aus"], "portabel");
  EXPECT_EQ(stand()["moeglich"], false);
  EXPECT_FALSE(dienst_->pruefung_laeuft());
}

TEST_F(UpdateDienstTest, SchleifeMeldetNichtVeroeffentlichtEinmal) {
  dienst_->schleife_starten();
  ASSERT_TRUE(warten_bis([&] { return zaehlen(server().anfragen(), "aktuell.json\"") >= 3; }));
  dienst_->stoppen();
  // The third request may still be on its way back: the check it belongs to ends on its own, and the
  // stopped loop starts no other.
  ASSERT_TRUE(warten_bis([&] { return !dienst_->schleife_laeuft(); }));
  EXPECT_EQ(stand()["ergebnis"], "nicht_veroeffentlicht");
  EXPECT_EQ(stand()["zeit"], "2026-03-05 09:05");
  EXPECT_EQ(zaehlen(log(), "geprueft nicht-veroeffentlicht"), 1u);
  EXPECT_EQ(huelle_->update_sperren()->ueberzeile, (Ueberzeile{Ueberzeile::Art::aktuell, "2026-03-05 09:05"}));
}

TEST_F(UpdateDienstTest, SchleifeLaedtNachErsterPause) {
  veroeffentlichen("2.0.0");
  dienst_->schleife_starten();
  ASSERT_TRUE(warten_bis([&] { return stand()["bereit"] == "2.0.0"; }));
}

TEST_F(UpdateDienstTest, JetztInstallierenUndBeenden) {
  veroeffentlichen("1.2.4");
  pruefen();

  // A check running: nothing happens.
  ASSERT_TRUE(dienst_->pruefung_erlaubt());
  dienst_->installieren_aufgabe();
  EXPECT_FALSE(dienst_->jetzt_installieren());
  dienst_->pruefen_laden();

  dienst_->installieren_aufgabe();
  EXPECT_TRUE(dienst_->jetzt_installieren());
  EXPECT_EQ(stand()["vorgang"], "beenden");
  EXPECT_EQ(stand()["neu"], "1.2.4");
  EXPECT_EQ(update_hinweis(*huelle_), std::nullopt);
  ASSERT_TRUE(warten_bis([&] { std::lock_guard<std::mutex> s(m_); return quit_anfragen_ == 1; }));
  // While it stands, checks and further requests are refused silently.
  EXPECT_FALSE(dienst_->pruefung_erlaubt());
  dienst_->installieren_aufgabe();
  EXPECT_EQ(quit_anfragen_, 1);

  // The quit begins: the watch ends and the flag stays; the final action installs with restart.
  dienst_->beenden_begonnen();
  dienst_->auf_beenden_warten();
  EXPECT_TRUE(dienst_->jetzt_installieren());
  dienst_->update_beim_beenden(false);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].paket, ordner() / "Quorva-Suite-Buero-1.2.4-linux-amd64.deb");
  EXPECT_TRUE(starts_[0].neustart);
  EXPECT_EQ(starts_[0].programm, fs::read_symlink("/proc/self/exe"));
  EXPECT_EQ(zaehlen(log(), "update installiert 1.2.4 neustart"), 1u);
}

TEST_F(UpdateDienstTest, BleibendeSeiteBrichtAbUndSpaeteresBeendenInstalliertOhneNeustart) {
  veroeffentlichen("1.2.4");
  pruefen();
  dienst_->installieren_aufgabe();
  ASSERT_TRUE(dienst_->jetzt_installieren());
  // A tab refused to leave: the register keeps it for a while, then it is empty.
  huelle_->schliessen_sperren()->zuletzt[7] = {};
  std::thread wache([&] { dienst_->auf_beenden_warten(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(dienst_->jetzt_installieren());
  huelle_->schliessen_sperren()->zuletzt.clear();
  wache.join();
  EXPECT_FALSE(dienst_->jetzt_installieren());
  EXPECT_EQ(stand()["ergebnis"], "abgebrochen");
  EXPECT_EQ(stand()["vorgang"], nullptr);
  EXPECT_EQ(stand()["bereit"], "1.2.4");
  EXPECT_EQ(zaehlen(log(), "update beenden abgelehnt"), 1u);

  dienst_->update_beim_beenden(false);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_FALSE(starts_[0].neustart);
  EXPECT_EQ(zaehlen(log(), "update installiert 1.2.4\n"), 1u);
}

TEST_F(UpdateDienstTest, BeendenOhneInstallation) {
  // Nothing held; then a session ending; then a download changed on disk; then a failed start.
  dienst_->update_beim_beenden(false);
  veroeffentlichen("1.2.4");
  pruefen();
  dienst_->update_beim_beenden(true);
  EXPECT_TRUE(starts_.empty());

  start_fehler_ = true;
  dienst_->update_beim_beenden(false);
  EXPECT_EQ(starts_.size(), 1u);
  EXPECT_EQ(zaehlen(log(), "update fehler start entity not found"), 1u);

  test::schreiben(ordner() / installer_name(VARIANTE, "1.2.4"), inhalt("1.2.5"));
  dienst_->update_beim_beenden(false);
  EXPECT_EQ(starts_.size(), 1u);
}

TEST_F(UpdateDienstTest, VeraenderterDownloadWirdBeimJetztInstallierenVerworfen) {
  veroeffentlichen("1.2.4");
  pruefen();
  test::schreiben(ordner() / installer_name(VARIANTE, "1.2.4"), inhalt("1.2.5"));
  dienst_->installieren_aufgabe();
  EXPECT_FALSE(dienst_->jetzt_installieren());
  const json s = stand();
  EXPECT_EQ(s["ergebnis"], "fehler");
  EXPECT_EQ(s["grund"], "sha256");
  EXPECT_EQ(s["bereit"], nullptr);
  EXPECT_EQ(huelle_->update_sperren()->ueberzeile.art, Ueberzeile::Art::nie);
  EXPECT_EQ(zaehlen(log(), "update fehler erneut_pruefen"), 1u);
  EXPECT_EQ(quit_anfragen_, 0);
}

TEST_F(UpdateDienstTest, FehlgeschlagenerNeuerDownloadLaesstKeinBereitOhneInstaller) {
  const std::string alt = installer_name(VARIANTE, "1.2.4");
  struct Fall {
    std::string name;
    std::function<void()> vorbereiten;
    std::string grund;
    bool behalten;  // the ready download stays (installed at quit), or its ready state goes
  };
  const std::vector<Fall> faelle = {
      {"dieselbe Version mit anderer Pruefsumme", [&] {
         const std::string m = json{{"format", 1}, {"variante", VARIANTE}, {"version", "1.2.4"}, {"datei", alt},
                                    {"groesse", inhalt("1.2.4").size()}, {"sha256", test::sha256_hex(inhalt("1.2.5"))}}
                                   .dump();
         server().datei_schreiben(std::string(PFAD) + "aktuell.json", m);
         server().datei_schreiben(std::string(PFAD) + "aktuell.json.sig", signierer().signieren(m) + "\n");
       }, "sha256", true},
      {"neuere Version ohne Installer", [&] {
         veroeffentlichen("1.2.5");
         server().datei_loeschen(std::string(PFAD) + installer_name(VARIANTE, "1.2.5"));
       }, "http_404", true},
      {"gehaltener Installer veraendert", [&] {
         test::schreiben(ordner() / alt, inhalt("1.2.5"));
         veroeffentlichen("1.2.5");
         server().datei_loeschen(std::string(PFAD) + installer_name(VARIANTE, "1.2.5"));
       }, "http_404", false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    std::error_code egal;
    fs::remove_all(server().ordner() / "desktop", egal);
    fs::remove_all(ordner(), egal);
    huelle::update_setzen(*huelle_, UpdateZustand{});
    starts_.clear();
    veroeffentlichen("1.2.4");
    pruefen();
    ASSERT_EQ(stand()["bereit"], "1.2.4");

    f.vorbereiten();
    pruefen();
    const json s = stand();
    EXPECT_EQ(s["ergebnis"], "fehler");
    EXPECT_EQ(s["grund"], f.grund);
    dienst_->update_beim_beenden(false);
    if (f.behalten) {
      EXPECT_EQ(s["bereit"], "1.2.4");
      EXPECT_EQ(update_hinweis(*huelle_), "1.2.4");
      EXPECT_EQ(huelle_->update_sperren()->ueberzeile, (Ueberzeile{Ueberzeile::Art::bereit, "1.2.4"}));
      EXPECT_EQ(im_ordner(), (std::vector<std::string>{alt, "aktuell.json", "aktuell.json.sig"}));
      ASSERT_EQ(starts_.size(), 1u);
      EXPECT_EQ(starts_[0].paket, ordner() / alt);
    } else {
      EXPECT_EQ(s["bereit"], nullptr);
      EXPECT_EQ(update_hinweis(*huelle_), std::nullopt);
      EXPECT_EQ(huelle_->update_sperren()->ueberzeile.art, Ueberzeile::Art::nie);
      EXPECT_TRUE(starts_.empty());
    }
  }
}

TEST_F(UpdateDienstTest, UebernahmeBeimStart) {
  veroeffentlichen("1.2.4");
  pruefen();
  const fs::path programm = daten_.pfad() / "programm";
  fs::create_directories(programm);

  // No program folder, or no "uninstall" beside the program: portable, nothing touched.
  EXPECT_FALSE(dienst_->uebernehmen(std::nullopt));
  EXPECT_EQ(huelle_->update_sperren()->ueberzeile.art, Ueberzeile::Art::aus);
  EXPECT_FALSE(dienst_->uebernehmen(programm));
  EXPECT_EQ(im_ordner().size(), 3u);

  // Installed: the kept download verifies again and is ready; a stray file goes.
  test::schreiben(programm / "uninstall", "");
  test::schreiben(ordner() / "rest.teil", "x");
  EXPECT_TRUE(dienst_->uebernehmen(programm));
  EXPECT_EQ(huelle_->update_sperren()->ueberzeile, (Ueberzeile{Ueberzeile::Art::bereit, "1.2.4"}));
  EXPECT_EQ(stand()["bereit"], "1.2.4");
  EXPECT_EQ(im_ordner().size(), 3u);

  // Without a production address the folder is not touched.
  huelle_->zustand_sperren()->server.reset();
  test::schreiben(ordner() / installer_name(VARIANTE, "1.2.4"), "veraendert");
  EXPECT_TRUE(dienst_->uebernehmen(programm));
  EXPECT_EQ(huelle_->update_sperren()->ueberzeile.art, Ueberzeile::Art::nie);
  EXPECT_EQ(im_ordner().size(), 3u);

  // A kept download that no longer verifies is cleared.
  huelle_->zustand_sperren()->server = server().http();
  EXPECT_TRUE(dienst_->uebernehmen(programm));
  EXPECT_EQ(huelle_->update_sperren()->ueberzeile.art, Ueberzeile::Art::nie);
  EXPECT_EQ(stand()["bereit"], nullptr);
  EXPECT_TRUE(im_ordner().empty());
}

TEST_F(UpdateDienstTest, EinrichtenStartetDieSchleifeNurInstalliert) {
  const fs::path programm = daten_.pfad() / "programm";
  fs::create_directories(programm);
  const auto abrufe = [] { return zaehlen(server().anfragen(), "aktuell.json\""); };
  auto portabel = update_einrichten(huelle_, programm, wege(), std::string(VARIANTE));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(abrufe(), 0u);
  EXPECT_EQ(stand()["aus"], "portabel");

  test::schreiben(programm / "uninstall", "");
  auto installiert = update_einrichten(huelle_, programm, wege(), std::string(VARIANTE));
  EXPECT_TRUE(warten_bis([&] { return abrufe() >= 2; }));
  installiert->stoppen();
  EXPECT_EQ(stand()["aus"], nullptr);
  // Its loop calls back into this fixture: it must have ended before the fixture goes (a check
  // still under way when it was stopped finishes first).
  EXPECT_TRUE(warten_bis([&] { return installiert.use_count() == 1; })) << "the loop still runs";
}

}  // namespace
}  // namespace quorva::update
