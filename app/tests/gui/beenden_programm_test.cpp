// The real program's quit and session end against the fake ERP server: closing the last window
// hides it, takes the ERP session cookie out of cookies.sqlite, logs the session out with the
// cookie and exits 0, also when the logout hangs; SIGTERM and logind's PrepareForShutdown (from a
// stand-in on a private system bus) end it at once; a start that does not keep logins sweeps a
// stored session first and still shows its page.

#include <fcntl.h>
#include <unistd.h>
#include <gio/gio.h>

#include <cstdlib>

#include "programmtest.hpp"

using probe::lesen;
using probe::warte_bis;

namespace {

constexpr std::string_view DAUER_COOKIE = "Set-Cookie: erp_session=dauer1; Path=/; Max-Age=86400\n";

using probe::schliessen_anfragen;

class BeendenTest : public probe::ProgrammTest {
 protected:
  void SetUp() override {
    ProgrammTest::SetUp();
    if (HasFatalFailure()) return;
    server->datei_schreiben("index.html.kopf", DAUER_COOKIE);
  }
  void TearDown() override {
    if (bus > 0) {
      ::kill(bus, SIGTERM);
      ::waitpid(bus, nullptr, 0);
    }
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ProgrammTest::TearDown();
  }

  void einstellungen_mit(bool angemeldet_bleiben) {
    einstellungen(R"({"server": ")" + server->http() + R"(", "angemeldetBleiben": )" +
                  (angemeldet_bleiben ? "true" : "false") + "}");
  }
  // Starts the program and waits for its window with the server's page.
  std::string starten_bis_zur_seite() {
    starten();
    std::string id;
    EXPECT_TRUE(warte_bis([&] { return !(id = fenster_namens("ERP Übersicht")).empty(); }, 40));
    return id;
  }
  // Waits for the program's end; its exit code, -1 when it did not end in time.
  int ende_abwarten(double sekunden) {
    int status = 0;
    if (!warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, sekunden)) return -1;
    kind = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::size_t abmeldungen() {
    const auto text = server->anfragen();
    std::size_t n = 0;
    for (auto pos = text.find("\"/api/auth/logout\""); pos != std::string::npos;
         pos = text.find("\"/api/auth/logout\"", pos + 1))
      ++n;
    return n;
  }
  bool abmeldung_mit(const std::string& cookie) {
    const auto text = server->anfragen();
    return text.find(R"("methode": "POST", "pfad": "/api/auth/logout")") != std::string::npos &&
           text.find(R"(["Cookie", ")" + cookie + R"("])") != std::string::npos;
  }

  // The program's mapped windows (its title changes once the page has been left).
  std::string sichtbar() {
    return probe::ausfuehren({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(kind)});
  }
  void bildschirm_nach_dem_schliessen() { probe::bildschirm("beenden-verborgen.png"); }

