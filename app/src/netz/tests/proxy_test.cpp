// The HTTP client behind the desktop's proxy: GNOME's proxy settings (GSettings' memory backend,
// with a desktop that names GNOME, both set before GIO's first use) decide per address, and the
// fake ERP server stands in for the proxy, which it answers as it answers its own paths. The
// ERP host name never resolves, so a request reaches anything only through the proxy.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "erp_server.hpp"
#include "netz/http.hpp"
#include "netz/http_intern.hpp"

namespace quorva::netz {
namespace {

constexpr const char* ERP = "http://erp.quorva-proxy.invalid/echo?x=1";

TEST(CurlProxy, VonGioZuLibcurl) {
  const struct {
    std::vector<std::string> gio;
    const char* curl;
  } faelle[] = {
      {{}, ""},
      {{"direct://"}, ""},
      {{"http://proxy.firma.example:3128", "direct://"}, "http://proxy.firma.example:3128"},
      {{"https://proxy.firma.example:443"}, "https://proxy.firma.example:443"},
      {{"http://nutzer:geheim@proxy:8080"}, "http://nutzer:geheim@proxy:8080"},
      {{"socks://proxy:1080"}, "socks5h://proxy:1080"},
      {{"socks5://proxy:1080"}, "socks5h://proxy:1080"},
      {{"socks4a://proxy:1080"}, "socks4a://proxy:1080"},
      {{"socks4://proxy:1080"}, "socks4://proxy:1080"},
      // What libcurl cannot use is passed over for the next entry.
      {{"gopher://proxy:70", "http://zweiter:3128"}, "http://zweiter:3128"},
      {{"http://", "direct://"}, ""},
      {{"ftp://proxy:21"}, ""},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(intern::curl_proxy(f.gio), f.curl) << (f.gio.empty() ? "(leer)" : f.gio.front());
  }
}

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    // Read by GIO at its first use of GSettings and of the proxy resolver, which comes below.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    proxy = testhilfe::ErpServer::starten();
    ASSERT_TRUE(proxy);
    proxy->datei_schreiben("bild.bin", "BILD");
    einstellungen = g_settings_new("org.gnome.system.proxy");
    http = g_settings_new("org.gnome.system.proxy.http");
  }
  void TearDown() override {
    g_settings_reset(einstellungen, "mode");
    g_settings_reset(einstellungen, "ignore-hosts");
    g_object_unref(http);
    g_object_unref(einstellungen);
  }
  // The proxy of the desktop: this fake server, for every host but those in `ausnahmen`.
  void manuell(const std::vector<const char*>& ausnahmen) {
    std::vector<const char*> liste = ausnahmen;
    liste.push_back(nullptr);
    g_settings_set_string(http, "host", "127.0.0.1");
    g_settings_set_int(http, "port", std::stoi(proxy->http().substr(proxy->http().rfind(':') + 1)));
    g_settings_set_strv(einstellungen, "ignore-hosts", liste.data());
    g_settings_set_string(einstellungen, "mode", "manual");
  }

  // The proxy was asked for that path of the ERP host, with the whole address (with or without
  // the default port).
  bool angefragt(const std::string& pfad) {
    const std::string log = proxy->anfragen();
    return log.find("\"http://erp.quorva-proxy.invalid" + pfad + "\"") != std::string::npos ||
           log.find("\"http://erp.quorva-proxy.invalid:80" + pfad + "\"") != std::string::npos;
  }

  std::unique_ptr<testhilfe::ErpServer> proxy;
  GSettings* einstellungen = nullptr;
  GSettings* http = nullptr;
};

TEST_F(ProxyTest, DieEinstellungenDesDesktopsEntscheidenJeAdresse) {
  ASSERT_TRUE(G_IS_OBJECT(g_proxy_resolver_get_default()));
  EXPECT_STREQ(G_OBJECT_TYPE_NAME(g_proxy_resolver_get_default()), "GProxyResolverGnome");

  // A manual proxy: the request goes to it with the whole address.
  manuell({"localhost"});
  auto antwort = http_get_speicher(ERP, 65536);
  ASSERT_TRUE(antwort.ok()) << fehler_name(antwort.fehler());
  EXPECT_EQ(antwort->status, 200);
  EXPECT_TRUE(angefragt("/echo?x=1")) << proxy->anfragen();
  // The bounded GET and the download follow the same proxy.
  EXPECT_EQ(http_get_begrenzt("http://erp.quorva-proxy.invalid/bild.bin", std::chrono::seconds(10), 100),
            std::optional<std::string>("BILD"));
  EXPECT_TRUE(angefragt("/bild.bin")) << proxy->anfragen();

  // An address the desktop excludes, and a desktop without proxy: straight to the host, which
  // does not resolve.
  const auto vorher = proxy->anfragen().size();
  manuell({"*.quorva-proxy.invalid"});
  EXPECT_FALSE(http_get_speicher(ERP, 65536).ok());
  g_settings_set_string(einstellungen, "mode", "none");
  EXPECT_FALSE(http_get_speicher(ERP, 65536).ok());
  EXPECT_EQ(proxy->anfragen().size(), vorher) << proxy->anfragen();
}

}  // namespace
}  // namespace quorva::netz
