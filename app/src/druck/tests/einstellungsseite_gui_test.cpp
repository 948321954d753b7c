// The print commands of the settings page in WebKitGTK, with the real command layer, shell state
// and print state, the real print helper and the private CUPS scheduler: a probe page served under
// the settings page's address in the settings window reads the printer list and prints a test
// page that arrives in its queue, and an ERP tab reads the print status.

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "befehle/befehlsschicht.hpp"
#include "blatt.hpp"
#include "druck/bruecke.hpp"
#include "erp_server.hpp"
#include "hilfen.hpp"
#include "huelle/operationen.hpp"
#include "probeseiten.hpp"
#include "seiten.hpp"
#include "testhilfe.hpp"

using namespace quorva;
using probe::warte_bis;

namespace {

// The jobs of a queue that are not completed, and all of them, as lpstat lists them.
std::string offen(const std::string& schlange) { return probe::ausfuehren({"lpstat", "-o", schlange}); }
std::size_t alle(const std::string& schlange) {
  const std::string text = probe::ausfuehren({"lpstat", "-W", "all", "-o", schlange});
  std::size_t n = 0;
  for (auto pos = text.find(schlange + "-"); pos != std::string::npos; pos = text.find("\n" + schlange + "-", pos + 1)) ++n;
  return n;
}

class Einstellungsseite : public probe::Plattformtest {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    const char* cups = std::getenv("CUPS_SERVER");
    ASSERT_NE(cups, nullptr) << "CUPS_SERVER must name the private scheduler's socket";
    ausgabe = std::filesystem::path(cups).parent_path() / "ausgabe";
    // The probe page answers under the settings page's own address, ahead of the product pages,
    // so the page gate judges it as the settings page.
    for (const auto& d : eingebettet::probeseiten()) {
      probeseiten.push_back({d.pfad, d.daten});
      if (d.pfad == "probe/druckeinstellungen.html" && mit_probeseite()) vorn.push_back({"einstellungen.html", d.daten});
    }
    ASSERT_EQ(vorn.size(), mit_probeseite() ? 1u : 0u);
    for (const auto& d : eingebettet::seiten()) seiten.push_back({d.pfad, d.daten});
    datenordner = probe::neuer_ordner("druck-einstellungen");
    plattform::Linuxoptionen optionen;
    optionen.datenordner = datenordner;
    optionen.erweiterungsordner = ERWEITERUNGSORDNER;
    optionen.seiten = {vorn, seiten, probeseiten};
    optionen.zugriff = &zugriff;
    auto gestartet = plattform::LinuxPlattform::starten(optionen);
    ASSERT_TRUE(gestartet.ok()) << gestartet.fehler().text;
    p = std::move(gestartet.wert());
    p->ladeereignisse_setzen([this](const plattform::Ladeereignis& e) { ladeereignisse.push_back(e); });

    erp = testhilfe::ErpServer::starten();
    ASSERT_TRUE(erp);
    erp->datei_schreiben("index.html", "<!DOCTYPE html><title>ERP</title>");
    druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", std::filesystem::path(QUORVA_DRUCK_HELFER));
    einstellungen::Einstellungen e;
    e.server = erp->http();
    e.drucker.a4 = "A4";
    e.drucker.etikett = "Etikett";
    e.drucker.dokumente[4] = "PDF";  // rechnung
    huelle = huelle::test_huelle(ordner.pfad(), e);
    schicht = befehle::Befehlsschicht::einrichten(*p, huelle, std::make_shared<befehle::Grundaufgaben>(*p, huelle),
                                                  {}, druck);
    druck::rechte_fuer_server(*p, *druck, *huelle, erp->http(), std::nullopt);
  }
  void TearDown() override {
    schicht.reset();
    erp.reset();
    Plattformtest::TearDown();
  }
  std::string log() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }
  // Whether the probe page stands in for the settings page.
  virtual bool mit_probeseite() const { return true; }

  std::vector<konfiguration::Seitendatei> vorn;
  std::filesystem::path ausgabe;
  huelle::Testordner ordner;
  std::unique_ptr<testhilfe::ErpServer> erp;
  std::shared_ptr<huelle::Druck> druck;
  std::shared_ptr<huelle::Huelle> huelle;
  std::shared_ptr<befehle::Befehlsschicht> schicht;
};

