// The HTTP client against the fake ERP server on 127.0.0.1.

#include "netz/http.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "erp_server.hpp"
#include "netz/http_intern.hpp"

namespace quorva::netz {
namespace {

using namespace std::chrono_literals;
using testhilfe::ErpServer;
using ::testing::HasSubstr;
using ::testing::Not;

class HttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Requests to 127.0.0.1 go straight to the fake server, whatever the environment says.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      ::unsetenv(name);
    }
    server_ = ErpServer::starten().release();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(server_, nullptr) << "fake ERP server did not start"; }

  static ErpServer& server() { return *server_; }

  // Requests whose body is collected into a text.
  struct Gesammelt {
    Ergebnis<std::uint16_t, HttpFehler> ergebnis = fehlschlag(HttpFehler::netz);
    std::string koerper;
    std::size_t stuecke = 0;
  };
  static Gesammelt sammeln(const HttpAnfrage& anfrage,
                           const std::filesystem::path* zertifikat = nullptr) {
    Gesammelt g;
    auto kopf = [](std::uint16_t, bool, std::uint64_t) -> Ergebnis<Kopfwahl, HttpFehler> {
      return Kopfwahl::lesen;
    };
    auto stueck = [&](std::span<const char> s) -> std::optional<HttpFehler> {
      EXPECT_GE(s.size(), 1u);
      EXPECT_LE(s.size(), STUECK_GROESSE);
      g.koerper.append(s.data(), s.size());
      ++g.stuecke;
      return std::nullopt;
    };
    g.ergebnis = zertifikat ? intern::http_anfrage_mit_zertifikat(anfrage, kopf, stueck, *zertifikat)
                            : http_anfrage(anfrage, kopf, stueck);
    return g;
  }
  static HttpAnfrage get(std::string url, std::chrono::nanoseconds zeitlimit = 5s,
                         std::chrono::nanoseconds frist = 10s) {
    HttpAnfrage a;
    a.url = std::move(url);
    a.zeitlimit = zeitlimit;
    a.frist = frist;
    return a;
  }
  static std::optional<std::string> kopfwert(const nlohmann::json& echo, std::string_view name) {
    for (const auto& paar : echo.at("kopf")) {
      if (paar.at(0).get<std::string>() == name) return paar.at(1).get<std::string>();
    }
    return std::nullopt;
  }

  static inline ErpServer* server_ = nullptr;
};

TEST_F(HttpTest, UrlsThatAreNotHttpFailWithNetzBeforeAnyRequest) {
  const auto vorher = server().anfragen();
  for (const std::string& url :
       {std::string("ftp://127.0.0.1/x"), std::string("nicht eine url"), std::string("http://"),
        std::string("file:///etc/passwd"), std::string("data:text/plain,x"),
        "ws://127.0.0.1:" + server().http().substr(17) + "/echo"}) {
    const auto g = sammeln(get(url));
    ASSERT_FALSE(g.ergebnis.ok()) << url;
    EXPECT_EQ(g.ergebnis.fehler(), HttpFehler::netz) << url;
  }
  EXPECT_EQ(server().anfragen(), vorher);
}

