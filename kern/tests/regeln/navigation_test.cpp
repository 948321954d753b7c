// Navigation classes, the shell's own addresses, targets of new tabs and logged addresses.

#include <gtest/gtest.h>

#include "regeln/regeln.hpp"

namespace {

using quorva::regeln::Ziel;
using quorva::systeme::Systeme;
using quorva::url::Url;

Url u(std::string_view text) {
  auto url = quorva::url::parsen(text);
  EXPECT_TRUE(url) << text;
  return url ? *url : *quorva::url::parsen("about:invalid");
}

const Systeme SYSTEME{"https://erp.example", "https://test.erp.example:8443", true};

TEST(NavigationEinordnen, KlassenNachSchema) {
  struct Fall {
    const char* adresse;
    bool about_gesperrt;
    Ziel soll;
  } faelle[] = {
      {"https://erp.example/app?x#y", false, Ziel::app},
      {"https://erp.example:443/", false, Ziel::app},
      {"https://ERP.example./", false, Ziel::extern_},
      {"http://erp.example/", false, Ziel::extern_},
      {"https://erp.example:8443/", false, Ziel::extern_},
      {"https://andere.example/", false, Ziel::extern_},
      {"blob:https://erp.example/550e8400", false, Ziel::app},
      {"blob:https://andere.example/550e8400", false, Ziel::gesperrt},
      {"blob:null/550e8400", false, Ziel::gesperrt},
      {"about:blank", false, Ziel::app},
      {"about:blank#oben", false, Ziel::app},
      {"about:blank?", false, Ziel::app},
      {"about:blank#oben", true, Ziel::gesperrt},
      {"about:blank?x", false, Ziel::gesperrt},
      {"about:srcdoc", false, Ziel::gesperrt},
      {"mailto:info@erp.example", true, Ziel::extern_},
      {"tel:+49301234", false, Ziel::extern_},
      {"javascript:alert(1)", false, Ziel::gesperrt},
      {"data:text/html,x", false, Ziel::gesperrt},
      {"file:///etc/passwd", false, Ziel::gesperrt},
      {"quorva://lokal/tabs.html", false, Ziel::gesperrt},
      {"ws://erp.example/", false, Ziel::gesperrt},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(quorva::regeln::navigation_einordnen(u(f.adresse), "https://erp.example", f.about_gesperrt), f.soll)
        << f.adresse;
  }
  // A system without an address keeps nothing in the app but about:blank.
  EXPECT_EQ(quorva::regeln::navigation_einordnen(u("https://erp.example/"), std::nullopt, false), Ziel::extern_);
  EXPECT_EQ(quorva::regeln::navigation_einordnen(u("https://erp.example/"), "", false), Ziel::extern_);
  EXPECT_EQ(quorva::regeln::navigation_einordnen(u("blob:https://erp.example/1"), std::nullopt, false),
            Ziel::gesperrt);
}

TEST(NavigationEinordnen, MitSystemenUndExtraUrsprung) {
  using quorva::regeln::navigation_einordnen_mit;
  const Url test_seite = u("https://test.erp.example:8443/app");
  EXPECT_EQ(navigation_einordnen_mit(test_seite, SYSTEME, true, std::nullopt, false), Ziel::app);
  EXPECT_EQ(navigation_einordnen_mit(test_seite, SYSTEME, false, std::nullopt, false), Ziel::extern_);
  // The origin the tab records for itself keeps its pages in the app.
  const Url alt = u("https://alt.erp.example/app");
  EXPECT_EQ(navigation_einordnen_mit(alt, SYSTEME, false, "https://alt.erp.example", false), Ziel::app);
  EXPECT_EQ(navigation_einordnen_mit(alt, SYSTEME, false, "https://alt.erp.example", true), Ziel::extern_);
  EXPECT_EQ(navigation_einordnen_mit(alt, SYSTEME, false, "https://alt.erp.example/", false), Ziel::extern_);
  EXPECT_EQ(navigation_einordnen_mit(alt, SYSTEME, false, "", false), Ziel::extern_);
  // Only http(s) profits from the extra origin; a blob stays refused.
  EXPECT_EQ(navigation_einordnen_mit(u("blob:https://alt.erp.example/1"), SYSTEME, false, "https://alt.erp.example",
                                     false),
            Ziel::gesperrt);
  const Systeme ohne_test{"https://erp.example", std::nullopt, false};
  EXPECT_EQ(navigation_einordnen_mit(test_seite, ohne_test, true, std::nullopt, false), Ziel::extern_);
  EXPECT_EQ(navigation_einordnen_mit(u("about:blank"), ohne_test, true, std::nullopt, false), Ziel::app);
}

TEST(InterneAdresse, SchemataUndHosts) {
  using quorva::regeln::interne_adresse;
  EXPECT_TRUE(interne_adresse(u("quorva://lokal/tabs.html")));
  EXPECT_TRUE(interne_adresse(u("QUORVA://anders/")));
  EXPECT_TRUE(interne_adresse(u("quorva-ipc://lokal/befehl")));
  EXPECT_TRUE(interne_adresse(u("quorva-asset://lokal/bild.png")));
  EXPECT_TRUE(interne_adresse(u("https://lokal.quorva.invalid:8443/")));
  EXPECT_TRUE(interne_adresse(u("http://IPC.quorva.invalid/")));
  EXPECT_TRUE(interne_adresse(u("http://asset.quorva.invalid/")));
  EXPECT_FALSE(interne_adresse(u("ws://lokal.quorva.invalid/")));
  EXPECT_FALSE(interne_adresse(u("https://lokal/")));
  EXPECT_FALSE(interne_adresse(u("https://erp.example/")));
  EXPECT_FALSE(interne_adresse(u("quorva-fenster:schliessen")));
  EXPECT_FALSE(interne_adresse(u("about:blank")));
}

TEST(ImTabErlaubt, NurEigeneSeitenOhneZugangsdaten) {
  using quorva::regeln::im_tab_erlaubt;
  EXPECT_TRUE(im_tab_erlaubt(u("https://erp.example/app"), "https://erp.example"));
  EXPECT_FALSE(im_tab_erlaubt(u("https://anna@erp.example/app"), "https://erp.example"));
  EXPECT_FALSE(im_tab_erlaubt(u("https://:pw@erp.example/app"), "https://erp.example"));
  EXPECT_FALSE(im_tab_erlaubt(u("https://andere.example/"), "https://erp.example"));
  EXPECT_FALSE(im_tab_erlaubt(u("about:blank"), "https://erp.example"));
  EXPECT_FALSE(im_tab_erlaubt(u("blob:https://erp.example/1"), "https://erp.example"));
  EXPECT_FALSE(im_tab_erlaubt(u("https://lokal.quorva.invalid/"), "https://lokal.quorva.invalid"));
}

TEST(Systemziel, StartadresseZielUndAblehnung) {
  using quorva::regeln::systemziel;
  const auto start = systemziel(SYSTEME, true, std::nullopt);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->href(), "https://test.erp.example:8443/");