TEST_F(Einstellungsseite, DruckerlisteProbedruckUndStatus) {
  ASSERT_TRUE(warte_bis([&] { return offen("Versand").empty(); }, 60)) << offen("Versand");
  std::error_code fehler;
  std::filesystem::remove(ausgabe / "Versand", fehler);
  const std::size_t vorher = alle("Versand");
  { huelle->zustand_sperren()->labels["einstellungen"] = huelle::EinstellungenZuordnung{}; }
  fenster_mit_seite("einstellungen", "einstellungen", "quorva://lokal/einstellungen.html?lang=de");
  ASSERT_TRUE(warte_bis([&] { return skript("einstellungen", "document.title") == "\"fertig\""; }, 120)) << log();
  const auto antworten = nlohmann::json::parse(skript("einstellungen", "JSON.stringify(window.__antworten)"))
                             .get<std::string>();
  const auto a = nlohmann::json::parse(antworten);
  ASSERT_EQ(a.size(), 4u) << antworten;
  // The installed printers of the scheduler (the two names the rule refuses left out), A4 the
  // default, and the assignment in force.
  EXPECT_EQ(a[0].get<std::string>().substr(0, 25), "quorva_drucker_lesen ok {") << a[0];
  const auto liste = nlohmann::json::parse(a[0].get<std::string>().substr(24));
  std::vector<std::string> namen;
  for (const auto& d : liste["drucker"]) {
    namen.push_back(d["name"]);
    EXPECT_EQ(d["standard"], d["name"] == "A4") << d;
  }
  std::sort(namen.begin(), namen.end());
  EXPECT_EQ(namen, (std::vector<std::string>{"A4", "Büro", "Etikett", "PDF", "Versand"}));
  EXPECT_EQ(liste["gewaehlt"]["a4"], "A4");
  EXPECT_EQ(liste["gewaehlt"]["dokumente"]["rechnung"], "PDF");
  EXPECT_EQ(liste["dokumente"].size(), 14u);
  EXPECT_EQ(a[1], R"(quorva_probedruck ok {"ok":true})");
  EXPECT_EQ(a[2], R"(quorva_probedruck ok {"grund":"kein_drucker","ok":false})");
  // The print status belongs to ERP tabs; the settings window is refused.
  EXPECT_EQ(a[3], "quorva_druck_status fehler quorva_druck_status nicht erlaubt");
  EXPECT_NE(log().find(" probedruck versand ok\n"), std::string::npos) << log();
  EXPECT_EQ(log().find(" probedruck versand fehler"), std::string::npos) << log();

  // The test page arrived in its queue: one job more, printed to its end on the 100 x 150 mm sheet.
  EXPECT_EQ(alle("Versand"), vorher + 1);
  ASSERT_TRUE(warte_bis([&] { return offen("Versand").empty() && std::filesystem::exists(ausgabe / "Versand"); }, 60));
  const auto blatt = probe::blatt_lesen(ausgabe / "Versand", ordner.pfad() / "versand.pgm");
  ASSERT_TRUE(blatt);
  EXPECT_NEAR(blatt->breite_mm(), 100.0, 0.5);
  EXPECT_NEAR(blatt->hoehe_mm(), 150.0, 0.5);

  // An ERP tab of the configured server reads the status against the installed printers.
  plattform::Fensteroptionen f;
  f.label = "main";
  f.platz = plattform::Rechteck{0, 0, 800, 600};
  ASSERT_TRUE(p->fenster_erstellen(f).ok());
  {
    auto z = huelle->zustand_sperren();
    z->labels["tab-1"] = huelle::TabZuordnung{"main", 1};
    z->tabs[1] = {};
  }
  plattform::Webviewoptionen w;
  w.label = "tab-1";
  w.fenster = "main";
  w.adresse = erp->http("/");
  w.init_skripte = {*druck::druckbruecke_skript(*druck)};
  ASSERT_TRUE(p->webview_erstellen(w).ok());
  ASSERT_TRUE(warte_bis([&] { return geladen("tab-1"); }));
  skript("tab-1", "window.__status = null; window.quorvaDruck.status().then(s => window.__status = JSON.stringify(s),"
                  " e => window.__status = 'fehler ' + e.message); 0");
  std::string status;
  ASSERT_TRUE(warte_bis([&] { return (status = skript("tab-1", "window.__status")) != "null" && !status.empty(); }, 60));
  const auto s = nlohmann::json::parse(nlohmann::json::parse(status).get<std::string>());
  EXPECT_EQ(s["formate"]["a4"]["drucker"], "A4") << s;
  EXPECT_EQ(s["formate"]["versand"]["drucker"], "Etikett") << s;
  EXPECT_EQ(s["dokumente"]["rechnung"]["drucker"], "PDF") << s;
  EXPECT_EQ(s["dokumente"]["mahnung"]["drucker"], "A4") << s;

  // A queue that the settings page has just listed is removed from the scheduler a second before
  // the user saves it: the save asks the scheduler afresh and refuses it.
  const std::string weg = "Weg-" + std::to_string(::getpid());
  int code = -1;
  probe::ausfuehren({"lpadmin", "-p", weg, "-E", "-v", "file:/dev/null", "-m", "drv:///sample.drv/generic.ppd"}, &code);
  ASSERT_EQ(code, 0);
  const auto rufen = [&](const std::string& befehl, const std::string& argumente) {
    EXPECT_EQ(skript("einstellungen", "window.__a = null; window.quorvaAufruf('" + befehl + "', " + argumente +
                                          ").then(a => window.__a = JSON.stringify(a), e => window.__a = 'fehler ' + e.message); 0"),
              "0");
    std::string antwort;
    EXPECT_TRUE(warte_bis([&] { return (antwort = skript("einstellungen", "window.__a")) != "null" && !antwort.empty(); }, 60));
    return nlohmann::json::parse(antwort).get<std::string>();
  };
  EXPECT_NE(rufen("quorva_drucker_lesen", "undefined").find("\"" + weg + "\""), std::string::npos);
  probe::ausfuehren({"lpadmin", "-x", weg}, &code);
  ASSERT_EQ(code, 0);
  probe::pumpen(1);
  EXPECT_EQ(rufen("quorva_einstellungen_speichern",
                  R"({einstellungen: {produktiv: ')" + erp->http() + R"(', test: '', drucker: {a4: 'A4', etikett: ')" + weg + "'}}}"),
            R"({"feld":"etikett","ok":false,"reason":"kein_drucker"})");
  EXPECT_EQ(huelle::drucker_einstellungen(*huelle).etikett, "Etikett");
}