TEST_F(HttpTest, SendsOnlyPathAndQueryWithItsOwnHeadersAndNoCredentials) {
  auto anfrage = get("http://nutzer:geheim@" + server().http().substr(7) +
                     "/echo?a=1&b=zwei#fragment");
  anfrage.kopfzeilen = {"X-Erst: 1", "X-Dann: 2"};
  const auto g = sammeln(anfrage);
  ASSERT_TRUE(g.ergebnis.ok());
  EXPECT_EQ(g.ergebnis.wert(), 200);
  const auto echo = nlohmann::json::parse(g.koerper);
  EXPECT_EQ(echo.at("pfad"), "/echo?a=1&b=zwei");
  EXPECT_EQ(echo.at("methode"), "GET");
  EXPECT_EQ(kopfwert(echo, "User-Agent"), "Quorva Suite Desktop/1.0.0 (Buero)");
  EXPECT_EQ(kopfwert(echo, "Cache-Control"), "no-cache");
  EXPECT_EQ(kopfwert(echo, "Accept-Encoding"), "identity");
  EXPECT_EQ(kopfwert(echo, "Authorization"), std::nullopt);
  EXPECT_EQ(kopfwert(echo, "Cookie"), std::nullopt);
  EXPECT_EQ(kopfwert(echo, "Accept"), std::nullopt);
  // Our lines first, the caller's after them in their order.
  std::vector<std::string> namen;
  for (const auto& paar : echo.at("kopf")) namen.push_back(paar.at(0));
  const auto pos = [&](std::string_view n) { return std::find(namen.begin(), namen.end(), n) - namen.begin(); };
  EXPECT_LT(pos("Cache-Control"), pos("Accept-Encoding"));
  EXPECT_LT(pos("Accept-Encoding"), pos("X-Erst"));
  EXPECT_LT(pos("X-Erst"), pos("X-Dann"));
  EXPECT_THAT(server().anfragen(), Not(HasSubstr("geheim")));
  EXPECT_THAT(server().anfragen(), Not(HasSubstr("nutzer")));
}

TEST_F(HttpTest, CredentialsAreNotSentOverHttpsEither) {
  const auto g = sammeln(get("https://nur-nutzer@" + server().https().substr(8) + "/echo"),
                         &server().zertifikat());
  ASSERT_TRUE(g.ergebnis.ok());
  EXPECT_EQ(kopfwert(nlohmann::json::parse(g.koerper), "Authorization"), std::nullopt);
  EXPECT_THAT(server().anfragen(), Not(HasSubstr("nur-nutzer")));
}

TEST_F(HttpTest, RedirectsAreReturnedNotFollowed) {
  for (const int code : {301, 302, 303, 307, 308}) {
    const auto ziel = "/echo?umgeleitet-" + std::to_string(code);
    const auto g = sammeln(get(server().http("/umleitung?code=" + std::to_string(code) +
                                             "&ziel=" + ziel)));
    ASSERT_TRUE(g.ergebnis.ok()) << code;
    EXPECT_EQ(g.ergebnis.wert(), code);
    EXPECT_EQ(g.koerper, "weiter");
    EXPECT_THAT(server().anfragen(), Not(HasSubstr("\"pfad\": \"" + ziel)));
  }
}

TEST_F(HttpTest, StatusIsReturnedWhateverItIs) {
  for (const int code : {200, 204, 404, 500, 503}) {
    const auto g = sammeln(get(server().http("/status?code=" + std::to_string(code))));
    ASSERT_TRUE(g.ergebnis.ok()) << code;
    EXPECT_EQ(g.ergebnis.wert(), code);
  }
}

TEST_F(HttpTest, HeaderLinesWithLineBreaksOrWithoutNameAreRefusedBeforeSending) {
  const auto vorher = server().anfragen();
  for (const std::string& zeile : {std::string("X-A: 1\nX-B: 2"), std::string("X-A: 1\r\nX-B: 2"),
                                  std::string("X-A: 1\r"), std::string("ohne doppelpunkt"),
                                  std::string(": leer"), std::string("X-A: a\0b", 8)}) {
    auto anfrage = get(server().http("/echo?kopf"));
    anfrage.kopfzeilen = {"X-Gut: ja", zeile};
    const auto g = sammeln(anfrage);
    ASSERT_FALSE(g.ergebnis.ok());
    EXPECT_EQ(g.ergebnis.fehler(), HttpFehler::netz);
  }
  EXPECT_EQ(server().anfragen(), vorher);
}

TEST_F(HttpTest, CallerLinesWithAnEmptyValueAreSentAsGiven) {
  auto anfrage = get(server().http("/echo?leer"));
  anfrage.kopfzeilen = {"X-Leer:", "X-Raum:   ", "Accept:", "X-Danach: 1"};
  const auto g = sammeln(anfrage);
  ASSERT_TRUE(g.ergebnis.ok());
  const auto echo = nlohmann::json::parse(g.koerper);
  EXPECT_EQ(kopfwert(echo, "X-Leer"), "");
  EXPECT_EQ(kopfwert(echo, "X-Raum"), "");
  EXPECT_EQ(kopfwert(echo, "Accept"), "");
  EXPECT_EQ(kopfwert(echo, "X-Danach"), "1");
}

