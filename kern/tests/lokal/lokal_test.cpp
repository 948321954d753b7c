// Local page addresses: building, recognising, page kinds and the first-start mode.

#include <gtest/gtest.h>

#include "regeln/regeln.hpp"
#include "lokal/lokal.hpp"

namespace {

using namespace quorva::lokal;
using quorva::url::Url;

Url u(std::string_view text) {
  auto url = quorva::url::parsen(text);
  EXPECT_TRUE(url) << text;
  return url ? *url : *quorva::url::parsen("about:invalid");
}

// Pairs with an empty value are left out, and if none remain the question mark goes too. The
// others keep the order in which they were passed.
TEST(SeiteUrl, ParameterInIhrerReihenfolgeOhneLeereWerte) {
  EXPECT_EQ(seite_url(LokaleSeite::auswahl, {{"lang", "de"}, {"thema", ""}}).href(),
            "quorva://lokal/auswahl.html?lang=de");
  EXPECT_EQ(seite_url(LokaleSeite::tabs, {}).href(), "quorva://lokal/tabs.html");
  EXPECT_EQ(seite_url(LokaleSeite::tabs, {{"lang", ""}}).href(), "quorva://lokal/tabs.html");
  EXPECT_EQ(seite_url(LokaleSeite::einstellungen, {{"lang", "en"}, {"modus", "erst"}}).href(),
            "quorva://lokal/einstellungen.html?lang=en&modus=erst");
  // Colons and slashes inside a value are percent-encoded, so the server address cannot be
  // mistaken for part of the page address.
  EXPECT_EQ(seite_url(LokaleSeite::fehler,
                      {{"lang", "de"}, {"kind", "tls"}, {"code", "-202"}, {"server", "https://erp.example:8443"}})
                .href(),
            "quorva://lokal/fehler.html?lang=de&kind=tls&code=-202&server=https%3A%2F%2Ferp.example%3A8443");
}

TEST(SeiteUrl, WerteWerdenKodiertUndKommenUnveraendertZurueck) {
  const std::vector<Paar> paare = {{"server", "a b&c=d"}, {"text", "Grüße, 你好 + 100%"}, {"x", "*-._~"}};
  const Url adresse = seite_url(LokaleSeite::fehler, paare);
  // This is form encoding: a space becomes + and a real + becomes %2B, which keeps the two apart
  // on the way back. The characters * - . _ stay as they are, ~ does not, and other text is
  // encoded byte by byte from its UTF-8 form.
  EXPECT_EQ(*adresse.query(), "server=a+b%26c%3Dd&text=Gr%C3%BC%C3%9Fe%2C+%E4%BD%A0%E5%A5%BD+%2B+100%25&x=*-._%7E");
  EXPECT_EQ(abfrage_paare(adresse), paare);
  EXPECT_EQ(lokale_seite(adresse), LokaleSeite::fehler);
}

// The comparison works on the parsed address. Dot segments are resolved by then, so
// /./x/../tabs.html matches, and user information is not part of the origin, so x@lokal matches
// too. The host of a non-standard scheme keeps its case, which is why LOKAL is a different host.
TEST(LokaleSeite, NurGenauDerUrsprungUndDerSeitenpfad) {
  struct Fall {
    const char* adresse;
    std::optional<LokaleSeite> soll;
  } faelle[] = {
      {"quorva://lokal/tabs.html", LokaleSeite::tabs},
      {"quorva://lokal/fehler.html?kind=network#x", LokaleSeite::fehler},
      {"quorva://lokal/auswahl.html", LokaleSeite::auswahl},
      {"quorva://lokal/einstellungen.html?bereich=drucker", LokaleSeite::einstellungen},
      {"QUORVA://lokal/tabs.html", LokaleSeite::tabs},  // the parser lower-cases the scheme
      {"quorva://lokal/./x/../tabs.html", LokaleSeite::tabs},
      {"quorva://lokal:80/tabs.html", std::nullopt},  // the local scheme has no default port
      {"quorva://lokal:8080/tabs.html", std::nullopt},
      {"quorva://LOKAL/tabs.html", std::nullopt},
      {"quorva://anders/tabs.html", std::nullopt},
      {"quorva://x@lokal/tabs.html", LokaleSeite::tabs},
      {"quorva:/tabs.html", std::nullopt},
      {"quorva:tabs.html", std::nullopt},
      {"http://lokal/tabs.html", std::nullopt},
      {"https://lokal/tabs.html", std::nullopt},
      {"http://lokal.quorva.invalid/tabs.html", std::nullopt},
      {"quorva://lokal/tabs.html/", std::nullopt},
      {"quorva://lokal/TABS.html", std::nullopt},
      {"quorva://lokal//tabs.html", std::nullopt},
      {"quorva://lokal/seiten/tabs.html", std::nullopt},
      {"quorva://lokal/", std::nullopt},
      {"quorva://lokal", std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(lokale_seite(u(f.adresse)), f.soll) << f.adresse;
}

// The tab strip page belongs to the strip, the selection and error pages to a tab. The settings
// page depends on its query: with modus=erst it is a tab page, otherwise it belongs to the
// settings window.
TEST(LokaleSeiteArt, JedeSeiteInIhrerArtVonWebview) {
  const Url tabs = u("quorva://lokal/tabs.html?lang=de");
  const Url auswahl = u("quorva://lokal/auswahl.html?lang=de&thema=dark");
  const Url fehler = u("quorva://lokal/fehler.html");
  const Url erst = u("quorva://lokal/einstellungen.html?lang=de&modus=erst");
  const Url fenster = u("quorva://lokal/einstellungen.html?lang=de&bereich=updates");
  // The value is compared with its case, so "Erst" is not the first-start mode.
  const Url gross = u("quorva://lokal/einstellungen.html?modus=Erst");
  const Url fremd = u("https://erp.example/tabs.html");
  struct Fall {
    // The rows refer to the addresses above instead of copying them, so those must live as long as
    // the table.
    const Url& adresse;
    bool tab, leiste, einstellungsfenster;
  } faelle[] = {
      {tabs, false, true, false},     {auswahl, true, false, false}, {fehler, true, false, false},
      {erst, true, false, false},     {fenster, false, false, true}, {gross, false, false, true},
      {fremd, false, false, false},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(lokale_seite_art(f.adresse, Seitenart::tab), f.tab) << f.adresse.href();
    EXPECT_EQ(lokale_seite_art(f.adresse, Seitenart::leiste), f.leiste) << f.adresse.href();
    EXPECT_EQ(lokale_seite_art(f.adresse, Seitenart::einstellungsfenster), f.einstellungsfenster) << f.adresse.href();
  }
}

// ist_ersteinrichtung looks at the query alone, so it is true even for the tab strip page or a
// foreign address. ist_startseite also looks at the page: the selection page always counts, the
// settings page only with modus=erst, and the others do not.
TEST(Ersteinrichtung, ModusErstWoImmerErSteht) {
  struct Fall {
    const char* adresse;
    bool erst;
    bool start;
  } faelle[] = {
      {"quorva://lokal/einstellungen.html?modus=erst", true, true},
      {"quorva://lokal/einstellungen.html?lang=de&&modus=erst&x", true, true},
      {"quorva://lokal/einstellungen.html?modus=%65rst", true, true},
      {"quorva://lokal/einstellungen.html?m%6Fdus=erst#x", true, true},
      {"quorva://lokal/einstellungen.html?modus=Erst", false, false},
      {"quorva://lokal/einstellungen.html?modus=erst+", false, false},
      {"quorva://lokal/einstellungen.html?modus", false, false},
      {"quorva://lokal/einstellungen.html", false, false},
      {"quorva://lokal/einstellungen.html#modus=erst", false, false},
      {"quorva://lokal/auswahl.html", false, true},
      {"quorva://lokal/auswahl.html?modus=erst", true, true},
      {"quorva://lokal/tabs.html?modus=erst", true, false},
      {"quorva://lokal/fehler.html", false, false},
      {"https://erp.example/einstellungen.html?modus=erst", true, false},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(ist_ersteinrichtung(u(f.adresse)), f.erst) << f.adresse;
    EXPECT_EQ(ist_startseite(u(f.adresse)), f.start) << f.adresse;
  }
}

// Port 443 is the default for https and is dropped, whereas the local scheme has no default, so
// :80 stays and makes a different origin. An address without a real origin, such as about:blank,
// gives "null".
TEST(UrsprungText, SchemaHostUndNurEinAbweichenderPort) {
  EXPECT_EQ(ursprung_text(u("quorva://lokal/tabs.html")), LOKALER_URSPRUNG);
  EXPECT_EQ(ursprung_text(u("https://erp.example:443/x")), "https://erp.example");
  EXPECT_EQ(ursprung_text(u("https://erp.example:8443/x")), "https://erp.example:8443");
  EXPECT_EQ(ursprung_text(u("quorva://lokal:80/x")), "quorva://lokal:80");
  EXPECT_EQ(ursprung_text(u("about:blank")), "null");
  EXPECT_EQ(ursprung_text(u("file:///tmp/x")), "file://");
  // The local page origin is the shell's own address.
  EXPECT_TRUE(quorva::regeln::interne_adresse(u(LOKALER_URSPRUNG)));
}

// Compares just the first pairs, as many as the count says, so the differing third pair matters at
// 3 but not at 2. A count of 0 compares nothing and is true. Case matters in names and in values.
TEST(PaareGleich, DieErstenAnzahlPaare) {
  const std::vector<Paar> a = {{"lang", "de"}, {"modus", "erst"}, {"x", "1"}};
  const std::vector<Paar> b = {{"lang", "de"}, {"modus", "erst"}, {"x", "2"}};
  EXPECT_TRUE(paare_gleich(a, b, 2));
  EXPECT_FALSE(paare_gleich(a, b, 3));
  EXPECT_TRUE(paare_gleich(a, b, 0));
  EXPECT_FALSE(paare_gleich({{"lang", "de"}}, {{"Lang", "de"}}, 1));
  EXPECT_FALSE(paare_gleich({{"lang", "de"}}, {{"lang", "DE"}}, 1));
  // A count beyond either list is no match, never a read past its end.
  EXPECT_FALSE(paare_gleich(a, {{"lang", "de"}}, 2));
}

}  // namespace
