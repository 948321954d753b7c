// The webview handlers, the navigation filter and the popup windows against the platform double
// and a real shell state.
#include "webview/ereignisse.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fenster/fenster.hpp"
#include "fenster/tabs.hpp"
#include "huelle/operationen.hpp"
#include "lokal/lokal.hpp"
#include "plattform/double.hpp"
#include "popup/popup.hpp"
#include "schliessen/ablauf.hpp"
#include "testhilfe.hpp"
#include "webview/navigation.hpp"

namespace quorva::webview {
namespace {

using plattform::Ladeereignis;
using plattform::Ladeereignisart;
using plattform::PlattformDouble;

constexpr const char* SERVER = "http://erp.test:8080";
constexpr const char* TESTSERVER = "http://test.erp.test:8080";

struct Aufbau {
  huelle::Testordner ordner;
  PlattformDouble p;
  fenster::Anwendung app;
  std::vector<std::string> aktionen;  // frame actions as "webview adresse geste"
  schliessen::Aktionen schliessaktionen;  // what the handlers gave the close executor
  std::string tab;

  Aufbau() {
    einstellungen::Einstellungen werte;
    werte.server = SERVER;
    werte.testserver = TESTSERVER;
    app.plattform = &p;
    app.post = p.posthandle();
    app.huelle = huelle::test_huelle(ordner.pfad(), std::move(werte));
    app.druck = std::make_shared<huelle::Druck>(ordner.pfad() / "druck", std::nullopt);
    auto schritte = std::make_shared<fenster::Schritte>();
    schritte->webview_einrichten = [this](const std::string& label, fenster::Webviewart art) {
      webview_einrichten(app, label, art);
    };
    schritte->rahmenaktion = [this](const std::string& w, const std::string& a, bool geste) {
      aktionen.push_back(w + " " + a + (geste ? " geste" : ""));
    };
    schritte->schliessen_ausfuehren = [this](schliessen::Aktionen a) {
      schliessaktionen.insert(schliessaktionen.end(), a.begin(), a.end());
    };
    app.schritte = schritte;
    p.navigationsfilter_setzen([this](const plattform::Navigation& n) { return navigation_beginnt(app, n); });
    p.ladeereignisse_setzen([this](const Ladeereignis& e) { ladeereignis(app, e); });
    p.neue_fenster_setzen([this](plattform::Fensteranfrage& a) { popup::fensteranfrage(app, a); });
    p.fensterereignisse_setzen([this](const plattform::Fensterereignis& e) { popup::popup_ereignis(app, e); });
    auto erstellt = fenster::erp_fenster_mit_tab(app, "main", false);
    EXPECT_TRUE(erstellt);
    tab = erstellt.wert();
    p.abarbeiten();
  }

  std::string protokoll() { return huelle::lesen(ordner.pfad() / "protokoll.log"); }