  pid_t bus = -1;
};

TEST_F(BeendenTest, DasLetzteFensterZuSchliessenMeldetAbUndLoeschtDenCookie) {
  einstellungen_mit(false);
  const auto id = starten_bis_zur_seite();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(warte_bis([&] { return probe::cookies_im_speicher(ordner, "erp_session") == 1; }, 20));
  ASSERT_FALSE(sichtbar().empty());
  schliessen_anfragen(id);
  EXPECT_TRUE(warte_bis([&] { return sichtbar().empty(); }, 20));
  EXPECT_EQ(ende_abwarten(20), 0);
  EXPECT_EQ(probe::cookies_im_speicher(ordner, "erp_session"), 0);
  EXPECT_TRUE(abmeldung_mit("erp_session=dauer1")) << server->anfragen();
  const auto log = lesen(ordner / "protokoll.log");
  EXPECT_NE(log.find(" abmelden " + server->http() + " ok\n"), std::string::npos) << log;
}

TEST_F(BeendenTest, SigtermEndetSofortUndDerNaechsteStartFegtDenGespeichertenCookie) {
  // Logins kept: the persistent session cookie stays, and SIGTERM ends at once without logout.
  einstellungen_mit(true);
  ASSERT_FALSE(starten_bis_zur_seite().empty());
  ASSERT_TRUE(warte_bis([&] { return probe::cookies_im_speicher(ordner, "erp_session") == 1; }, 20));
  EXPECT_EQ(beenden(), 0);
  EXPECT_EQ(abmeldungen(), 0u);
  EXPECT_FALSE(lesen(ordner / "startup.log").empty()) << "the start record is written at the end";
  EXPECT_EQ(probe::cookies_im_speicher(ordner, "erp_session"), 1);

  // Logins not kept: the start sweeps the stored cookie out and logs it out, the page still
  // comes; the page sets it again, and a quit whose logout hangs still exits 0.
  einstellungen_mit(false);
  server->datei_schreiben("index.html.kopf", "Set-Cookie: erp_session=dauer2; Path=/; Max-Age=86400\n");
  const auto id = starten_bis_zur_seite();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(warte_bis([&] { return abmeldung_mit("erp_session=dauer1"); }, 20)) << server->anfragen();
  ASSERT_TRUE(warte_bis([&] { return lesen(ordner / "protokoll.log").find(" abmelden ") != std::string::npos; }, 20));
  server->datei_schreiben("abmelden-haengt", "");
  ASSERT_TRUE(warte_bis([&] { return probe::cookies_im_speicher(ordner, "erp_session") == 1; }, 20));
  ASSERT_FALSE(sichtbar().empty());
  schliessen_anfragen(id);
  // The window goes at once; the process follows once the hanging logout has timed out.
  EXPECT_TRUE(warte_bis([&] { return sichtbar().empty(); }, 20));
  bildschirm_nach_dem_schliessen();
  EXPECT_EQ(ende_abwarten(30), 0);
  EXPECT_TRUE(abmeldung_mit("erp_session=dauer2")) << server->anfragen();
  EXPECT_EQ(probe::cookies_im_speicher(ordner, "erp_session"), 0);
  EXPECT_NE(lesen(ordner / "protokoll.log").find(" abmelden " + server->http() + " fehler\n"), std::string::npos);
}

TEST_F(BeendenTest, PrepareForShutdownVonLogindEndetSofortEineAbsageNicht) {
  // A private bus stands in for the system bus; the test owns logind's name on it.
  int rohr[2];
  ASSERT_EQ(::pipe2(rohr, O_CLOEXEC), 0);
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], STDOUT_FILENO);
  std::string programm = "dbus-daemon";
  std::vector<std::string> args{programm, "--session", "--nofork", "--print-address"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ASSERT_EQ(::posix_spawnp(&bus, argv[0], &aktionen, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&aktionen);
  ::close(rohr[1]);
  std::string adresse;
  char c;
  while (::read(rohr[0], &c, 1) == 1 && c != '\n') adresse += c;
  ::close(rohr[0]);
  ASSERT_FALSE(adresse.empty());
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", adresse.c_str(), 1);

  GError* fehler = nullptr;
  GDBusConnection* verbindung = g_dbus_connection_new_for_address_sync(
      adresse.c_str(), GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &fehler);
  ASSERT_NE(verbindung, nullptr) << (fehler ? fehler->message : "?");
  GVariant* name = g_dbus_connection_call_sync(verbindung, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "RequestName",
                                               g_variant_new("(su)", "org.freedesktop.login1", 0u), nullptr,
                                               G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &fehler);
  ASSERT_NE(name, nullptr) << (fehler ? fehler->message : "?");
  g_variant_unref(name);
  const auto senden = [&](bool beginnt) {
    ASSERT_TRUE(g_dbus_connection_emit_signal(verbindung, nullptr, "/org/freedesktop/login1",
                                              "org.freedesktop.login1.Manager", "PrepareForShutdown",
                                              g_variant_new("(b)", beginnt), nullptr));
    g_dbus_connection_flush_sync(verbindung, nullptr, nullptr);
  };

  einstellungen_mit(false);
  ASSERT_FALSE(starten_bis_zur_seite().empty());
  // The shell subscribes once its setup has run; a called-off shutdown changes nothing.
  probe::pumpen(1.0);
  senden(false);
  EXPECT_EQ(ende_abwarten(2), -1) << "a called-off shutdown does not end the shell";
  senden(true);
  EXPECT_EQ(ende_abwarten(20), 0);
  EXPECT_EQ(abmeldungen(), 0u);
  EXPECT_FALSE(lesen(ordner / "startup.log").empty());
  g_object_unref(verbindung);
}

}  // namespace
