#include "anmeldung/anmeldung.hpp"

#include <gtest/gtest.h>

using namespace quorva::anmeldung;

TEST(EmailPruefen, Faelle) {
  struct Fall { std::string text; std::optional<std::string> ergebnis; };
  const std::vector<Fall> faelle = {
      {"  anna@beispiel.de\t", "anna@beispiel.de"},
      {"a@b", "a@b"},
      {"Anna@Beispiel.DE", "Anna@Beispiel.DE"},
      {"a@", std::nullopt},
      {"@b", std::nullopt},
      {"ab", std::nullopt},
      {"an na@b.de", std::nullopt},
      {"an\tna@b.de", std::nullopt},
      {"an\xC2\xA0na@b.de", std::nullopt},
      {"a@b@c", std::nullopt},
      {"a\"b@c", std::nullopt},
      {"a'b@c", std::nullopt},
      {"a<b@c", std::nullopt},
      {"a>b@c", std::nullopt},
      {"a\\b@c", std::nullopt},
      {"a\x7F" "b@c", std::nullopt},
      {"a\xC2\x85" "b@c", std::nullopt},
      {"a\xFF" "b@c", std::nullopt},
      {"\xC3\xA4@\xC3\xB6", "\xC3\xA4@\xC3\xB6"},
  };
  for (const auto& f : faelle) EXPECT_EQ(email_pruefen(f.text), f.ergebnis) << f.text;
}

TEST(EmailPruefen, Laengengrenzen) {
  const std::string rest = "@b.de";
  EXPECT_TRUE(email_pruefen(std::string(254 - rest.size(), 'x') + rest));
  EXPECT_FALSE(email_pruefen(std::string(255 - rest.size(), 'x') + rest));
  // Scalar values count, not bytes: 254 two-byte letters are one address of 254 characters.
  std::string breit;
  for (int i = 0; i < 254 - 5; ++i) breit += "\xC3\xA4";
  EXPECT_TRUE(email_pruefen(breit + rest));
  EXPECT_FALSE(email_pruefen(breit + "\xC3\xA4" + rest));
}

TEST(Thema, Woerter) {
  EXPECT_EQ(thema_aus_text("light"), Thema::light);
  EXPECT_EQ(thema_aus_text("dark"), Thema::dark);
  EXPECT_EQ(thema_aus_text("system"), Thema::system);
  EXPECT_EQ(thema_aus_text("Dark"), std::nullopt);
  EXPECT_EQ(thema_aus_text(" dark"), std::nullopt);
  EXPECT_EQ(thema_aus_text(""), std::nullopt);
  for (auto t : {Thema::light, Thema::dark, Thema::system}) EXPECT_EQ(thema_aus_text(thema_text(t)), t);
}

namespace {

const std::string SYS = "https://erp.firma.de";

Anmeldung lesen(const std::string& text) { return anmeldung_lesen(std::string(text)); }

std::vector<std::string> adressen(int n) {
  std::vector<std::string> a;
  for (int i = 0; i < n; ++i) a.push_back("nutzer" + std::to_string(i) + "@firma.de");
  return a;
}

}  // namespace