TEST_F(HttpTest, PostWithoutBodyAndItsCookieLine) {
  HttpAnfrage anfrage = get(server().http("/echo?abmelden"));
  anfrage.methode = "POST";
  anfrage.kopfzeilen = {"Cookie: erp_session=abc"};
  const auto ergebnis = http_anfrage(anfrage, kopf_ohne_koerper, stueck_weiter);
  ASSERT_TRUE(ergebnis.ok());
  EXPECT_EQ(ergebnis.wert(), 200);
  const auto log = server().anfragen();
  const auto zeile = log.substr(log.rfind("{\"methode\": \"POST\""));
  const auto eintrag = nlohmann::json::parse(zeile.substr(0, zeile.find('\n')));
  EXPECT_EQ(eintrag.at("pfad"), "/echo?abmelden");
  EXPECT_EQ(kopfwert(eintrag, "Cookie"), "erp_session=abc");
  EXPECT_EQ(kopfwert(eintrag, "Content-Length"), "0");
  EXPECT_EQ(kopfwert(eintrag, "Content-Type"), std::nullopt);
}

TEST_F(HttpTest, CallbacksStopTheRequestWithTheirKind) {
  for (const auto art : {HttpFehler::netz, HttpFehler::zeitlimit, HttpFehler::abbruch,
                         HttpFehler::groesse}) {
    const auto vom_kopf = http_anfrage(
        get(server().http("/laenge?n=10")),
        [&](std::uint16_t, bool, std::uint64_t) -> Ergebnis<Kopfwahl, HttpFehler> {
          return fehlschlag(art);
        },
        stueck_weiter);
    ASSERT_FALSE(vom_kopf.ok());
    EXPECT_EQ(vom_kopf.fehler(), art);
    const auto vom_stueck = http_anfrage(
        get(server().http("/laenge?n=10")),
        [](std::uint16_t, bool, std::uint64_t) -> Ergebnis<Kopfwahl, HttpFehler> {
          return Kopfwahl::lesen;
        },
        [&](std::span<const char>) -> std::optional<HttpFehler> { return art; });
    ASSERT_FALSE(vom_stueck.ok());
    EXPECT_EQ(vom_stueck.fehler(), art);
  }
}

TEST_F(HttpTest, HeaderCallbackSeesStatusAndLength) {
  struct Fall {
    std::string pfad;
    std::uint16_t status;
    bool hat_laenge;
    std::uint64_t laenge;
  };
  for (const auto& fall : {Fall{"/laenge?n=1234", 200, true, 1234}, Fall{"/ohne-laenge?n=5", 200, false, 0},
                           Fall{"/status?code=404&n=3", 404, true, 3}}) {
    std::optional<Fall> gesehen;
    const auto e = http_anfrage(
        get(server().http(fall.pfad)),
        [&](std::uint16_t s, bool h, std::uint64_t l) -> Ergebnis<Kopfwahl, HttpFehler> {
          gesehen = Fall{"", s, h, l};
          return Kopfwahl::ohne_koerper;
        },
        stueck_weiter);
    ASSERT_TRUE(e.ok()) << fall.pfad;
    EXPECT_EQ(e.wert(), fall.status);
    ASSERT_TRUE(gesehen);
    EXPECT_EQ(gesehen->status, fall.status);
    EXPECT_EQ(gesehen->hat_laenge, fall.hat_laenge) << fall.pfad;
    if (fall.hat_laenge) {
      EXPECT_EQ(gesehen->laenge, fall.laenge);
    }
  }
}

TEST_F(HttpTest, LargeBodiesArriveInPiecesOfAtMost64KiB) {
  const auto g = sammeln(get(server().http("/laenge?n=1000000")));
  ASSERT_TRUE(g.ergebnis.ok());
  EXPECT_EQ(g.koerper, std::string(1000000, 'x'));
  EXPECT_GE(g.stuecke, 16u);
}