  const auto eigenes = systemziel(SYSTEME, false, u("https://erp.example/app/auftrag/7"));
  ASSERT_TRUE(eigenes);
  EXPECT_EQ(eigenes->href(), "https://erp.example/app/auftrag/7");

  const auto fremd = systemziel(SYSTEME, false, u("https://test.erp.example:8443/app"));
  ASSERT_FALSE(fremd);
  ASSERT_TRUE(fremd.fehler().ziel);
  EXPECT_EQ(fremd.fehler().ziel->href(), "https://test.erp.example:8443/app");

  const Systeme ohne_test{"https://erp.example", std::nullopt, false};
  const auto kein_system = systemziel(ohne_test, true, u("https://erp.example/"));
  ASSERT_FALSE(kein_system);
  EXPECT_FALSE(kein_system.fehler().ziel);  // the target is dropped without a system

  const Systeme kaputt{"https://[kaputt", std::nullopt, false};
  const auto unlesbar = systemziel(kaputt, false, std::nullopt);
  ASSERT_FALSE(unlesbar);
  EXPECT_FALSE(unlesbar.fehler().ziel);

  using quorva::regeln::systemziel_aus_text;
  EXPECT_EQ(systemziel_aus_text(SYSTEME, false, "https://erp.example/x?y")->href(), "https://erp.example/x?y");
  EXPECT_FALSE(systemziel_aus_text(SYSTEME, false, "/relativ"));
  EXPECT_FALSE(systemziel_aus_text(SYSTEME, false, "https://andere.example/"));
  EXPECT_FALSE(systemziel_aus_text(ohne_test, true, "https://erp.example/"));
}

TEST(AdresseFuerProtokoll, UrsprungUndPfadOderNurSchema) {
  using quorva::regeln::adresse_fuer_protokoll;
  EXPECT_EQ(adresse_fuer_protokoll(u("https://erp.example:8443/a/b?geheim=1#teil")), "https://erp.example:8443/a/b");
  EXPECT_EQ(adresse_fuer_protokoll(u("http://anna:pw@erp.example/")), "http://erp.example/");
  EXPECT_EQ(adresse_fuer_protokoll(u("mailto:info@erp.example?subject=x")), "mailto:");
  EXPECT_EQ(adresse_fuer_protokoll(u("blob:https://erp.example/1")), "blob:");
  EXPECT_EQ(adresse_fuer_protokoll(u("quorva://lokal/fehler.html?server=x")), "quorva:");
}

TEST(UrsprungGleich, ByteFuerByte) {
  using quorva::regeln::ursprung_gleich;
  EXPECT_TRUE(ursprung_gleich(u("https://erp.example/x"), "https://erp.example"));
  EXPECT_FALSE(ursprung_gleich(u("https://erp.example/x"), "https://ERP.example"));
  EXPECT_FALSE(ursprung_gleich(u("https://erp.example/x"), std::nullopt));
  EXPECT_EQ(quorva::regeln::ursprung_ascii(u("https://xn--bcher-kva.example:8443/x")),
            "https://xn--bcher-kva.example:8443");
}

}  // namespace