TEST(EmailEinfuegen, Reihenfolge) {
  Anmeldung a;
  EXPECT_FALSE(email_einfuegen(a, SYS, "kein-at"));
  EXPECT_TRUE(a.emails.empty());  // no key without an address
  EXPECT_TRUE(email_einfuegen(a, SYS, " c@x.de "));
  EXPECT_TRUE(email_einfuegen(a, SYS, "b@x.de"));
  EXPECT_TRUE(email_einfuegen(a, SYS, "a@x.de"));
  EXPECT_EQ(a.emails[SYS], (std::vector<std::string>{"a@x.de", "b@x.de", "c@x.de"}));
  // Already first: no change.
  EXPECT_FALSE(email_einfuegen(a, SYS, "a@x.de"));
  EXPECT_FALSE(email_einfuegen(a, SYS, "\ta@x.de"));
  // Same address in other case: the spelling of the first entry is replaced.
  EXPECT_TRUE(email_einfuegen(a, SYS, "A@X.de"));
  EXPECT_EQ(a.emails[SYS], (std::vector<std::string>{"A@X.de", "b@x.de", "c@x.de"}));
  // The third moves to the front.
  EXPECT_TRUE(email_einfuegen(a, SYS, "c@x.de"));
  EXPECT_EQ(a.emails[SYS], (std::vector<std::string>{"c@x.de", "A@X.de", "b@x.de"}));
  // Case is ASCII only: U+00C4 and U+00E4 are different addresses.
  EXPECT_TRUE(email_einfuegen(a, SYS, "\xC3\xA4@x.de"));
  EXPECT_TRUE(email_einfuegen(a, SYS, "\xC3\x84@x.de"));
  EXPECT_EQ(a.emails[SYS].size(), 5u);
  // Systems are kept apart.
  EXPECT_TRUE(email_einfuegen(a, "https://test.firma.de", "c@x.de"));
  EXPECT_EQ(a.emails.size(), 2u);
}

TEST(EmailEinfuegen, HoechstensZehn) {
  Anmeldung a;
  for (const auto& e : adressen(11)) EXPECT_TRUE(email_einfuegen(a, SYS, e));
  const auto& liste = a.emails[SYS];
  ASSERT_EQ(liste.size(), 10u);
  EXPECT_EQ(liste.front(), "nutzer10@firma.de");
  EXPECT_EQ(liste.back(), "nutzer1@firma.de");  // the oldest, nutzer0, was dropped
}

TEST(AnmeldungJson, LeererDatensatz) {
  EXPECT_EQ(anmeldung_json({}), "{\n  \"emails\": {},\n  \"themen\": {}\n}\n");
}

TEST(AnmeldungJson, FormUndRueckweg) {
  Anmeldung a;
  email_einfuegen(a, "https://b.de", "zweite@b.de");
  email_einfuegen(a, "https://b.de", "erste@b.de");
  email_einfuegen(a, "https://a.de", "x@a.de");
  a.themen["https://b.de"] = Thema::dark;
  a.themen["https://a.de"] = Thema::system;
  a.themen["https://Z.de"] = Thema::light;
  const std::string text = anmeldung_json(a);
  EXPECT_EQ(text,
            "{\n"
            "  \"emails\": {\n"
            "    \"https://a.de\": [\n"
            "      \"x@a.de\"\n"
            "    ],\n"
            "    \"https://b.de\": [\n"
            "      \"erste@b.de\",\n"
            "      \"zweite@b.de\"\n"
            "    ]\n"
            "  },\n"
            "  \"themen\": {\n"
            "    \"https://Z.de\": \"light\",\n"
            "    \"https://a.de\": \"system\",\n"
            "    \"https://b.de\": \"dark\"\n"
            "  }\n"
            "}\n");
  const Anmeldung wieder = lesen(text);
  EXPECT_EQ(wieder, a);
  EXPECT_EQ(anmeldung_json(wieder), text);

  // Keys are ordered by their bytes, not by locale; non-ASCII stays UTF-8.
  Anmeldung b;
  email_einfuegen(b, "https://\xC3\xA4.de", "\xC3\xA4@b.de");
  email_einfuegen(b, "https://z.de", "z@b.de");
  const std::string t2 = anmeldung_json(b);
  EXPECT_LT(t2.find("https://z.de"), t2.find("https://\xC3\xA4.de"));
  EXPECT_EQ(lesen(t2), b);
}