TEST_F(HttpTest, BodyShorterThanItsLengthIsAbbruch) {
  const auto g = sammeln(get(server().http("/laenge?n=10&angabe=100")));
  ASSERT_FALSE(g.ergebnis.ok());
  EXPECT_EQ(g.ergebnis.fehler(), HttpFehler::abbruch);
}

TEST_F(HttpTest, EachTimeLimitFires) {
  const std::string schweigen = "127.0.0.1:" + std::to_string(server().schweigen_port());
  struct Fall {
    const char* was;
    HttpAnfrage anfrage;
  };
  const Fall faelle[] = {
      // The TLS handshake never completes: the connection phase.
      {"verbinden", get("https://" + schweigen + "/", 500ms, 10s)},
      // Connected, request sent, no answer.
      {"antwort", get("http://" + schweigen + "/", 500ms, 10s)},
      {"kopf", get(server().http("/kopflos?pause=5000"), 500ms, 10s)},
      // Part of the body, then silence.
      {"stocken", get(server().http("/stockend?n=100&pause=5000"), 500ms, 10s)},
      // Data keeps coming, but slower than the deadline allows.
      {"frist", get(server().http("/langsam?stueck=10&pause=100&anzahl=100"), 2s, 500ms)},
      // Endless body at full speed.
      {"endlos", get(server().http("/endlos"), 2s, 300ms)},
  };
  for (const auto& fall : faelle) {
    const auto g = sammeln(fall.anfrage);
    ASSERT_FALSE(g.ergebnis.ok()) << fall.was;
    EXPECT_EQ(g.ergebnis.fehler(), HttpFehler::zeitlimit) << fall.was;
  }
}

TEST_F(HttpTest, UntrustedCertificateIsNetzAndTrustedOneWorks) {
  const auto abgelehnt = sammeln(get(server().https("/echo?unvertraut")));
  ASSERT_FALSE(abgelehnt.ergebnis.ok());
  EXPECT_EQ(abgelehnt.ergebnis.fehler(), HttpFehler::netz);
  EXPECT_THAT(server().anfragen(), Not(HasSubstr("unvertraut")));

  const auto vertraut = sammeln(get(server().https("/echo?vertraut")), &server().zertifikat());
  ASSERT_TRUE(vertraut.ergebnis.ok());
  EXPECT_EQ(vertraut.ergebnis.wert(), 200);
}

TEST_F(HttpTest, GetSpeicherCapsTheBody) {
  const auto gross = http_get_speicher(server().http("/laenge?n=5000"), 1024);
  ASSERT_TRUE(gross.ok());
  EXPECT_EQ(gross->status, 200);
  EXPECT_EQ(gross->koerper.size(), 1025u);

  const auto genau = http_get_speicher(server().http("/laenge?n=1024"), 1024);
  ASSERT_TRUE(genau.ok());
  EXPECT_EQ(genau->koerper.size(), 1024u);

  const auto endlos = http_get_speicher(server().http("/endlos"), 65536);
  ASSERT_TRUE(endlos.ok());
  EXPECT_EQ(endlos->status, 200);
  EXPECT_EQ(endlos->koerper.size(), 65537u);

  const auto fehlt = http_get_speicher(server().http("/status?code=404&n=50"), 1024);
  ASSERT_TRUE(fehlt.ok());
  EXPECT_EQ(fehlt->status, 404);
  EXPECT_TRUE(fehlt->koerper.empty());

  const auto kaputt = http_get_speicher("ftp://127.0.0.1/", 10);
  ASSERT_FALSE(kaputt.ok());
  EXPECT_EQ(kaputt.fehler(), HttpFehler::netz);
}