// The product's own settings page in the settings window, on the scheduler's queues.
class EchteEinstellungsseite : public Einstellungsseite {
 protected:
  bool mit_probeseite() const override { return false; }
  void TearDown() override {
    for (const auto& name : schlangen) probe::ausfuehren({"lpadmin", "-x", name});
    Einstellungsseite::TearDown();
  }
  void schlange(const std::string& name, const std::string& beschreibung = "") {
    std::vector<std::string> befehl = {"lpadmin", "-p", name, "-E", "-v", "file:/dev/null", "-m", "drv:///sample.drv/generic.ppd"};
    if (!beschreibung.empty()) befehl.insert(befehl.end(), {"-D", beschreibung});
    int code = -1;
    probe::ausfuehren(befehl, &code);
    ASSERT_EQ(code, 0) << name;
    schlangen.push_back(name);
  }
  // Opens the page in the language at its printers and waits until it has built them.
  void oeffnen(const std::string& sprache) {
    if (p->fenster_existiert("einstellungen")) {
      p->fenster_schliessen("einstellungen");
      ASSERT_TRUE(warte_bis([&] { return !p->fenster_existiert("einstellungen"); }));
    }
    { huelle->zustand_sperren()->labels["einstellungen"] = huelle::EinstellungenZuordnung{}; }
    fenster_mit_seite("einstellungen", "einstellungen", "quorva://lokal/einstellungen.html?lang=" + sprache + "&bereich=drucker",
                      {0, 0, 560, 860});
    ASSERT_TRUE(warte_bis([&] {
      return skript("einstellungen", "typeof window.quorvaBereich === 'function' && document.getElementById('drucker-a4').options.length > 1") == "true";
    }, 60)) << log();
    skript("einstellungen", "document.getElementById('dokumente').open = true; 0");
    probe::pumpen(0.5);
  }
  // The values and texts of a select's options.
  std::vector<std::pair<std::string, std::string>> optionen(const std::string& id) {
    const auto text = skript("einstellungen", "JSON.stringify(Array.from(document.getElementById('" + id +
                                                  "').options, o => [o.value, o.textContent]))");
    return nlohmann::json::parse(nlohmann::json::parse(text).get<std::string>());
  }
  // The shown selects whose chosen text is wider than the room inside them while they keep the
  // height of a select of one line: their text is cut.
  std::string abgeschnitten() {
    return nlohmann::json::parse(skript("einstellungen", R"((() => {
      const messung = document.createElement('span');
      messung.style.cssText = 'position:absolute;visibility:hidden;white-space:nowrap';
      document.body.append(messung);
      const cut = [];
      for (const s of document.querySelectorAll('select')) {
        if (s.offsetWidth === 0 || s.selectedIndex < 0) continue;
        const stil = getComputedStyle(s);
        messung.style.font = stil.font;
        messung.textContent = s.options[s.selectedIndex].textContent;
        const breite = messung.getBoundingClientRect().width;
        // the room left of the arrow
        const raum = s.clientWidth - parseFloat(stil.paddingLeft) - parseFloat(stil.paddingRight) - 24;
        // the height of the same select showing one short word
        const gewaehlt = s.selectedIndex;
        const kurz = new Option('x');
        s.append(kurz);
        s.selectedIndex = s.options.length - 1;
        const einzeilig = s.offsetHeight;
        kurz.remove();
        s.selectedIndex = gewaehlt;
        if (breite > raum && s.offsetHeight <= einzeilig) cut.push(s.id + ': ' + messung.textContent);
      }
      messung.remove();
      return cut.join(' | ');
    })())")).get<std::string>();
  }
  void schnappschuss(const std::string& name) {
    std::filesystem::create_directories(ARTEFAKTE);
    std::optional<plattform::PErgebnis<void>> fertig;
    p->schnappschuss("einstellungen", std::filesystem::path(ARTEFAKTE) / name, [&](plattform::PErgebnis<void> e) { fertig = std::move(e); });
    ASSERT_TRUE(warte_bis([&] { return fertig.has_value(); }));
    ASSERT_TRUE(fertig->ok()) << fertig->fehler().text;
  }

  std::vector<std::string> schlangen;
};

