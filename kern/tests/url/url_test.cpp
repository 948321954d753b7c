// The URL record's getters, the form codec, strict domain-to-ASCII and use from several threads.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "url/url.hpp"

namespace {

using quorva::url::parsen;

TEST(Url, GetterEinerErpAdresse) {
  const auto u = parsen("  HTTPS://Anna:Geheim@ERP.Bücher.example:8443/app/./kunden/../auftrag?id=7&x#Kopf \n");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->href(), "https://Anna:Geheim@erp.xn--bcher-kva.example:8443/app/auftrag?id=7&x#Kopf");
  EXPECT_EQ(u->schema(), "https");
  EXPECT_EQ(u->benutzername(), "Anna");
  EXPECT_EQ(u->passwort(), "Geheim");
  EXPECT_EQ(u->host(), "erp.xn--bcher-kva.example");
  EXPECT_EQ(u->port(), 8443);
  EXPECT_EQ(u->pfad(), "/app/auftrag");
  EXPECT_EQ(u->query(), "id=7&x");
  EXPECT_EQ(u->fragment(), "Kopf");
  EXPECT_EQ(u->ursprung(), "https://erp.xn--bcher-kva.example:8443");
  EXPECT_TRUE(u->ist_speziell());
  EXPECT_FALSE(u->hat_opaken_pfad());
}

TEST(Url, LeereUndFehlendeTeileSindVerschieden) {
  const auto mit = parsen("https://erp.example:443/?#");
  ASSERT_TRUE(mit);
  EXPECT_EQ(mit->port(), std::nullopt);  // the default port is dropped
  EXPECT_EQ(mit->query(), "");
  EXPECT_EQ(mit->fragment(), "");
  const auto ohne = parsen("https://erp.example");
  ASSERT_TRUE(ohne);
  EXPECT_EQ(ohne->query(), std::nullopt);
  EXPECT_EQ(ohne->fragment(), std::nullopt);
  EXPECT_EQ(ohne->pfad(), "/");

  const auto mail = parsen("mailto:info@example.com?subject=Hallo");
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->host(), std::nullopt);
  EXPECT_TRUE(mail->hat_opaken_pfad());
  EXPECT_EQ(mail->pfad(), "info@example.com");
  EXPECT_EQ(mail->ursprung(), "null");
}

TEST(Url, RelativeAufloesungUndBlobUrsprung) {
  const auto basis = parsen("https://erp.example/app/kunden/liste?seite=2");
  ASSERT_TRUE(basis);
  struct Fall {
    const char* eingabe;
    const char* href;
  } faelle[] = {
      {"detail", "https://erp.example/app/kunden/detail"},
      {"../auftrag/7", "https://erp.example/app/auftrag/7"},
      {"/", "https://erp.example/"},
      {"?seite=3", "https://erp.example/app/kunden/liste?seite=3"},
      {"#oben", "https://erp.example/app/kunden/liste?seite=2#oben"},
      {"//andere.example/x", "https://andere.example/x"},
      {"", "https://erp.example/app/kunden/liste?seite=2"},
  };
  for (const auto& f : faelle) {
    const auto u = parsen(f.eingabe, &*basis);
    ASSERT_TRUE(u) << f.eingabe;
    EXPECT_EQ(u->href(), f.href) << f.eingabe;
  }
  EXPECT_FALSE(parsen("detail"));
  const auto blob = parsen("blob:https://erp.example:8443/550e8400-e29b");
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob->ursprung(), "https://erp.example:8443");
  EXPECT_EQ(parsen("blob:ftp://erp.example/x")->ursprung(), "null");
}

TEST(Url, UngueltigesUtf8WirdErsetztNichtVerworfen) {
  const auto u = parsen("https://erp.example/a\xff" "b?\xc3");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->pfad(), "/a%EF%BF%BDb");
  EXPECT_EQ(u->query(), "%EF%BF%BD");
  EXPECT_FALSE(parsen("https://erp\xff.example/"));
}

TEST(Url, DomainZuAscii) {
  EXPECT_EQ(quorva::url::domain_zu_ascii("ERP.Bücher.Example"), "erp.xn--bcher-kva.example");
  EXPECT_EQ(quorva::url::domain_zu_ascii("-erp-.example"), "-erp-.example");
  EXPECT_EQ(quorva::url::domain_zu_ascii("erp_1.example"), "erp_1.example");
  EXPECT_EQ(quorva::url::domain_zu_ascii("xn--a.example"), "xn--a.example");
  // Strict: hyphen rules, STD3 characters, DNS lengths and Punycode apply.
  EXPECT_EQ(quorva::url::domain_zu_ascii("ERP.Bücher.Example", true), "erp.xn--bcher-kva.example");
  EXPECT_FALSE(quorva::url::domain_zu_ascii("-erp-.example", true));
  EXPECT_FALSE(quorva::url::domain_zu_ascii("erp_1.example", true));
  EXPECT_FALSE(quorva::url::domain_zu_ascii("xn--a.example", true));
  EXPECT_FALSE(quorva::url::domain_zu_ascii(std::string(64, 'a') + ".example", true));
  EXPECT_FALSE(quorva::url::domain_zu_ascii("a..example", true));
  // Never: forbidden domain code points, an empty result.
  EXPECT_FALSE(quorva::url::domain_zu_ascii("erp%.example"));
  EXPECT_FALSE(quorva::url::domain_zu_ascii(""));
  EXPECT_FALSE(quorva::url::domain_zu_ascii("\xc2\xad"));
}

TEST(Url, FormKodierung) {
  const std::vector<quorva::url::Paar> paare = {
      {"server", "https://erp.example:8443/a?b=c&d"}, {"text", "Grüße & mehr = 100 %"}, {"leer", ""}, {"*-._", "~!'()"}};
  const std::string text = quorva::url::form_kodieren(paare);
  EXPECT_EQ(text,
            "server=https%3A%2F%2Ferp.example%3A8443%2Fa%3Fb%3Dc%26d&text=Gr%C3%BC%C3%9Fe+%26+mehr+%3D+100+%25&leer=&"
            "*-._=%7E%21%27%28%29");
  EXPECT_EQ(quorva::url::form_dekodieren(text), paare);
  const std::vector<quorva::url::Paar> mit_luecken = {{"a", ""}, {"b", "1=2"}, {"c d", "%zz"}};
  EXPECT_EQ(quorva::url::form_dekodieren("&&a&b=1=2&&c+d=%zz&"), mit_luecken);
}

// The IDNA engine is shared by every thread.
TEST(Url, ParsenAusMehrerenThreads) {
  EXPECT_EQ(parsen("https://bücher3.example/")->host(), "xn--bcher3-3ya.example");
  std::vector<std::thread> threads;
  std::vector<int> fehler(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &fehler] {
      const std::string soll = "https://xn--bcher" + std::to_string(t) + "-3ya.example/";
      for (int i = 0; i < 300; ++i) {
        const auto u = parsen("https://BÜCHER" + std::to_string(t) + ".example/" + std::to_string(i));
        if (!u || u->href() != soll + std::to_string(i)) ++fehler[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : fehler) EXPECT_EQ(f, 0);
}

}  // namespace