TEST_F(HttpTest, GetBegrenztAcceptsExactlyTheCap) {
  struct Fall {
    std::string pfad;
    std::optional<std::string> erwartet;
  };
  const Fall faelle[] = {
      {"/laenge?n=10", std::string(10, 'x')},
      {"/ohne-laenge?n=10", std::string(10, 'x')},
      {"/laenge?n=0", std::string()},
      {"/laenge?n=11", std::nullopt},
      {"/ohne-laenge?n=11", std::nullopt},
      // Announces 11 bytes but sends only 5: refused by its length alone.
      {"/laenge?n=5&angabe=11", std::nullopt},
      {"/endlos", std::nullopt},
      {"/status?code=404&n=3", std::nullopt},
      {"/umleitung?ziel=/laenge%3Fn%3D3", std::nullopt},
  };
  for (const auto& fall : faelle) {
    EXPECT_EQ(http_get_begrenzt(server().http(fall.pfad), 5s, 10), fall.erwartet) << fall.pfad;
  }
  EXPECT_EQ(http_get_begrenzt("ftp://127.0.0.1/", 5s, 10), std::nullopt);
  EXPECT_EQ(http_get_begrenzt(server().http("/kopflos?pause=3000"), 300ms, 10), std::nullopt);
}

TEST_F(HttpTest, GetDateiChecksTheExpectedSize) {
  const auto ordner = std::filesystem::temp_directory_path() /
                      ("http-datei-" + std::to_string(::getpid()));
  std::filesystem::create_directories(ordner);
  const auto ziel = ordner / "paket.bin";

  auto gut = http_get_datei(server().http("/laenge?n=100"), ziel, 100);
  ASSERT_TRUE(gut.ok());
  EXPECT_EQ(gut.wert(), 200);
  ASSERT_EQ(std::filesystem::file_size(ziel), 100u);
  struct stat info {};
  ASSERT_EQ(::stat(ziel.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::filesystem::remove(ziel);

  auto falsche_laenge = http_get_datei(server().http("/laenge?n=99"), ziel, 100);
  ASSERT_FALSE(falsche_laenge.ok());
  EXPECT_EQ(falsche_laenge.fehler(), HttpFehler::groesse);
  EXPECT_FALSE(std::filesystem::exists(ziel));

  auto zu_lang = http_get_datei(server().http("/ohne-laenge?n=150000"), ziel, 100000);
  ASSERT_FALSE(zu_lang.ok());
  EXPECT_EQ(zu_lang.fehler(), HttpFehler::groesse);
  EXPECT_LE(std::filesystem::file_size(ziel), 100000u);
  std::filesystem::remove(ziel);

  auto fehlt = http_get_datei(server().http("/status?code=404"), ziel, 100);
  ASSERT_TRUE(fehlt.ok());
  EXPECT_EQ(fehlt.wert(), 404);
  EXPECT_FALSE(std::filesystem::exists(ziel));

  // A file left from before is replaced with the download's own mode, not kept readable.
  std::filesystem::remove(ziel);
  {
    std::ofstream alt(ziel, std::ios::binary);
    alt << "alt";
  }
  ASSERT_EQ(::chmod(ziel.c_str(), 0644), 0);
  auto ueber_alt = http_get_datei(server().http("/laenge?n=100"), ziel, 100);
  ASSERT_TRUE(ueber_alt.ok());
  ASSERT_EQ(std::filesystem::file_size(ziel), 100u);
  ASSERT_EQ(::stat(ziel.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::filesystem::remove(ziel);

  auto kein_ordner = http_get_datei(server().http("/laenge?n=100"), ordner / "fehlt" / "x", 100);
  ASSERT_FALSE(kein_ordner.ok());
  EXPECT_EQ(kein_ordner.fehler(), HttpFehler::abbruch);
  std::filesystem::remove_all(ordner);
}

TEST(HttpFehlerTest, Names) {
  EXPECT_EQ(fehler_name(HttpFehler::netz), "netz");
  EXPECT_EQ(fehler_name(HttpFehler::zeitlimit), "zeitlimit");
  EXPECT_EQ(fehler_name(HttpFehler::abbruch), "abbruch");
  EXPECT_EQ(fehler_name(HttpFehler::groesse), "groesse");
}

}  // namespace
}  // namespace quorva::netz