  template <class F>
  bool warten_bis(F bedingung) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!bedingung()) {
      if (std::chrono::steady_clock::now() > ende) return false;
      p.abarbeiten();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  void fehlschlag(const std::string& adresse, const std::string& bereich, int code) {
    Ladeereignis e;
    e.webview = tab;
    e.art = Ladeereignisart::fehlgeschlagen;
    e.adresse = adresse;
    e.nummer = 1;
    e.erfolg = false;
    e.fehlerbereich = bereich;
    e.fehlercode = code;
    p.ladeereignis(e);
  }
  void zertifikat(const std::string& adresse, std::uint32_t flaggen) {
    Ladeereignis e;
    e.webview = tab;
    e.art = Ladeereignisart::zertifikat;
    e.adresse = adresse;
    e.tls_flaggen = flaggen;
    p.ladeereignis(e);
  }
};

// Each line of the log with its time stamp cut off.
std::vector<std::string> zeilen(const std::string& text) {
  std::vector<std::string> ergebnis;
  std::size_t anfang = 0;
  while (anfang < text.size()) {
    auto ende = text.find('\n', anfang);
    if (ende == std::string::npos) ende = text.size();
    const auto zeile = text.substr(anfang, ende - anfang);
    const auto leer = zeile.find(' ');
    ergebnis.push_back(leer == std::string::npos ? zeile : zeile.substr(leer + 1));
    anfang = ende + 1;
  }
  return ergebnis;
}

bool geloggt(Aufbau& a, const std::string& zeile) {
  const auto alle = zeilen(a.protokoll());
  return std::find(alle.begin(), alle.end(), zeile) != alle.end();
}

TEST(Navigationsfilter, TabBleibtImSystemUndGibtDenRestNachAussen) {
  struct Fall {
    std::string adresse;
    bool erlaubt;
    std::string zeile;  // the log line it writes ("" none)
    bool extern_;
  };
  const std::vector<Fall> faelle{
      {"http://erp.test:8080/app/kunden?id=1", true, "", false},
      {"about:blank", false, "gesperrt about:", false},
      {"about:blank?x", false, "gesperrt about:", false},
      {"http://anders.test/x?geheim=1", false, "extern http://anders.test/x", true},
      {"mailto:chef@erp.test?subject=x", false, "extern mailto:", true},
      {"tel:+491234", false, "extern tel:", true},
      {"file:///etc/passwd", false, "gesperrt file:", false},
      {"data:text/html,x", false, "gesperrt data:", false},
      {"quorva-fenster:neu?wahl=tab", false, "gesperrt quorva-fenster:", false},
      {"quorva://lokal/tabs.html?lang=de", false, "gesperrt quorva:", false},
      {"http://test.erp.test:8080/", false, "extern http://test.erp.test:8080/", true},
      {"kaputt", false, "gesperrt (ungültige Adresse)", false},
  };
  Aufbau a;
  std::size_t extern_ = 0;
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.adresse);
    EXPECT_EQ(a.p.navigieren(a.tab, f.adresse), f.erlaubt);
    if (!f.zeile.empty()) {
      EXPECT_TRUE(geloggt(a, f.zeile)) << a.protokoll();
    }
    if (f.extern_) {
      ASSERT_EQ(a.p.extern_geoeffnet().size(), ++extern_);
      EXPECT_EQ(a.p.extern_geoeffnet().back(), url::parsen(f.adresse)->href());
    }
  }
  EXPECT_EQ(a.p.extern_geoeffnet().size(), extern_);
  // No address of a mail or phone link reaches the log.
  EXPECT_EQ(a.protokoll().find("chef@"), std::string::npos);
  EXPECT_EQ(a.protokoll().find("1234"), std::string::npos);
}

TEST(Navigationsfilter, LeererTabDarfAboutBlankUndTestsystemIstExternBisAufSeineZusatzadresse) {
  Aufbau a;
  EXPECT_TRUE(a.p.navigieren(a.tab, "about:blank"));
  huelle::tab_system_setzen(*a.app.huelle, a.tab, true, std::string(SERVER));
  EXPECT_TRUE(a.p.navigieren(a.tab, "http://test.erp.test:8080/"));
  EXPECT_TRUE(a.p.navigieren(a.tab, "http://erp.test:8080/alt"));  // its extra address
  huelle::tab_system_setzen(*a.app.huelle, a.tab, true, std::nullopt);
  EXPECT_FALSE(a.p.navigieren(a.tab, "http://erp.test:8080/alt"));
  EXPECT_EQ(a.p.extern_geoeffnet(), std::vector<std::string>{"http://erp.test:8080/alt"});
}

TEST(Navigationsfilter, LokaleSeiteNurWennDieHuelleSieDorthinGeschicktHat) {
  Aufbau a;
  EXPECT_TRUE(a.p.navigieren(a.tab, "http://erp.test:8080/"));
  const auto fehler = lokal::seite_url(lokal::LokaleSeite::fehler, {{"lang", "de"}, {"kind", "network"}});
  // A page script cannot send the tab to a local page.
  EXPECT_FALSE(a.p.navigieren(a.tab, fehler.href()));
  {
    auto z = a.app.huelle->zustand_sperren();
    z->lokale_seiten.insert_or_assign(a.tab, fehler);
  }
  // The pairs in another order match, once.
  EXPECT_TRUE(a.p.navigieren(a.tab, "quorva://lokal/fehler.html?kind=network&lang=de"));
  EXPECT_TRUE(a.p.navigieren(a.tab, "http://erp.test:8080/"));
  EXPECT_FALSE(a.p.navigieren(a.tab, fehler.href()));
  // Once it shows a local page it was let to show, it may move to another of its kind, not to
  // the tab bar.
  {
    auto z = a.app.huelle->zustand_sperren();
    z->lokale_seiten.insert_or_assign(a.tab, fehler);
  }
  EXPECT_TRUE(a.p.navigieren(a.tab, fehler.href()));
  EXPECT_TRUE(a.p.navigieren(a.tab, "quorva://lokal/auswahl.html?lang=de"));
  EXPECT_FALSE(a.p.navigieren(a.tab, "quorva://lokal/tabs.html?lang=de"));
}

