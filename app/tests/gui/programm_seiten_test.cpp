// The real program under Xvfb with the system choice page: two fake ERP servers, the production
// one with its login page and picture. The page looks like the ERP login in the remembered theme,
// the picture is cached in hintergrund.bild, and choosing production loads its login page and
// completes the start record. Checked from outside: X window names, files and a screen picture.

#include <gdk/gdk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "erp_server.hpp"
#include "hilfen.hpp"

extern char** environ;

using probe::ausfuehren;
using probe::warte_bis;

namespace {

std::string lesen(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A picture for the login page, as PNG bytes.
std::string bild_machen() {
  const int b = 960, h = 640;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, b, h);
  guchar* pixel = gdk_pixbuf_get_pixels(pixbuf);
  const int zeile = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < b; ++x) {
      guchar* p = pixel + y * zeile + x * 3;
      p[0] = static_cast<guchar>(30 + 120 * x / b);
      p[1] = static_cast<guchar>(90 + 80 * y / h);
      p[2] = static_cast<guchar>(160);
    }
  gchar* puffer = nullptr;
  gsize laenge = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &puffer, &laenge, "png", nullptr, nullptr);
  std::string bytes(puffer, laenge);
  g_free(puffer);
  g_object_unref(pixbuf);
  return bytes;
}

void bildschirm(const std::string& name) {
  GdkWindow* wurzel = gdk_get_default_root_window();
  GdkPixbuf* bild = gdk_pixbuf_get_from_window(wurzel, 0, 0, gdk_window_get_width(wurzel), gdk_window_get_height(wurzel));
  ASSERT_NE(bild, nullptr);
  std::filesystem::create_directories(ARTEFAKTE);
  EXPECT_TRUE(gdk_pixbuf_save(bild, (std::filesystem::path(ARTEFAKTE) / name).c_str(), "png", nullptr, nullptr));
  g_object_unref(bild);
}

std::string fenster_namens(const std::string& muster) {
  auto id = ausfuehren({"xdotool", "search", "--name", muster});
  if (const auto ende = id.find('\n'); ende != std::string::npos) id.resize(ende);
  return id;
}

TEST(ProgrammAuswahl, WieDieErpAnmeldungUndProduktivGewaehlt) {
  gdk_init(nullptr, nullptr);
  auto produktiv = quorva::testhilfe::ErpServer::starten();
  auto test = quorva::testhilfe::ErpServer::starten();
  ASSERT_TRUE(produktiv && test);
  const std::string bild = bild_machen();
  produktiv->datei_schreiben("index.html", R"(<!DOCTYPE html><meta charset="utf-8"><title>ERP Anmeldung</title>)"
                                           R"(<script type="module" src="/assets/index-1.js"></script>)"
                                           R"(<body style="margin:0;background:#e3f2fd;font:32px sans-serif"><h1 class="login-page">Fake ERP</h1>)");
  produktiv->datei_schreiben("assets/index-1.js", R"(import "./assets/login-1.css";)");
  produktiv->datei_schreiben("assets/login-1.css", ".login-page::before{background:url(/assets/login-bg.png) center/cover}");
  produktiv->datei_schreiben("assets/login-bg.png", bild);

  const auto basis = probe::neuer_ordner("programm-auswahl");
  const auto ordner = basis / "daten" / "de.quorva.buero";
  std::filesystem::create_directories(ordner);
  std::filesystem::create_directories(basis / "lauf");
  std::filesystem::permissions(basis / "lauf", std::filesystem::perms::owner_all);
  std::ofstream(ordner / "einstellungen.json") << R"({"server": ")" << produktiv->http() << R"(", "testserver": ")"
                                               << test->http() << R"(", "testAnbieten": true})";
  std::ofstream(ordner / "anmeldung.json") << R"({"emails": {}, "themen": {")" << produktiv->http() << R"(": "dark"}})";

  std::vector<std::string> env{"XDG_DATA_HOME=" + (basis / "daten").string(),
                               "XDG_RUNTIME_DIR=" + (basis / "lauf").string(), "LANGUAGE=de"};
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (!v.starts_with("XDG_DATA_HOME=") && !v.starts_with("XDG_RUNTIME_DIR=") && !v.starts_with("LANGUAGE="))
      env.emplace_back(v);
  }
  std::vector<char*> u;
  for (auto& s : env) u.push_back(s.data());
  u.push_back(nullptr);
  std::string programm = HUELLE;
  char* argv[] = {programm.data(), nullptr};
  pid_t kind = -1;
  ASSERT_EQ(::posix_spawn(&kind, argv[0], nullptr, nullptr, argv, u.data()), 0);

  // The choice page: its title becomes the window's; the picture is searched and kept.
  std::string id;
  EXPECT_TRUE(warte_bis([&] { return !(id = fenster_namens("System w")).empty(); }, 30));
  EXPECT_TRUE(warte_bis([&] { return lesen(ordner / "hintergrund.bild") == bild; }, 30));
  probe::pumpen(2.0);
  bildschirm("programm-auswahl.png");
  EXPECT_EQ(lesen(ordner / "protokoll.log").find(" gesperrt "), std::string::npos) << lesen(ordner / "protokoll.log");

  // The production button has the focus: Return chooses it, and its login page replaces the page.
  ausfuehren({"xdotool", "windowfocus", "--sync", id});
  ausfuehren({"xdotool", "key", "--clearmodifiers", "Return"});
  EXPECT_TRUE(warte_bis([&] { return !fenster_namens("^ERP Anmeldung$").empty(); }, 30));
  EXPECT_TRUE(warte_bis([&] { return lesen(ordner / "startup.log").find(produktiv->http()) != std::string::npos; }, 10))
      << lesen(ordner / "startup.log");
  probe::pumpen(1.0);
  bildschirm("programm-gewaehlt.png");

  ::kill(kind, SIGTERM);
  int status = 0;
  EXPECT_TRUE(warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, 10));
  if (::waitpid(kind, &status, WNOHANG) == 0) {
    ::kill(kind, SIGKILL);
    ::waitpid(kind, nullptr, 0);
  }
  std::error_code fehler;
  std::filesystem::remove_all(basis, fehler);
}

}  // namespace