// Printers by the names users know: each queue by its description (CUPS printer-info), by its
// queue name where it has none (a queue's description is its name then) and with its queue name
// where two share a description; every closed select shows its whole text, in German and French;
// what is saved is the queue name.
TEST_F(EchteEinstellungsseite, DruckerMitIhrenBeschreibungenUndGanzenTexten) {
  const std::string lang = "Zebra_ZD421_Lager_Etikettendruck_Halle3";
  const std::string zwilling = "Etikett-" + std::to_string(::getpid());
  schlange(lang);
  if (HasFatalFailure()) return;
  schlange(zwilling, "Etiketten Lager Halle 3");
  if (HasFatalFailure()) return;
  {
    auto z = huelle->zustand_sperren();
    z->drucker.etikett = lang;
    z->drucker.dokumente[4] = "Etikett";  // rechnung
  }
  oeffnen("de");
  if (HasFatalFailure()) return;
  const std::vector<std::pair<std::string, std::string>> erwartet = {
      {"", "Nicht festgelegt"},
      {"=A4", "A4 (Standarddrucker)"},
      {"=B\u00fcro", "B\u00fcro"},
      {"=Etikett", "Etiketten Lager Halle 3 (Etikett)"},
      {"=" + zwilling, "Etiketten Lager Halle 3 (" + zwilling + ")"},
      {"=PDF", "PDF"},
      {"=Versand", "Versand Rampe 2"},
      {"=" + lang, lang}};
  auto a4 = optionen("drucker-a4");
  std::sort(a4.begin() + 1, a4.end());
  EXPECT_EQ(a4, erwartet);
  EXPECT_EQ(optionen("drucker-versand").at(0), (std::pair<std::string, std::string>{"wie", "Wie Etikettendrucker (" + lang + ")"}));
  EXPECT_EQ(optionen("dokument-rechnung").at(0).second, "Wie A4-Drucker (A4)");
  EXPECT_EQ(skript("einstellungen", "document.getElementById('dokument-rechnung').selectedOptions[0].textContent"),
            "\"Etiketten Lager Halle 3 (Etikett)\"");
  EXPECT_EQ(abgeschnitten(), "");
  schnappschuss("einstellungen-druckernamen-de-dokumente.png");
  // The picture with the format rows in view.
  skript("einstellungen", "document.getElementById('dokumente').open = false; 0");
  probe::pumpen(0.5);
  schnappschuss("einstellungen-druckernamen-de.png");

  // French with no label printer chosen.
  skript("einstellungen", "const s = document.getElementById('drucker-etikett'); s.value = ''; s.dispatchEvent(new Event('change')); 0");
  EXPECT_EQ(abgeschnitten(), "");
  { huelle->zustand_sperren()->drucker.etikett.reset(); }
  oeffnen("fr");
  if (HasFatalFailure()) return;
  EXPECT_EQ(optionen("drucker-versand").at(0).second, "Comme l\u2019imprimante d\u2019\u00e9tiquettes");
  EXPECT_EQ(abgeschnitten(), "");
  skript("einstellungen", "document.getElementById('dokumente').open = false; 0");
  probe::pumpen(0.5);
  schnappschuss("einstellungen-druckernamen-fr.png");

  // The twin chosen by its description is saved by its queue name.
  skript("einstellungen", "const s = document.getElementById('drucker-etikett'); s.value = '=" + zwilling +
                              "'; s.dispatchEvent(new Event('change')); document.getElementById('formular').requestSubmit(); 0");
  EXPECT_TRUE(warte_bis([&] { return huelle::drucker_einstellungen(*huelle).etikett == zwilling; }, 60)) << log();
}

}  // namespace