// Going back from a local page brings the page before it back from the engine's history
// without any decision: from there no local page is reachable, however the last address the
// filter let through reads.
TEST(Navigationsfilter, ZurueckVonDerFehlerseiteErreichtKeineLokaleSeite) {
  Aufbau a;
  EXPECT_TRUE(a.p.navigieren(a.tab, "http://erp.test:8080/"));
  const auto fehler = lokal::seite_url(lokal::LokaleSeite::fehler, {{"lang", "de"}, {"kind", "network"}});
  {
    auto z = a.app.huelle->zustand_sperren();
    z->lokale_seiten.insert_or_assign(a.tab, fehler);
  }
  ASSERT_TRUE(a.p.navigieren(a.tab, fehler.href()));
  a.p.dokument_zeigen(a.tab, "http://erp.test:8080/");
  for (const std::string ziel : {"quorva://lokal/fehler.html?lang=de&kind=network&code=X&server=x",
                                 "quorva://lokal/auswahl.html?lang=de", "quorva://lokal/einstellungen.html?modus=erst"}) {
    SCOPED_TRACE(ziel);
    EXPECT_FALSE(a.p.navigieren(a.tab, ziel));
  }
  const auto alle = zeilen(a.protokoll());
  EXPECT_EQ(std::count(alle.begin(), alle.end(), "gesperrt quorva:"), 3) << a.protokoll();
}

// Before the request, at a stage that may be a subframe's, the filter only judges: nothing is
// logged, handed outside, recorded or used up.
TEST(Navigationsfilter, VorabWirdNurGeurteilt) {
  Aufbau a;
  EXPECT_TRUE(a.p.navigieren(a.tab, "http://erp.test:8080/"));
  const auto fehler = lokal::seite_url(lokal::LokaleSeite::fehler, {{"lang", "de"}});
  {
    auto z = a.app.huelle->zustand_sperren();
    z->lokale_seiten.insert_or_assign(a.tab, fehler);
  }
  struct Fall {
    std::string label;
    std::string adresse;
    bool umleitung;
    bool weiter;
  };
  const std::vector<Fall> faelle{
      {"tab", "http://erp.test:8080/app?x=1", false, true},
      {"tab", "http://erp.test:8080/app", true, true},
      {"tab", "http://anders.test/einmal?token=1", false, false},
      {"tab", "https://anders.test/ziel", true, false},
      {"tab", "http://test.erp.test:8080/", false, false},
      {"tab", fehler.href(), false, true},
      {"tab", "quorva://lokal/auswahl.html", false, false},
      {"tab", "about:blank", false, false},
      {"leiste-main", "http://erp.test:8080/", false, false},
  };
  const auto vorher = a.protokoll();
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.adresse);
    EXPECT_EQ(a.p.vorab_fragen(f.label == "tab" ? a.tab : f.label, f.adresse, f.umleitung), f.weiter);
  }
  EXPECT_EQ(a.protokoll(), vorher);
  EXPECT_TRUE(a.p.extern_geoeffnet().empty());
  EXPECT_EQ(a.p.webview(a.tab)->adresse, "http://erp.test:8080/");
  // The allowed local page is still there for the navigation itself.
  EXPECT_TRUE(a.p.navigieren(a.tab, fehler.href()));
}

// A navigation changes the tab's record (loading, login page) only when the filter lets it go
// ahead: the engine reports its start before the decision.
TEST(Navigationsbeginn, NurWasWeitergehtMarkiertDenTab) {
  struct Fall {
    std::string adresse;
    bool markiert;
  };
  const std::vector<Fall> faelle{
      {"http://erp.test:8080/weiter", true},
      {"http://anders.test/draussen", false},
      {"mailto:a@b.test", false},
      {"file:///etc/hostname", false},
      {"about:blank", false},
      {"quorva://lokal/auswahl.html", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.adresse);
    Aufbau a;
    ASSERT_TRUE(a.p.navigieren(a.tab, "http://erp.test:8080/anmelden"));
    {
      auto z = a.app.huelle->zustand_sperren();
      z->tabs.begin()->second.anmeldung = true;
    }
    Ladeereignis e;
    e.webview = a.tab;
    e.art = Ladeereignisart::gestartet;
    e.adresse = f.adresse;
    a.p.ladeereignis(e);
    auto z = a.app.huelle->zustand_sperren();
    EXPECT_EQ(z->tabs.begin()->second.laedt, f.markiert);
    EXPECT_EQ(z->tabs.begin()->second.anmeldung, !f.markiert);
  }
}

