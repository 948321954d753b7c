// The background search with the real HTTP client against the fake ERP server.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "erp_server.hpp"
#include "hintergrund/bild.hpp"
#include "hintergrund/suche.hpp"
#include "netz/http.hpp"

namespace quorva::netz {
namespace {

const std::string PNG = std::string("\x89PNG\r\n\x1A\n", 8) + "echt";
const std::string WEBP = std::string("RIFF\x04\x00\x00\x00WEBPVP8 ", 16);

TEST(HintergrundUeberHttp, MissingWrongOversizeAndChangedPictures) {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    ::unsetenv(name);
  }
  auto server = testhilfe::ErpServer::starten();
  ASSERT_TRUE(server);
  const auto ordner = std::filesystem::temp_directory_path() / ("hintergrund-http-" + std::to_string(::getpid()));
  std::filesystem::create_directories(ordner);
  const auto datei = ordner / "hintergrund.bild";
  const hintergrund::HttpGetBegrenzt get = http_get_begrenzt;
  // A second "server" that answers nothing: the fake server on its silent port.
  const std::string tot = "http://127.0.0.1:" + std::to_string(server->schweigen_port());

  server->datei_schreiben("index.html", R"(<script src="/assets/index-1.js"></script>)");
  server->datei_schreiben("assets/index-1.js", R"(import"./assets/login-1.css")");
  server->datei_schreiben("assets/login-1.css", ".login-page::before{background:url(/assets/bg.png)}");

  // Missing picture.
  EXPECT_EQ(hintergrund::hintergrund_suchen({server->http()}, datei, get), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(datei));

  // Wrong type: an HTML error page under the picture's name, served as image/png.
  server->datei_schreiben("assets/bg.png", "<html>Wartung</html>");
  server->datei_schreiben("assets/bg.png.typ", "image/png");
  EXPECT_EQ(hintergrund::hintergrund_suchen({server->http()}, datei, get), std::nullopt);

  // Oversize: one byte over the cap.
  server->datei_schreiben("assets/bg.png", PNG + std::string(hintergrund::BILD_GRENZE + 1 - PNG.size(), 'x'));
  EXPECT_EQ(hintergrund::hintergrund_suchen({server->http()}, datei, get), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(datei));

  // A real picture served with a wrong content type still counts: only its bytes decide. The
  // silent server before it costs its time-out and gives way.
  server->datei_schreiben("assets/bg.png", PNG);
  server->datei_schreiben("assets/bg.png.typ", "text/html");
  EXPECT_EQ(hintergrund::hintergrund_suchen({tot, server->http()}, datei, get), PNG);
  EXPECT_EQ(hintergrund::bild_lesen(datei), PNG);

  // The page changes with a new release.
  server->datei_schreiben("index.html", R"(<link rel=stylesheet href="./assets/app-2.css">)");
  server->datei_schreiben("assets/app-2.css", ".login-page:before, .x{background:url('assets/neu.webp')}");
  server->datei_schreiben("assets/neu.webp", WEBP);
  EXPECT_EQ(hintergrund::hintergrund_suchen({server->http()}, datei, get), WEBP);
  EXPECT_EQ(hintergrund::bild_lesen(datei), WEBP);
  EXPECT_EQ(hintergrund::bild_data_url(*hintergrund::bild_lesen(datei)),
            "data:image/webp;base64,UklGRgQAAABXRUJQVlA4IA==");
  std::filesystem::remove_all(ordner);
}

}  // namespace
}  // namespace quorva::netz
