// The quit: once, with the windows hidden, the session cookies taken and logged out, and the
// final action at the latest after the fallback; at once at the session's end or a shutdown.
#include "aufbau.hpp"

namespace quorva::schliessen {
namespace {

TEST(Beenden, NimmtDieSitzungscookiesMeldetSieAbUndEndetDannEinmal) {
  Aufbau a;
  a.fenster("main", {"quorva://lokal/auswahl.html"});
  a.p.cookie_ablegen({"erp_session", "s1", "127.0.0.1", "/", true});
  a.p.cookie_ablegen({"erp_session", "p1", "andere.example", "/", true});
  beenden::beenden_ablauf(a.app);
  // The repeated call must change nothing: the final counts still allow one cookie read and one
  // final action.
  beenden::beenden_ablauf(a.app);
  EXPECT_FALSE(a.p.fenster("main")->sichtbar);
  ASSERT_TRUE(a.warten_bis([&] { return a.zaehlen("beenden") == 1; }));
  // Only the configured server's address is swept, so the same cookie name at another host
  // survives the quit.
  EXPECT_EQ(a.p.cookies(), (std::vector<plattform::Cookie>{{"erp_session", "p1", "andere.example", "/", true}}));
  // Nobody answers at SERVER, so the POST fails and is logged as "fehler"; the entry has to exist
  // by the time the final action has run.
  EXPECT_NE(huelle::lesen(a.ordner.pfad() / "protokoll.log").find(" abmelden " + std::string(SERVER) + " fehler\n"),
            std::string::npos);
  // One more pump runs whatever is still posted, so a second final action queued behind the first
  // would be counted here.
  a.p.abarbeiten();
  EXPECT_EQ(a.zaehlen("beenden"), 1u);
  EXPECT_EQ(a.zaehlen("cookies_lesen " + std::string(SERVER) + "/"), 1u);
}

TEST(Beenden, OhneAntwortDesCookiespeichersEndetDerRueckfall) {
  Aufbau a;
  a.fenster("main", {"about:blank"});
  // With the store's answer held back the sweep's callback does not run, which leaves the fallback
  // as the way to the final action.
  a.p.cookies_zurueckhalten(true);
  beenden::beenden_ablauf(a.app);
  EXPECT_EQ(a.zaehlen("beenden"), 0u);
  ASSERT_TRUE(a.warten_bis([&] { return a.zaehlen("beenden") == 1; }, 30));
}

TEST(Beenden, SitzungsendeUndHerunterfahrenEndenSofort) {
  for (const bool signal : {true, false}) {
    // A fresh setup per round resets the global quit flags; otherwise the first round's quit would
    // still count as begun in the second.
    Aufbau a;
    a.fenster("main", {"about:blank"});
    beenden::sitzungsende_verbinden(a.app);
    if (signal) {
      a.p.sitzungsende_ausloesen();
    } else {
      a.p.herunterfahren_ausloesen(true);
      EXPECT_TRUE(beenden::herunterfahren);
    }
    // Nothing is pumped before these checks, so the final action has to happen inside the
    // triggering call, without hiding the window or reading cookies.
    EXPECT_EQ(a.zaehlen("beenden"), 1u) << signal;
    EXPECT_EQ(a.zaehlen("fenster_verbergen main"), 0u) << signal;
    EXPECT_EQ(a.zaehlen("cookies_lesen " + std::string(SERVER) + "/"), 0u) << signal;
  }
}

TEST(Beenden, EinAbgesagtesHerunterfahrenLoeschtDieMarke) {
  Aufbau a;
  a.fenster("main", {"about:blank"});
  beenden::sitzungsende_verbinden(a.app);
  // Set by hand to stand for a shutdown announced earlier, which the event with false then calls
  // off.
  beenden::herunterfahren = true;
  a.p.herunterfahren_ausloesen(false);
  EXPECT_FALSE(beenden::herunterfahren);
  EXPECT_EQ(a.zaehlen("beenden"), 0u);
  // A quit now takes the ordinary way.
  beenden::beenden_ablauf(a.app);
  // Hiding the window marks the ordinary way, since the immediate end leaves it out.
  EXPECT_EQ(a.zaehlen("fenster_verbergen main"), 1u);
}

TEST(Beenden, SchliessenVonMainSpeichertDenPlatzUndNurDasLetzteFensterBeendet) {
  Aufbau a;
  a.fenster("main", {"about:blank"});
  a.fenster("erp-2", {"about:blank"});
  beenden::fenster_schliessen(a.app, "main");
  EXPECT_FALSE(a.p.fenster("main"));
  EXPECT_FALSE(beenden::begonnen);
  // The settings file must hold the place after main alone has closed, while erp-2 is still open
  // and no quit has begun.
  EXPECT_NE(huelle::lesen(a.ordner.pfad() / "einstellungen.json").find("\"fenster\""), std::string::npos);
  beenden::fenster_schliessen(a.app, "erp-2");
  EXPECT_TRUE(beenden::begonnen);
  EXPECT_TRUE(a.p.fenster("erp-2")) << "the last window is hidden by the quit, not destroyed";
}

}  // namespace
}  // namespace quorva::schliessen