TEST(Navigationsfilter, LeisteUndEinstellungenVerlassenIhreSeiteNie) {
  Aufbau a;
  for (const std::string label : {"leiste-main", "einstellungen"}) {
    SCOPED_TRACE(label);
    EXPECT_TRUE(a.p.navigieren(label, "about:blank"));
    EXPECT_FALSE(a.p.navigieren(label, "http://erp.test:8080/"));
    EXPECT_FALSE(a.p.navigieren(label, "http://anders.test/"));
  }
  EXPECT_TRUE(a.p.extern_geoeffnet().empty());
  huelle::label_vormerken(*a.app.huelle, "leiste-main");
  EXPECT_FALSE(a.p.navigieren("leiste-main", "about:blank"));
}

TEST(Navigationsbeginn, UmleitungAufEigeneAdresseWirdAbgelehnt) {
  Aufbau a;
  EXPECT_FALSE(a.p.navigieren(a.tab, "quorva://lokal/tabs.html", true));
  EXPECT_TRUE(geloggt(a, "gesperrt quorva:"));
  // Any other redirect goes on; its response reaches the filter.
  EXPECT_TRUE(a.p.navigieren(a.tab, "http://anders.test/", true));
  EXPECT_TRUE(a.p.extern_geoeffnet().empty());
}

TEST(Navigationsbeginn, AdresstabelleWirdBeiVierundsechzigGeleert) {
  Webviewzustand z;
  for (std::uint64_t n = 1; n <= 63; ++n) adresse_eintragen(z, n, "a");
  adresse_eintragen(z, 64, "b");
  EXPECT_EQ(z.adressen.size(), 64u);
  adresse_eintragen(z, 65, "c");
  EXPECT_EQ(z.adressen.size(), 1u);
  EXPECT_EQ(z.adressen.at(65), "c");
}

