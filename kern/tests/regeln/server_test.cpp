// Server addresses: every entered text gives its origin or the first failing reason.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "regeln/regeln.hpp"

namespace {

using quorva::regeln::server_normalisieren;
using quorva::regeln::Serverfehler;

struct Fall {
  std::string eingabe;
  std::variant<std::string, Serverfehler> soll;
};

std::string anzeigen(const std::variant<std::string, Serverfehler>& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return "<" + std::string(quorva::regeln::serverfehler_name(std::get<Serverfehler>(v))) + ">";
}

void pruefen(const std::vector<Fall>& faelle) {
  for (const auto& f : faelle) {
    const auto ist = server_normalisieren(f.eingabe);
    const std::variant<std::string, Serverfehler> erhalten =
        ist ? std::variant<std::string, Serverfehler>(*ist) : std::variant<std::string, Serverfehler>(ist.fehler());
    EXPECT_EQ(anzeigen(erhalten), anzeigen(f.soll)) << "input <" << f.eingabe << ">";
  }
}

constexpr auto leer = Serverfehler::empty;
constexpr auto ungueltig = Serverfehler::invalid;
constexpr auto schema = Serverfehler::scheme;
constexpr auto zugang = Serverfehler::credentials;

TEST(ServerNormalisieren, HostsUndPorts) {
  pruefen({
      {"erp.example", "https://erp.example"},
      {"erp.example:8443", "https://erp.example:8443"},
      {"erp.example:443", "https://erp.example"},
      {"erp.example:8443/app/start?x=1#f", "https://erp.example:8443"},
      {"erp.example/app", "https://erp.example"},
      {"http://erp.example:80/", "http://erp.example"},
      {"http://erp.example:443", "http://erp.example:443"},
      {"https://erp.example:0", "https://erp.example:0"},
      {"https://erp.example:00443/", "https://erp.example"},
      {"erp.example:99999", ungueltig},
      {"localhost:3000", "https://localhost:3000"},
      {"http:erp.example", "http://erp.example"},
      {"https:erp.example", "https://erp.example"},
      {"HTTPS://ERP.Example/Pfad?q=1#Teil", "https://erp.example"},
      {"HtTp://Erp.Example.", "http://erp.example."},
      {"https://erp%2Eexample", "https://erp.example"},
      // The server "lokal" is an ordinary host name, not the shell's local page host.
      {"https://lokal", "https://lokal"},
  });
}

TEST(ServerNormalisieren, IpAdressenUndIdn) {
  pruefen({
      {"192.168.0.10:8080", "https://192.168.0.10:8080"},
      {"http://10.0.0.1", "http://10.0.0.1"},
      {"0x7f.1", "https://127.0.0.1"},
      {"[::1]:8443", "https://[::1]:8443"},
      {"https://[2001:DB8:0:0:0:0:0:1]:443/", "https://[2001:db8::1]"},
      {"http://[::ffff:192.168.0.1]", "http://[::ffff:c0a8:1]"},
      {"https://[2001:db8::1", ungueltig},
      {"https://256.1.1.1", ungueltig},
      {"Bücher.example", "https://xn--bcher-kva.example"},
      {"https://ERP.Bücher.example:8443/x", "https://erp.xn--bcher-kva.example:8443"},
      {"https://xn--bcher-kva.example", "https://xn--bcher-kva.example"},
      {"https://\xe2\x80\x8d.example", ungueltig},  // a joiner alone fails CheckJoiners
  });
}

TEST(ServerNormalisieren, SchemataUndZugangsdaten) {
  pruefen({
      {"https://anna@erp.example", zugang},
      {"https://:geheim@erp.example", zugang},
      {"https://anna:geheim@erp.example", zugang},
      {"erp.example@andere.example", zugang},
      {"https://@erp.example", "https://erp.example"},  // an empty user name is no credential
      {"ftp://erp.example", schema},
      {"mailto:info@erp.example", schema},
      {"file:///etc/passwd", schema},
      {"web+erp://erp.example", schema},
      {"erp.example:abc", schema},
      {"erp.example:8443abc", schema},
      {"javascript:alert(1)", schema},
      {"https://", ungueltig},
      {"://erp.example", ungueltig},
      {"1http://erp.example", ungueltig},
      {"ht tp://erp.example", ungueltig},
      {"https:///erp.example", "https://erp.example"},
      {"https://erp.example%00", ungueltig},
      {"https://lokal.quorva.invalid", ungueltig},
      {"lokal.quorva.invalid:8080", ungueltig},
      {"HTTP://IPC.Quorva.Invalid/x", ungueltig},
  });
}

TEST(ServerNormalisieren, ErsteFehlschlagendePruefungGilt) {
  const std::string lang = "ftp://" + std::string(2043, 'a');  // 2049 characters
  pruefen({
      {"  \t", leer},
      {lang, ungueltig},                                   // length before scheme
      {"ftp://erp .example", ungueltig},                   // white space before scheme
      {"mailto:info\x01@erp.example", ungueltig},          // control character before scheme
      {"1ftp://anna@erp.example", ungueltig},              // no scheme name before scheme
      {"ftp://anna:pw@erp.example", schema},               // scheme before credentials
      {"https://anna@lokal.quorva.invalid", zugang},       // credentials before the shell's hosts
      {"erp.example/weiter?ziel=https://x", ungueltig},    // the first "://" names the scheme part
      {"erp.example:8443/weiter?ziel=ftp://x", ungueltig},
  });
}

TEST(ServerNormalisieren, LeerraumUndSteuerzeichen) {
  pruefen({
      {"", leer},
      {" \t \n", leer},
      {"\xc2\xa0\xe3\x80\x80\xef\xbb\xbf", leer},
      {"  erp.example\r\n", "https://erp.example"},
      // The no-break space is trimmed at both ends and refused inside.
      {"\xc2\xa0" "erp.example\xc2\xa0", "https://erp.example"},
      {"erp\xc2\xa0.example", ungueltig},
      {"https://erp.example/\xc2\xa0x", ungueltig},
      {"erp .example", ungueltig},
      {"erp\t.example", ungueltig},
      {"erp.example/a b", ungueltig},
      {"erp.example\x01", ungueltig},
      {"erp.example\x7f", ungueltig},
      {"erp\xe2\x80\xa8.example", ungueltig},
      {std::string("erp\0.example", 12), ungueltig},
      // U+0085 is no white space here: it is left to the parser.
      {"erp.example/\xc2\x85", "https://erp.example"},
      {"erp\xc2\x85.example", ungueltig},
      {"erp\xff.example", ungueltig},
  });
}

TEST(ServerNormalisieren, LaengeInUtf16Einheiten) {
  const std::string vorne = "https://";
  const std::string genau = vorne + std::string(2048 - vorne.size() - 8, 'a') + ".example";
  ASSERT_EQ(genau.size(), 2048u);
  EXPECT_EQ(*server_normalisieren(genau), genau);
  EXPECT_EQ(server_normalisieren(genau + "a").fehler(), Serverfehler::invalid);
  // Characters outside the Basic Multilingual Plane count two units each.
  std::string astral;
  for (int i = 0; i < 1025; ++i) astral += "\xf0\x9f\x98\x80";
  EXPECT_EQ(server_normalisieren(astral).fehler(), Serverfehler::invalid);
  // The same count in a path, where nothing but the length can refuse it: 12 + 2 * 1018 = 2048
  // units pass, 12 + 2 * 1019 = 2050 do not (the scalar values alone would number 1031).
  std::string pfad = "erp.example/";
  for (int i = 0; i < 1018; ++i) pfad += "\xf0\x9f\x98\x80";
  EXPECT_EQ(*server_normalisieren(pfad), "https://erp.example");
  EXPECT_EQ(server_normalisieren(pfad + "\xf0\x9f\x98\x80").fehler(), Serverfehler::invalid);
  std::string label;
  for (int i = 0; i < 50; ++i) label += "\xf0\x9f\x98\x80";
  std::string viele = "https://" + label;
  for (int i = 0; i < 19; ++i) viele += "." + label;  // 8 + 20 * 100 + 19 = 2027 units
  EXPECT_TRUE(server_normalisieren(viele).ok());
  EXPECT_EQ(server_normalisieren(viele + ".aaaaaaaaaaaaaaaaaaaaa").fehler(), Serverfehler::invalid);
}

TEST(ServerNormalisieren, Fehlernamen) {
  EXPECT_EQ(quorva::regeln::serverfehler_name(Serverfehler::empty), "empty");
  EXPECT_EQ(quorva::regeln::serverfehler_name(Serverfehler::invalid), "invalid");
  EXPECT_EQ(quorva::regeln::serverfehler_name(Serverfehler::scheme), "scheme");
  EXPECT_EQ(quorva::regeln::serverfehler_name(Serverfehler::credentials), "credentials");
}

}  // namespace