TEST(AnmeldungLesen, GespeicherteDateien) {
  const Anmeldung leer;
  Anmeldung eine;
  eine.emails[SYS] = {"a@b.de"};
  struct Fall { std::string datei; Anmeldung erwartet; };
  const std::vector<Fall> faelle = {
      {"", leer},
      {"   ", leer},
      {"{", leer},
      {"nicht json", leer},
      {"[]", leer},
      {"null", leer},
      {"\"text\"", leer},
      {"\xEF\xBB\xBF{\"emails\":{\"" + SYS + "\":[\"a@b.de\"]}}", leer},
      {"{\"emails\":{\"" + SYS + "\":[\"a@b.de\"]}} {}", leer},
      {"{\"emails\":{},\"emails\":{\"" + SYS + "\":[\"a@b.de\"]}}", leer},
      {"{\"emails\":{\"" + SYS + "\":[\"a@b.de\"]}}", eine},
      {"{\"emails\":{\"" + SYS + "\":[\"a@b.de\"]},\"mehr\":1,\"themen\":[]}", eine},
      {"{\"emails\":{\"" + SYS + "\":[\"a@b.de\", 5, null, [\"x@y.de\"], \"kaputt\", \" \"]}}", eine},
      {"{\"emails\":{\"" + SYS + "\":[\"a@b.de\"],\"https://x.de\":\"a@b.de\",\"https://y.de\":[]}}", eine},
      {"{\"emails\":[\"a@b.de\"]}", leer},
      {"{\"emails\":\"a@b.de\"}", leer},
      {"{\"themen\":{\"" + SYS + "\":\"Dark\",\"https://x.de\":1,\"https://y.de\":null}}", leer},
  };
  for (const auto& f : faelle) EXPECT_EQ(lesen(f.datei), f.erwartet) << f.datei;
  EXPECT_EQ(anmeldung_lesen(quorva::fehlschlag(quorva::EAFehler{2, "fehlt"})), leer);
}

TEST(AnmeldungLesen, DateireihenfolgeBleibt) {
  std::string feld;
  for (const auto& e : adressen(12)) feld += (feld.empty() ? "\"" : ",\"") + e + "\"";
  const auto a = lesen("{\"emails\":{\"" + SYS + "\":[" + feld + "]}}");
  auto erwartet = adressen(10);
  EXPECT_EQ(a.emails.at(SYS), erwartet);

  // Of addresses that differ only in ASCII case, the one nearest the front stays.
  const auto b = lesen("{\"emails\":{\"" + SYS +
                       "\":[\"Anna@X.de\",\"b@x.de\",\"anna@x.de\",\"ANNA@X.DE\"]}}");
  EXPECT_EQ(b.emails.at(SYS), (std::vector<std::string>{"Anna@X.de", "b@x.de"}));

  // A repeated system key below the top level: the last one stands.
  const auto c = lesen("{\"emails\":{\"" + SYS + "\":[\"a@x.de\"],\"" + SYS + "\":[\"b@x.de\"]}}");
  EXPECT_EQ(c.emails.at(SYS), std::vector<std::string>{"b@x.de"});
}

TEST(AnmeldungLesen, Themen) {
  const auto a = lesen(R"({"themen":{"https://a.de":"light","https://b.de":"dark","https://c.de":"system","https://d.de":"LIGHT"}})");
  const std::map<std::string, Thema> erwartet = {
      {"https://a.de", Thema::light}, {"https://b.de", Thema::dark}, {"https://c.de", Thema::system}};
  EXPECT_EQ(a.themen, erwartet);
}

TEST(AnmeldungLesen, TiefeGrenze) {
  // Sixteen levels are read; a seventeenth makes the file unreadable.
  const std::string tief16 = std::string(15, '[') + std::string(15, ']');
  EXPECT_EQ(lesen("{\"emails\":{\"" + SYS + "\":[\"a@b.de\"]},\"x\":" + tief16 + "}").emails.size(), 1u);
  const std::string tief17 = std::string(16, '[') + std::string(16, ']');
  EXPECT_EQ(lesen("{\"emails\":{\"" + SYS + "\":[\"a@b.de\"]},\"x\":" + tief17 + "}"), Anmeldung{});
}