TEST(Ladefehler, EigenesSystemZeigtDieFehlerseiteMitArtUndCode) {
  struct Fall {
    std::string name;
    std::string adresse;
    std::string bereich;
    int code;
    std::optional<std::uint32_t> zertifikat;  // flags of a refused certificate of the same origin
    std::string zeile;
    std::string seite;  // the error page's kind and code ("" none)
  };
  const std::vector<Fall> faelle{
      {"verweigert", "http://erp.test:8080/app", "g-io-error-quark", 39, {}, "ladefehler CANNOT_CONNECT http://erp.test:8080/app",
       "kind=network&code=CANNOT_CONNECT"},
      {"unbekannt", "http://erp.test:8080/", "g-resolver-error-quark", 0, {}, "ladefehler HOST_NAME_NOT_RESOLVED http://erp.test:8080/",
       "kind=network&code=HOST_NAME_NOT_RESOLVED"},
      {"zeit", "http://erp.test:8080/", "g-io-error-quark", 24, {}, "ladefehler TIMEOUT http://erp.test:8080/",
       "kind=network&code=TIMEOUT"},
      {"zertifikat", "http://erp.test:8080/", "g-tls-error-quark", 2, 1u << 1,
       "ladefehler CERTIFICATE_COMMON_NAME_IS_INCORRECT http://erp.test:8080/",
       "kind=tls&code=CERTIFICATE_COMMON_NAME_IS_INCORRECT"},
      {"anderer_ursprung", "http://anders.test/bild", "g-io-error-quark", 39, {}, "ladefehler CANNOT_CONNECT http://anders.test/bild", ""},
      {"andere_art", "http://erp.test:8080/", "WebKitNetworkError", 399, {}, "ladefehler UNEXPECTED_ERROR http://erp.test:8080/",
       "kind=network&code=UNEXPECTED_ERROR"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    Aufbau a;
    if (f.zertifikat) a.zertifikat(f.adresse, *f.zertifikat);
    a.fehlschlag(f.adresse, f.bereich, f.code);
    EXPECT_TRUE(geloggt(a, f.zeile)) << a.protokoll();
    if (f.seite.empty()) {
      a.p.abarbeiten();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      a.p.abarbeiten();
      EXPECT_EQ(a.p.webview(a.tab)->adresse, "about:blank");
      continue;
    }
    const std::string erwartet = "quorva://lokal/fehler.html?lang=de&" + f.seite + "&server=http%3A%2F%2Ferp.test%3A8080";
    ASSERT_TRUE(a.warten_bis([&] { return a.p.webview(a.tab)->adresse == erwartet; })) << a.p.webview(a.tab)->adresse;
    // The shell put the page there, so the filter lets it in; the retry knows the failed address.
    EXPECT_TRUE(a.p.navigieren(a.tab, erwartet));
    auto z = a.app.huelle->zustand_sperren();
    EXPECT_EQ(z->ladefehler.at(a.tab).href(), url::parsen(f.adresse)->href());
  }
}

TEST(Ladefehler, AbgebrochenSchweigtGeladenZaehltFremdesZertifikatMachtKeinTls) {
  {
    Aufbau a;
    a.fehlschlag("http://erp.test:8080/", "WebKitPolicyError", 102);  // a refused navigation
    a.fehlschlag("http://erp.test:8080/", "g-io-error-quark", 19);   // a cancelled one
    EXPECT_EQ(a.protokoll().find("ladefehler"), std::string::npos) << a.protokoll();
  }
  {
    Aufbau a;
    fenster::navigation_gestartet(a.app, a.tab);
    Ladeereignis e;
    e.webview = a.tab;
    e.art = Ladeereignisart::abgeschlossen;
    e.adresse = "http://erp.test:8080/fehlt";
    e.http_status = 404;
    a.p.ladeereignis(e);
    EXPECT_EQ(a.protokoll().find("ladefehler"), std::string::npos);
    auto z = a.app.huelle->zustand_sperren();
    EXPECT_FALSE(z->tabs.begin()->second.laedt);
  }
  {
    Aufbau a;
    a.zertifikat("https://bilder.anders.test/x.png", 1);
    a.fehlschlag("http://erp.test:8080/", "g-io-error-quark", 39);
    EXPECT_TRUE(a.warten_bis([&] { return a.p.webview(a.tab)->adresse.find("kind=network") != std::string::npos; }));
  }
}

TEST(Vorladung, NurEinDokumentDesEigenenSystemsMachtSieBereit) {
  // The documents a preloaded production tab commits one after another, and whether it may then
  // be swapped in by its page's report.
  struct Schritt {
    const char* adresse;
    bool bereit;
  };
  const Schritt schritte[] = {
      {"about:blank", false},
      {"http://erp.test:8080/", true},
      {"quorva://lokal/fehler.html?lang=de&kind=network", false},
      {"http://test.erp.test:8080/", false},  // the other system
      {"http://erp.test:8080/anmeldung?x=1", true},
      {"http://erp.test:8081/", false},
      {"kaputt", false},
  };
  Aufbau a;
  {
    auto z = a.app.huelle->zustand_sperren();
    z->vorgeladen[a.tab] = huelle::Vorladung{"main", "tab-9"};
  }
  EXPECT_FALSE(huelle::vorgeladen_mit_eigener_seite(*a.app.huelle, a.tab));
  for (const auto& s : schritte) {
    Ladeereignis e;
    e.webview = a.tab;
    e.art = Ladeereignisart::uebernommen;
    e.adresse = s.adresse;
    a.p.ladeereignis(e);
    EXPECT_EQ(huelle::vorgeladen_mit_eigener_seite(*a.app.huelle, a.tab), s.bereit) << s.adresse;
  }
  // A tab that is not preloaded is never marked.
  {
    auto z = a.app.huelle->zustand_sperren();
    z->vorgeladen.clear();
  }
  Ladeereignis e;
  e.webview = a.tab;
  e.art = Ladeereignisart::uebernommen;
  e.adresse = "http://erp.test:8080/";
  a.p.ladeereignis(e);
  EXPECT_FALSE(huelle::vorgeladen_mit_eigener_seite(*a.app.huelle, a.tab));
  EXPECT_FALSE(huelle::ist_vorgeladen(*a.app.huelle, a.tab));
}

// Tabs and popup windows ask where their downloads go; the tab bar, the settings window and a
// webview that was never set up leave theirs to the engine (the handler never hears of them).
TEST(Downloads, NurTabsUndPopupsFragenNachDemZiel) {
  Aufbau a;
  std::vector<std::string> gefragt;
  a.p.downloads_setzen([&](plattform::Download d) {
    gefragt.push_back(d.webview);
    d.antworten(plattform::DownloadAbbrechen{});
  });
  EXPECT_TRUE(a.p.fenster_anfragen(a.tab, "http://erp.test:8080/hilfe", false));
  a.p.abarbeiten();
  webview_einrichten(a.app, "leiste-main", fenster::Webviewart::leiste);
  webview_einrichten(a.app, "einstellungen", fenster::Webviewart::einstellungen);
  const std::pair<std::string, bool> faelle[] = {
      {a.tab, true}, {"fenster-1", true}, {"leiste-main", false}, {"einstellungen", false}, {"tab-99", false}};
  for (const auto& [label, gefragt_erwartet] : faelle)
    EXPECT_EQ(a.p.download_starten(label, "beleg.pdf")->has_value(), gefragt_erwartet) << label;
  EXPECT_EQ(gefragt, (std::vector<std::string>{a.tab, "fenster-1"}));
}

TEST(Popup, GleichesSystemOeffnetFensterMitEigenerZaehlungOhneSkripte) {
  Aufbau a;
  EXPECT_TRUE(a.p.fenster_anfragen(a.tab, "http://erp.test:8080/hilfe", false));
  EXPECT_TRUE(a.p.fenster_anfragen(a.tab, "http://erp.test:8080/hilfe2", true));
  const auto f1 = a.p.fenster("fenster-1");
  const auto w2 = a.p.webview("fenster-2");
  ASSERT_TRUE(f1 && w2);
  EXPECT_EQ(f1->optionen.titel, "Quorva Suite");
  EXPECT_EQ(f1->optionen.min_breite, 800);
  EXPECT_EQ(f1->optionen.platz->breite, 1280);
  EXPECT_FALSE(f1->optionen.schliessen_abfangen);
  EXPECT_TRUE(w2->optionen.init_skripte.empty());
  EXPECT_EQ(w2->adresse, "http://erp.test:8080/hilfe2");
  // Its handlers are set up as a popup, so its own window.open is judged again.
  a.p.abarbeiten();
  ASSERT_NE(zustand_von("fenster-2"), nullptr);
  EXPECT_EQ(zustand_von("fenster-2")->art, fenster::Webviewart::popup);
  EXPECT_TRUE(a.p.fenster_anfragen("fenster-2", "http://erp.test:8080/mehr", true));
  EXPECT_TRUE(a.p.fenster("fenster-3"));
  // Its title follows the document.
  popup::popup_titel(a.app, {"fenster-1", "Hilfe"});
  EXPECT_EQ(a.p.fenster("fenster-1")->optionen.titel, "Hilfe");
  // Closed by the window manager: the label is forgotten.
  a.p.fenster_schliessen("fenster-1");
  auto z = a.app.huelle->zustand_sperren();
  EXPECT_FALSE(z->popup_test.contains("fenster-1"));
  EXPECT_TRUE(z->popup_test.contains("fenster-2"));
}

TEST(Popup, AnderesWirdAbgelehntExternOderAlsRahmenaktionWeitergegeben) {
  Aufbau a;
  EXPECT_FALSE(a.p.fenster_anfragen(a.tab, "about:blank", true));
  EXPECT_TRUE(geloggt(a, "gesperrt about:"));
  EXPECT_FALSE(a.p.fenster_anfragen(a.tab, "quorva://lokal/einstellungen.html", true));
  EXPECT_TRUE(geloggt(a, "gesperrt quorva:"));
  EXPECT_FALSE(a.p.fenster_anfragen(a.tab, "http://anders.test/doku", true));
  EXPECT_EQ(a.p.extern_geoeffnet(), std::vector<std::string>{"http://anders.test/doku"});
  EXPECT_FALSE(a.p.fenster_anfragen(a.tab, "quorva-fenster:minimieren", true));
  EXPECT_FALSE(a.p.fenster_anfragen(a.tab, "quorva-fenster:maximieren", false));
  EXPECT_EQ(a.aktionen, (std::vector<std::string>{a.tab + " quorva-fenster:minimieren geste",
                                                   a.tab + " quorva-fenster:maximieren"}));
  // Another frame of the page acts for nobody: refused and logged as a refused action.
  for (const std::string aktion : {"quorva-fenster:schliessen", "quorva-fenster:minimieren"}) {
    SCOPED_TRACE(aktion);
    const auto vorher = zeilen(a.protokoll());
    EXPECT_FALSE(a.p.fenster_anfragen(a.tab, aktion, true, false));
    const auto nachher = zeilen(a.protokoll());
    EXPECT_EQ(std::count(nachher.begin(), nachher.end(), "gesperrt quorva-fenster:"),
              std::count(vorher.begin(), vorher.end(), "gesperrt quorva-fenster:") + 1);
  }
  EXPECT_EQ(a.aktionen.size(), 2u);
  // The tab bar and the settings page never get a window, whatever they open.
  for (const std::string label : {"leiste-main", "einstellungen"}) {
    EXPECT_FALSE(a.p.fenster_anfragen(label, "http://erp.test:8080/", true));
    EXPECT_FALSE(a.p.fenster_anfragen(label, "http://anders.test/", true));
  }
  EXPECT_EQ(a.p.extern_geoeffnet().size(), 1u);
  // A test-system popup judges against the test system.
  huelle::tab_system_setzen(*a.app.huelle, a.tab, true, std::nullopt);
  EXPECT_TRUE(a.p.fenster_anfragen(a.tab, "http://test.erp.test:8080/hilfe", true));
  EXPECT_FALSE(a.p.fenster_anfragen("fenster-1", "http://erp.test:8080/", true));
  EXPECT_EQ(a.p.extern_geoeffnet().back(), "http://erp.test:8080/");
  // A window that cannot be built is refused and logged.
  a.p.fehlschlagen("fenster_erstellen");
  EXPECT_FALSE(a.p.fenster_anfragen(a.tab, "http://test.erp.test:8080/x", true));
  EXPECT_TRUE(geloggt(a, "fehler fenster fenster_erstellen fehlgeschlagen"));
}

// A page process that dies while its tab's close waits for the page to be left: the page counts
// as left and the close goes on. A tab that is not waiting (its page stayed, or no close at all)
// is left alone, and its record of the stay with it.
TEST(Seitenprozess, StirbtErWaehrendDasSchliessenWartetGehtDasSchliessenWeiter) {
  for (const bool wartet : {true, false}) {
    Aufbau a;
    const auto z = huelle::zuordnung_lesen(*a.app.huelle, a.tab);
    ASSERT_TRUE(z);
    const auto id = std::get<huelle::TabZuordnung>(*z).id;
    const schliessen::SchliessAnfrage anfrage = schliessen::TabAnfrage{"main", id};
    {
      auto r = a.app.huelle->schliessen_sperren();
      if (wartet) {
        schliessen::schliessen_eintragen(*r, anfrage, {{"main", std::string(SERVER) + "/", id, true, true}}, 0);
      } else {
        r->zuletzt[id] = schliessen::ZuletztEintrag{std::string(SERVER) + "/", anfrage, 0};
      }
    }
    Ladeereignis e;
    e.webview = a.tab;
    e.art = Ladeereignisart::prozess_beendet;
    e.adresse = std::string(SERVER) + "/";
    e.fehlerbereich = "WEBKIT_WEB_PROCESS_CRASHED";
    a.p.ladeereignis(e);
    if (wartet) {
      ASSERT_TRUE(a.warten_bis([&] { return !a.schliessaktionen.empty(); }));
      EXPECT_EQ(a.schliessaktionen, (schliessen::Aktionen{{schliessen::AKTION_AUSFUEHREN, id, anfrage}}));
      auto r = a.app.huelle->schliessen_sperren();
      EXPECT_TRUE(r->leer());
    } else {
      for (int i = 0; i < 20; ++i) a.p.abarbeiten();
      EXPECT_TRUE(a.schliessaktionen.empty());
      auto r = a.app.huelle->schliessen_sperren();
      EXPECT_TRUE(r->zuletzt.contains(id));
    }
    EXPECT_TRUE(geloggt(a, "fehler Seitenprozess beendet WEBKIT_WEB_PROCESS_CRASHED " + a.tab + " " + SERVER + "/"))
        << a.protokoll();
  }
}

}  // namespace
}  // namespace quorva::webview
