/*
 * Pins down which action addresses the window frame accepts and what message each becomes. An
 * address goes through the URL parser first and then fensternachricht_lesen, so a refusal may come
 * from either. The accepted cases compare the complete message; the refused ones only require that
 * none results. Further tests tie the order of the message variants to the gesture mask and check
 * the query helpers the reader is built on.
 */
#include "fensterrahmen/fensternachricht.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorva::fensterrahmen {
namespace {

using namespace nachricht;
using anmeldung::Thema;

// Both failures return nothing, so a text that does not parse is also reported as a test failure;
// otherwise it would look like a refusal by the reader.
std::optional<Fensternachricht> lesen(const std::string& text) {
  const auto adresse = url::parsen(text);
  if (!adresse) {
    ADD_FAILURE() << "does not parse: " << text;
    return std::nullopt;
  }
  return fensternachricht_lesen(*adresse);
}

// The function returns a value, so it cannot use ASSERT. On a bad text it records the failure and
// goes on with about:blank.
url::Url adresse(const std::string& text) {
  auto a = url::parsen(text);
  EXPECT_TRUE(a) << text;
  return a ? *a : *url::parsen("about:blank");
}

// Takes the h colour first and then s, whatever their order in the address.
Kopffarben kopf(const char* h, const char* s) { return {h, s}; }

// Each index is a place in the field table: 0 is bg, 2 surface2, 8 text3 and 9 accent. Places not
// listed stay unset, which is how a colour missing from the query must arrive.
ErpFarben erp(bool dunkel, std::initializer_list<std::pair<std::size_t, const char*>> farben) {
  ErpFarben e;
  e.dunkel = dunkel;
  for (const auto& [i, f] : farben) e.farben[i] = f;
  return e;
}

const std::string Q = "quorva-fenster:";

TEST(Fensternachricht, ValidActionUrls) {
  struct Fall {
    std::string text;
    Fensternachricht erwartet;
  };
  // The longest theme name accepted; the refused cases try 41 characters.
  const std::string vierzig(40, 'k');
  // A colour's # is written as %23, since a bare one would start a fragment and refuse the
  // address; an escaped # inside ziel belongs to the target and is kept. An empty s in thema means
  // no skin, though the key itself must be there. The last address is 252 + 2 = 254 characters,
  // the longest that passes.
  const Fall faelle[] = {
      {Q + "minimieren", Minimieren{}},
      {Q + "maximieren", Maximieren{}},
      {Q + "schliessen", Schliessen{}},
      {Q + "drucker", Drucker{}},
      {Q + "bereit", Bereit{}},
      {Q + "update", Update{}},
      // The URL parser lower-cases the scheme.
      {"QUORVA-FENSTER:bereit", Bereit{}},
      {"Quorva-Fenster:update", Update{}},
      {Q + "neu?wahl=tab", Neu{Fensterwahl::tab}},
      {Q + "neu?wahl=fenster", Neu{Fensterwahl::fenster}},
      {Q + "neu?wahl=anderes", Neu{Fensterwahl::anderes}},
      // Percent escapes in names and values; empty pieces are skipped.
      {Q + "neu?%77ahl=%74ab", Neu{Fensterwahl::tab}},
      {Q + "neu?&&wahl=fenster&", Neu{Fensterwahl::fenster}},
      {Q + "tab?ziel=https%3A%2F%2Ferp.example%2Fa%3Fb%3D1%26c%3D2",
       Tab{adresse("https://erp.example/a?b=1&c=2")}},
      {Q + "tab?ziel=https://erp.example/x", Tab{adresse("https://erp.example/x")}},
      {Q + "tab?ziel=https%3A%2F%2Ferp.example%2F%23teil", Tab{adresse("https://erp.example/#teil")}},
      {Q + "fenster?ziel=HTTPS%3A%2F%2FERP.example", Fenster{adresse("https://erp.example/")}},
      // Any scheme parses here; which targets a tab may show is decided by the handler.
      {Q + "tab?ziel=javascript:alert(1)", Tab{adresse("javascript:alert(1)")}},
      {Q + "tab?ziel=javascript%3Aalert%281%29", Tab{adresse("javascript:alert(1)")}},
      {Q + "fenster?ziel=file%3A%2F%2F%2Fetc%2Fpasswd", Fenster{adresse("file:///etc/passwd")}},
      {Q + "fenster?ziel=javascript:void(0)", Fenster{adresse("javascript:void(0)")}},
      {Q + "kopf", Kopf{}},
      {Q + "kopf?s=%23ffffff&h=%23000000", Kopf{kopf("#000000", "#ffffff")}},
      {Q + "kopf?h=%230a1b2c&s=%23fedcba", Kopf{kopf("#0a1b2c", "#fedcba")}},
      {Q + "farben", Farben{}},
      {Q + "farben?d=1", Farben{erp(true, {})}},
      {Q + "farben?bg=%23112233&d=0&accent=%23abcdef&text3=%23000000",
       Farben{erp(false, {{0, "#112233"}, {8, "#000000"}, {9, "#abcdef"}})}},
      {Q + "farben?d=1&bg=%23000000&surface=%23000001&surface2=%23000002&surfaceHover=%23000003"
           "&border=%23000004&borderStrong=%23000005&text=%23000006&text2=%23000007"
           "&text3=%23000008&accent=%23000009",
       Farben{erp(true, {{0, "#000000"}, {1, "#000001"}, {2, "#000002"}, {3, "#000003"},
                         {4, "#000004"}, {5, "#000005"}, {6, "#000006"}, {7, "#000007"},
                         {8, "#000008"}, {9, "#000009"}})}},
      {Q + "anmeldung?an=0", nachricht::Anmeldung{false}},
      {Q + "anmeldung?an=1", nachricht::Anmeldung{true}},
      {Q + "thema?t=dark&s=", nachricht::Thema{Thema::dark, std::nullopt, false}},
      {Q + "thema?s=nacht-blau&t=light", nachricht::Thema{Thema::light, "nacht-blau", false}},
      {Q + "thema?laden=1&s=&t=system", nachricht::Thema{Thema::system, std::nullopt, true}},
      {Q + "thema?t=dark&s=" + vierzig + "&laden=1", nachricht::Thema{Thema::dark, vierzig, true}},
      {Q + "thema?t=dark&s=a-0", nachricht::Thema{Thema::dark, "a-0", false}},
      {Q + "email?wert=anna%40firma.de", Email{"anna@firma.de"}},
      {Q + "email?wert=anna@firma.de", Email{"anna@firma.de"}},
      // Spaces (encoded as +) and other trimmed white space around the address are dropped.
      {Q + "email?wert=+anna%40firma.de+", Email{"anna@firma.de"}},
      {Q + "email?wert=%E2%80%A8a%40b.de%C2%A0", Email{"a@b.de"}},
      {Q + "email?wert=j%C3%BCrgen%40m%C3%BCller.de", Email{"j\xC3\xBCrgen@m\xC3\xBCller.de"}},
      {Q + "email?wert=a%40b", Email{"a@b"}},
      // Ill-formed UTF-8 arrives as U+FFFD, which an address may hold.
      {Q + "email?wert=%FF%40b.de", Email{"\xEF\xBF\xBD@b.de"}},  // 3 characters, the shortest address
      {Q + "email?wert=" + std::string(252, 'x') + "%40y", Email{std::string(252, 'x') + "@y"}},
  };
  for (const auto& f : faelle) {
    // Stops at the first refused address, because the next line reads the message.
    const auto n = lesen(f.text);
    ASSERT_TRUE(n) << f.text;
    EXPECT_EQ(*n, f.erwartet) << f.text;
  }
}

TEST(Fensternachricht, RefusedActionUrls) {
  // Far longer than a valid action word or value, to show that length alone leads to no match.
  const std::string lang(5000, 'a');
  // Names and values are matched after decoding, the action word before it: neu?wahl=ta%62x fails
  // as "tabx" and +tab as " tab", while %62ereit fails although it would decode to bereit. Keys
  // must be complete, known and unique, in the exact spelling. The last email has 253 + 2 = 255
  // characters, one too many.
  const std::string faelle[] = {
      // Scheme, form of the address, action word.
      Q + "bereit?", Q + "bereit#", Q + "bereit#x", Q + "Bereit", Q + "BEREIT", "quorva-fenster://bereit",
      "quorva-fenster:/bereit", "quorva-fenster:///bereit", Q, Q + "?", Q + "unbekannt",
      Q + "%62ereit", Q + "bereit%3F", Q + "bereit/", Q + " bereit", "quorva-fensterx:bereit",
      "quorva:bereit", "https://quorva-fenster/bereit", "quorva-fenster-bereit:x", Q + lang,
      // Actions without a query: any query, even an empty one, refuses them.
      Q + "minimieren?", Q + "maximieren?x", Q + "schliessen?a=b", Q + "drucker?", Q + "update?=",
      // neu
      Q + "neu", Q + "neu?", Q + "neu?wahl=tab&wahl=tab", Q + "neu?wahl=Tab", Q + "neu?wahl=",
      Q + "neu?wahl", Q + "neu?Wahl=tab", Q + "neu?wahl=tab&x=1", Q + "neu?wahl=ta%62x",
      Q + "neu?wahl=tab%00", Q + "neu?wahl=%ZZtab", Q + "neu?wahl=tab#", Q + "neu?wahl=+tab",
      Q + "neu?wahl=" + lang, Q + "neu?wahl=tab" + std::string(2000, '&') + "x",
      // tab and fenster
      Q + "tab", Q + "tab?", Q + "tab?ziel=", Q + "tab?ziel=%2Fseite", Q + "tab?ziel=seite",
      Q + "tab?ziel=https://a/#frag", Q + "tab?ziel=https%3A%2F%2Fa&ziel=https%3A%2F%2Fb",
      Q + "tab?ziel=http%3A%2F%2F%5B%3A%3A1", Q + "fenster?ziel=https://a&x=", Q + "fenster",
      Q + "fenster?Ziel=https%3A%2F%2Fa", Q + "fenster?ziel=%2F%2Fa.example",
      // kopf
      Q + "kopf?", Q + "kopf?h=%23000000", Q + "kopf?s=%23ffffff", Q + "kopf?s=%23FFFFFF&h=%23000000",
      Q + "kopf?s=#ffffff&h=%23000000", Q + "kopf?s=%23fff&h=%23000", Q + "kopf?h=red&s=blue",
      Q + "kopf?h=%23000000&s=%23ffffff&x=", Q + "kopf?h=%230000000&s=%23ffffff",
      Q + "kopf?h=000000&s=ffffff", Q + "kopf?h=%23000000&s=%23ffffff&h=%23000000",
      Q + "kopf?h=%2300000g&s=%23ffffff", Q + "kopf?h=+%23000000&s=%23ffffff",
      Q + "kopf?h=%23%C3%A4%C3%A4%C3%A4&s=%23ffffff",
      // farben
      Q + "farben?", Q + "farben?bg=%23000000", Q + "farben?d=1&d=1", Q + "farben?d=0&d=1",
      Q + "farben?d=1&bg=%23000000&bg=%23000000", Q + "farben?d=1&foo=%23000000",
      Q + "farben?d=1&surface-2=%23000000", Q + "farben?d=1&--bg=%23000000", Q + "farben?d=1&Bg=%23000000",
      Q + "farben?d=2", Q + "farben?d=10", Q + "farben?d=", Q + "farben?d", Q + "farben?d=1&bg=%23ABCDEF",
      Q + "farben?d=1&bg=", Q + "farben?d=1&bg", Q + "farben?d=1&accent=%23000000#",
      // anmeldung
      Q + "anmeldung", Q + "anmeldung?", Q + "anmeldung?an=01", Q + "anmeldung?an=true",
      Q + "anmeldung?an=", Q + "anmeldung?an=2", Q + "anmeldung?an=1&an=1", Q + "anmeldung?an=1&x",
      // thema
      Q + "thema", Q + "thema?", Q + "thema?t=dark", Q + "thema?t=dark&s=Nacht", Q + "thema?t=dark&s=&laden=0",
      Q + "thema?t=dark&s=" + std::string(41, 'k'), Q + "thema?t=Dark&s=", Q + "thema?t=&s=",
      Q + "thema?t=dark&s=&laden=", Q + "thema?t=dark&s=&laden=1&x=1", Q + "thema?s=&laden=1",
      Q + "thema?t=dark&s=a+b", Q + "thema?t=dark&s=a_b", Q + "thema?t=dark&s=%C3%A4",
      Q + "thema?t=dark&s=&s=", Q + "thema?t=dark&t=dark&s=", Q + "thema?t=dark&s=&laden=1&laden=1",
      // email
      Q + "email", Q + "email?", Q + "email?wert=", Q + "email?wert=+++", Q + "email?wert=kein-at",
      Q + "email?wert=a%40b.de&wert=a%40b.de", Q + "email?wert=a%40b.de&x=1", Q + "email?Wert=a%40b.de",
      Q + "email?wert=%40b", Q + "email?wert=a%40", Q + "email?wert=a%40b%40c",
      Q + "email?wert=a%22%40b.de", Q + "email?wert=a%3C%40b.de", Q + "email?wert=a+b%40c.de",
      Q + "email?wert=a%0A%40b.de",
      Q + "email?wert=" + std::string(253, 'x') + "%40y",
  };
  for (const auto& f : faelle) {
    const auto a = url::parsen(f);
    if (!a) continue;  // refused already by the URL parser
    const auto n = fensternachricht_lesen(*a);
    // The action word in the message shows what a wrongly accepted address was taken for.
    EXPECT_FALSE(n) << f << " -> " << (n ? aktion(*n) : "");
  }
}

// Each variant number serves as a bit position in the mask, so inserting or moving an alternative
// changes which actions need a user gesture.
TEST(Fensternachricht, VariantNumbersFollowTheActionWords) {
  // The handler's user-gesture mask: neu, tab, fenster, drucker, email, update.
  constexpr std::uint32_t maske = 0x2938;
  const std::string gestenpflichtig[] = {"neu?wahl=tab", "tab?ziel=https%3A%2F%2Fa", "fenster?ziel=https%3A%2F%2Fa",
                                         "drucker", "email?wert=a%40b.de", "update"};
  const std::string frei[] = {"minimieren", "maximieren", "schliessen", "kopf", "farben",
                              "anmeldung?an=1", "thema?t=dark&s=", "bereit"};
  for (const auto& t : gestenpflichtig) {
    const auto n = lesen(Q + t);
    ASSERT_TRUE(n) << t;
    // For update the number is 13 and 1 << 13 is 0x2000, which is contained in 0x2938; for
    // minimieren it is 0, and bit 0 is clear.
    EXPECT_TRUE(maske & (1u << n->index())) << t;
    // Without a question mark find gives npos and substr returns the whole text, so one line
    // serves both forms.
    EXPECT_EQ(aktion(*n), t.substr(0, t.find('?')));
  }
  for (const auto& t : frei) {
    const auto n = lesen(Q + t);
    ASSERT_TRUE(n) << t;
    EXPECT_FALSE(maske & (1u << n->index())) << t;
    EXPECT_EQ(aktion(*n), t.substr(0, t.find('?')));
  }
  // The first and last numbers fix the ends of the order, which the mask tests alone would not.
  EXPECT_EQ(lesen(Q + "minimieren")->index(), 0u);
  EXPECT_EQ(lesen(Q + "update")->index(), 13u);
}

TEST(Fensternachricht, QueryHelpers) {
  // The parser has already lowered the capitals. The two names after it are one letter short and
  // one too long, so the scheme must match as a whole.
  EXPECT_TRUE(ist_fensterschema(adresse("QUORVA-FENSTER:x")));
  EXPECT_FALSE(ist_fensterschema(adresse("quorva-fenste:x")));
  EXPECT_FALSE(ist_fensterschema(adresse("quorva-fensterx:x")));

  EXPECT_TRUE(abfrage_paare(adresse(Q + "kopf")).empty());
  // No query and an empty one both give no pairs; ohne_abfrage further down has to tell them apart
  // by other means.
  EXPECT_TRUE(abfrage_paare(adresse(Q + "kopf?")).empty());
  // The empty piece between && is skipped, but "y" and "=z" count, with an empty value and an
  // empty name. In the second x, %2B becomes a plus, the plus a blank and %41 an A, while the
  // invalid %zz stays. Both x pairs are kept in order, and the lone byte FF becomes U+FFFD.
  EXPECT_EQ(abfrage_paare(adresse(Q + "a?x=1&&y&=z&x=%2B+%41%zz&%FF")),
            (std::vector<url::Paar>{{"x", "1"}, {"y", ""}, {"", "z"}, {"x", "+ A%zz"}, {"\xEF\xBF\xBD", ""}}));

  // Exactly the keys, each once, any order; values in key order.
  EXPECT_EQ(abfrage_werte(adresse(Q + "a?b=2&a=1"), {"a", "b"}), (std::vector<std::string>{"1", "2"}));
  // No keys asked and none present is a success with an empty list, not a refusal.
  EXPECT_EQ(abfrage_werte(adresse(Q + "a"), {}), std::vector<std::string>{});
  EXPECT_FALSE(abfrage_werte(adresse(Q + "a?a=1"), {"a", "b"}));
  // The number of pairs is right here, but a appears twice and b is missing, so counting alone is
  // not enough.
  EXPECT_FALSE(abfrage_werte(adresse(Q + "a?a=1&a=2"), {"a", "b"}));
  EXPECT_FALSE(abfrage_werte(adresse(Q + "a?a=1&b=2&c=3"), {"a", "b"}));

  EXPECT_TRUE(ohne_abfrage(adresse(Q + "x"), Bereit{}));
  // A bare question mark is already a query, which is why minimieren? and bereit? are refused.
  EXPECT_FALSE(ohne_abfrage(adresse(Q + "x?"), Bereit{}));

  EXPECT_EQ(farbe_pruefen("#00aaff"), "#00aaff");
  // Exactly one # and six lower-case hex digits pass: one digit fewer or more, capitals, the short
  // form and colour names do not.
  for (const char* f : {"", "#", "#00aaf", "#00aaff0", "00aaff", "#00AAFF", "#00aafg", "red", "#0af"}) {
    EXPECT_FALSE(farbe_pruefen(f)) << f;
  }
  EXPECT_EQ(ERP_FELDER[2].name, "surface2");
  // The query name and the CSS variable differ by more than the two dashes in front, so one cannot
  // be derived from the other; farben refuses surface-2 as a key.
  EXPECT_EQ(ERP_FELDER[2].css_variable, "--surface-2");
}

}  // namespace
}  // namespace quorva::fensterrahmen
