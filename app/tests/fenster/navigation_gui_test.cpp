// The real program under Xvfb on a fake ERP page that tries every way out: iframes of another
// origin and from srcdoc load inside it; links to another origin and mailto: reach the user's
// default handler (a recorder set up through XDG mimeapps.list in the test's own folders); a
// file: link (refused by the engine itself) opens nothing, a redirect to a local page and
// about:blank after the page are refused and logged; a 404 page
// counts as loaded; same-system window.open opens popup windows whose title follows their
// document, without the frame script and the print bridge, whose own window.open is judged
// again, and which the window manager's close request closes.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "programmtest.hpp"

using probe::ausfuehren;
using probe::bildschirm;
using probe::lesen;
using probe::ProgrammTest;
using probe::schliessen_anfragen;
using probe::warte_bis;

namespace {

// A local port that nobody listens on (bound once, then let go).
int freier_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t laenge = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &laenge);
  ::close(s);
  return ntohs(a.sin_port);
}

class NavigationTest : public ProgrammTest {
 protected:
  void SetUp() override {
    ProgrammTest::SetUp();
    // The recorder of external addresses: the default handler of http, https and mailto.
    aufzeichnung = basis / "extern.txt";
    const auto skript = basis / "aufzeichner.sh";
    std::ofstream(skript) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << aufzeichnung.string() << "'\n";
    ::chmod(skript.c_str(), 0755);
    std::filesystem::create_directories(basis / "daten" / "applications");
    std::ofstream(basis / "daten" / "applications" / "aufzeichner.desktop")
        << "[Desktop Entry]\nType=Application\nName=Aufzeichner\nExec=" << skript.string() << " %u\n"
        << "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/file;\n";
    std::filesystem::create_directories(basis / "konfig");
    std::ofstream(basis / "konfig" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=aufzeichner.desktop\n"
        << "x-scheme-handler/https=aufzeichner.desktop\nx-scheme-handler/mailto=aufzeichner.desktop\n"
        << "x-scheme-handler/file=aufzeichner.desktop\n";
    // German: the error page's title, which a test looks for, is written in it.
    umgebung = {"XDG_CONFIG_HOME=" + (basis / "konfig").string(), "XDG_DATA_DIRS=/usr/share", "LANGUAGE=de"};
  }
  std::string protokoll() { return lesen(ordner / "protokoll.log"); }
  // The names of all windows, for a failure message.
  std::string fensternamen() {
    std::string namen;
    std::istringstream ids(ausfuehren({"xdotool", "search", "--name", "."}));
    for (std::string id; std::getline(ids, id);) namen += ausfuehren({"xdotool", "getwindowname", id});
    return namen;
  }
  bool geloggt(const std::string& text) { return protokoll().find(text) != std::string::npos; }
  std::filesystem::path aufzeichnung;
};

TEST_F(NavigationTest, SeiteBleibtImSystemUndPopupsFolgenIhrenRegeln) {
  const std::string fremd = "http://localhost:" + server->http().substr(server->http().rfind(':') + 1);
  // The steps run from timers, one after another; a reload of the page runs none again.
  server->datei_schreiben("index.html", R"(<!doctype html><html><head><meta charset="utf-8"><title>ERP Start</title></head>
<body><h1>ERP</h1>
<iframe id="fremd" src=")" + fremd + R"(/inhalt.html"></iframe>
<iframe id="srcdoc" srcdoc="<p id=s>srcdoc geladen</p>"></iframe>
<script>
const schritte = [
  () => window.open('/hilfe.html?n=1'),
  () => window.open('/hilfe.html?n=2'),
  () => { location.href = ')" + fremd + R"(/draussen?x=1'; },
  () => { location.href = 'mailto:kunde@example.com?subject=Angebot'; },
  () => { location.href = 'file:///etc/hostname'; },
  () => { location.href = '/umleitung?ziel=quorva://lokal/tabs.html'; },
  () => { location.href = 'about:blank'; },
  () => {
    const s = document.getElementById('srcdoc').contentDocument.getElementById('s');
    const rahmen = document.querySelector('quorva-fensterknoepfe') ? 'rahmen' : 'ohne';
    document.title = 'ERP fertig ' + (s ? s.textContent : 'leer') + ' ' + rahmen;
  },
];
if (!sessionStorage.getItem('gelaufen')) {
  sessionStorage.setItem('gelaufen', '1');
  schritte.forEach((s, i) => setTimeout(s, 1500 + 2000 * i));
}
</script></body></html>)");
  server->datei_schreiben("inhalt.html", "<!doctype html><title>Inhalt</title><p>fremder Rahmen</p>");
  // A popup reports in its title what it got, then opens one more window of its own.
  server->datei_schreiben("hilfe.html", R"(<!doctype html><html><head><meta charset="utf-8"><title>Hilfe</title></head>
<body><p>Hilfe</p><script>
const n = new URLSearchParams(location.search).get('n');
setTimeout(() => {
  const rahmen = document.querySelector('quorva-fensterknoepfe') || document.querySelector('[data-quorva-ziehen]');
  document.title = 'Hilfe ' + n + (rahmen ? ' rahmen' : ' ohne-rahmen') + (window.quorvaDruck ? ' druck' : ' ohne-druck');
  if (n === '1') window.open(')" + fremd + R"(/doku?y=2');
  if (n === '2') window.open('/hilfe.html?n=3');
}, 500);
</script></body></html>)");
  einstellungen(R"({"server": ")" + server->http() + R"("})");
  starten();

  ASSERT_TRUE(warte_bis([&] { return !fenster_namens("ERP fertig srcdoc geladen rahmen").empty(); }, 60))
      << protokoll();
  // The popups: their titles followed their documents; no frame script, no print bridge.
  std::string eins, zwei, drei;
  EXPECT_TRUE(warte_bis([&] {
    eins = fenster_namens("Hilfe 1 ohne-rahmen ohne-druck");
    zwei = fenster_namens("Hilfe 2 ohne-rahmen ohne-druck");
    drei = fenster_namens("Hilfe 3 ohne-rahmen ohne-druck");
    return !eins.empty() && !zwei.empty() && !drei.empty();
  }, 30)) << fensternamen();
  bildschirm("navigation-popups.png");

  // External addresses reached the recorder; the log names them reduced.
  EXPECT_TRUE(warte_bis([&] {
    const auto a = lesen(aufzeichnung);
    return a.find(fremd + "/draussen?x=1") != std::string::npos &&
           a.find("mailto:kunde@example.com?subject=Angebot") != std::string::npos &&
           a.find(fremd + "/doku?y=2") != std::string::npos;
  }, 30)) << lesen(aufzeichnung);
  const auto log = protokoll();
  EXPECT_NE(log.find(" extern " + fremd + "/draussen\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" extern mailto:\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" extern " + fremd + "/doku\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("kunde@"), std::string::npos) << log;
  EXPECT_NE(log.find(" gesperrt quorva:\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" gesperrt about:\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(" ladefehler "), std::string::npos) << log;
  // Only those three went outside: the iframe of the other origin loaded inside the page.
  const auto aufgezeichnet = lesen(aufzeichnung);
  EXPECT_EQ(std::count(aufgezeichnet.begin(), aufgezeichnet.end(), '\n'), 3) << aufgezeichnet;
  EXPECT_NE(server->anfragen().find("/inhalt.html"), std::string::npos);

  // The window manager's close request closes a popup.
  ASSERT_FALSE(eins.empty());
  schliessen_anfragen(eins);
  EXPECT_TRUE(warte_bis([&] { return fenster_namens("Hilfe 1 ohne-rahmen ohne-druck").empty(); }, 20));
  EXPECT_FALSE(fenster_namens("Hilfe 2 ohne-rahmen ohne-druck").empty());
  EXPECT_EQ(beenden(), 0);
}

// What a tab hands to the user's browser is decided before the shell sends any request: a
// click on a link and a server redirect to a second origin (a server of its own that logs
// every request it gets) reach the browser while that origin hears nothing from the shell; a
// link to a server that never answers and one to a port nobody listens on reach the browser
// too, without a load error. An iframe of the second origin still loads inside the page.
TEST_F(NavigationTest, FremdeZieleGehenVorJederAnfrageHinaus) {
  auto zweiter = quorva::testhilfe::ErpServer::starten();
  ASSERT_TRUE(zweiter);
  zweiter->datei_schreiben("rahmen.html", "<!doctype html><title>Rahmen</title><p>zweiter Ursprung</p>");
  const std::string fremd = zweiter->http();
  const std::string still = "http://127.0.0.1:" + std::to_string(server->schweigen_port());
  const std::string weg = "http://127.0.0.1:" + std::to_string(freier_port());
  // The steps run one after another from the click on; the index survives a reload of the page.
  server->datei_schreiben("index.html", R"(<!doctype html><html><head><meta charset="utf-8"><title>ERP Links</title></head>
<body style="margin:0">
<iframe src=")" + fremd + R"(/rahmen.html"></iframe>
<a id="weg" href=")" + fremd + R"(/einmal?token=1" style="position:fixed;left:0;right:0;top:120px;bottom:0;font-size:48px">Einmal-Link</a>
<script>
const schritte = [
  () => { location.href = '/umleitung?ziel=' + encodeURIComponent(')" + fremd + R"(/umgeleitet?r=1'); },
  () => { location.href = ')" + still + R"(/still?s=1'; },
  () => { location.href = ')" + weg + R"(/weg?w=1'; },
  () => { document.title = 'ERP fertig'; },
];
function weiter() {
  const i = Number(sessionStorage.getItem('schritt') || '0');
  if (i >= schritte.length) return;
  sessionStorage.setItem('schritt', String(i + 1));
  schritte[i]();
  setTimeout(weiter, 1500);
}
if (sessionStorage.getItem('schritt')) setTimeout(weiter, 1500);
document.getElementById('weg').addEventListener('click', () => {
  if (!sessionStorage.getItem('schritt')) { sessionStorage.setItem('schritt', '0'); setTimeout(weiter, 1500); }
});
</script></body></html>)");
  einstellungen(R"({"server": ")" + server->http() + R"("})");
  starten();

  std::string id;
  ASSERT_TRUE(warte_bis([&] { return !(id = fenster_namens("ERP Links")).empty(); }, 60)) << protokoll();
  ASSERT_TRUE(warte_bis([&] { return zweiter->anfragen().find("/rahmen.html") != std::string::npos; }, 20))
      << zweiter->anfragen();
  bildschirm("navigation-links.png");
  probe::xdotool({{"mousemove", "--window", id, "640", "500"}, {"click", "1"}});
  ASSERT_TRUE(warte_bis([&] { return !fenster_namens("ERP fertig").empty(); }, 60)) << protokoll();
  EXPECT_TRUE(warte_bis([&] {
    const auto a = lesen(aufzeichnung);
    return a.find(fremd + "/einmal?token=1") != std::string::npos &&
           a.find(fremd + "/umgeleitet?r=1") != std::string::npos && a.find(still + "/still?s=1") != std::string::npos &&
           a.find(weg + "/weg?w=1") != std::string::npos;
  }, 20)) << lesen(aufzeichnung) << protokoll();
  bildschirm("navigation-links-fertig.png");
  // The second origin got the iframe's request only; the own server the redirect's first.
  const auto dort = zweiter->anfragen();
  EXPECT_EQ(dort.find("/einmal"), std::string::npos) << dort;
  EXPECT_EQ(dort.find("/umgeleitet"), std::string::npos) << dort;
  EXPECT_NE(server->anfragen().find("/umleitung?ziel="), std::string::npos);
  const auto log = protokoll();
  EXPECT_NE(log.find(" extern " + fremd + "/einmal\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" extern " + fremd + "/umgeleitet\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" extern " + still + "/still\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" extern " + weg + "/weg\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(" ladefehler "), std::string::npos) << log;
  EXPECT_EQ(log.find(" gesperrt "), std::string::npos) << log;
  EXPECT_EQ(beenden(), 0);
}

// A link on the login page that goes to the user's browser leaves the tab on its login page:
// Ctrl+T still opens no tab there (a new tab would ask the server for "/" again).
TEST_F(NavigationTest, ExternerLinkLaesstDieAnmeldeseiteStehen) {
  auto zweiter = quorva::testhilfe::ErpServer::starten();
  ASSERT_TRUE(zweiter);
  server->datei_schreiben("index.html", R"(<!doctype html><html><head><meta charset="utf-8"><title>ERP Anmeldung</title></head>
<body><div class="login-page"><form class="login-card"><input type="email" autocomplete="username">
<input type="password" autocomplete="current-password"></form></div>
<a id="hilfe" href=")" + zweiter->http() + R"(/hilfe?von=anmeldung">Hilfe</a>
<script>
if (!sessionStorage.getItem('geklickt')) {
  sessionStorage.setItem('geklickt', '1');
  setTimeout(() => document.getElementById('hilfe').click(), 1500);
  setTimeout(() => { document.title = 'ERP Anmeldung geklickt'; }, 3000);
}
</script></body></html>)");
  einstellungen(R"({"server": ")" + server->http() + R"("})");
  starten();
  std::string id;
  ASSERT_TRUE(warte_bis([&] { return !(id = fenster_namens("ERP Anmeldung geklickt")).empty(); }, 60)) << protokoll();
  ASSERT_TRUE(warte_bis([&] { return lesen(aufzeichnung).find("/hilfe?von=anmeldung") != std::string::npos; }, 20))
      << protokoll();
  const auto startseiten = [&] {
    const auto a = server->anfragen();
    std::size_t n = 0;
    for (auto i = a.find(R"("pfad": "/")"); i != std::string::npos; i = a.find(R"("pfad": "/")", i + 1)) ++n;
    return n;
  };
  const auto vorher = startseiten();
  ASSERT_GT(vorher, 0u) << server->anfragen();
  probe::xdotool({{"windowactivate", "--sync", id}, {"mousemove", "--window", id, "640", "600"}, {"click", "1"},
                  {"key", "--clearmodifiers", "ctrl+t"}});
  probe::pumpen(3);
  EXPECT_EQ(startseiten(), vorher) << server->anfragen();
  EXPECT_EQ(zweiter->anfragen().find("/hilfe"), std::string::npos) << zweiter->anfragen();
  EXPECT_EQ(beenden(), 0);
}

// An iframe of another origin that opens action addresses (by window.open and by a link with a
// target) changes nothing: each is refused and logged, and the shell runs on. The main frame's
// own action still works: its close request ends the program.
TEST_F(NavigationTest, AktionenEinesFremdenRahmensWerdenAbgelehnt) {
  auto zweiter = quorva::testhilfe::ErpServer::starten();
  ASSERT_TRUE(zweiter);
  zweiter->datei_schreiben("werbung.html", R"(<!doctype html><title>Werbung</title>
<a id="a" target="_blank" href="quorva-fenster:schliessen">x</a>
<script>setTimeout(() => {
  window.open('quorva-fenster:minimieren');
  window.open('quorva-fenster:schliessen');
  document.getElementById('a').click();
  parent.postMessage('versucht', '*');
}, 1000);</script>)");
  server->datei_schreiben("index.html", R"(<!doctype html><html><head><meta charset="utf-8"><title>ERP Rahmen</title></head>
<body style="margin:0;height:100vh">
<iframe src=")" + zweiter->http() + R"(/werbung.html"></iframe>
<script>
addEventListener('message', (e) => { if (e.data === 'versucht') document.title = 'ERP Rahmen versucht'; });
document.body.addEventListener('click', () => window.open('quorva-fenster:schliessen'));
</script></body></html>)");
  einstellungen(R"({"server": ")" + server->http() + R"("})");
  starten();

  std::string id;
  ASSERT_TRUE(warte_bis([&] { return !(id = fenster_namens("ERP Rahmen versucht")).empty(); }, 60)) << protokoll();
  const auto abgelehnt = [&] {
    const auto log = protokoll();
    std::size_t n = 0;
    for (auto i = log.find(" gesperrt quorva-fenster:\n"); i != std::string::npos;
         i = log.find(" gesperrt quorva-fenster:\n", i + 1))
      ++n;
    return n;
  };
  EXPECT_TRUE(warte_bis([&] { return abgelehnt() == 3; }, 20)) << protokoll();
  probe::pumpen(1);
  EXPECT_EQ(::waitpid(kind, nullptr, WNOHANG), 0) << "the shell ended";
  EXPECT_FALSE(fenster_namens("ERP Rahmen versucht").empty());
  bildschirm("navigation-fremder-rahmen.png");
  // The main frame's close request, from a click on its page.
  probe::xdotool({{"mousemove", "--window", id, "640", "600"}, {"click", "1"}});
  int status = -1;
  ASSERT_TRUE(warte_bis([&] { return ::waitpid(kind, &status, WNOHANG) == kind; }, 30)) << protokoll();
  kind = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(abgelehnt(), 3u) << protokoll();
}

// A form of the page that posts into another origin, directly or through a redirect that keeps
// the method, sends none of its data there; the address reaches the user's default handler. A
// form that posts to the page's own server still sends its data, also through such a redirect.
TEST_F(NavigationTest, FormularInEinenFremdenUrsprungSendetNichts) {
  const std::string fremd = "http://localhost:" + server->http().substr(server->http().rfind(':') + 1);
  server->datei_schreiben("index.html", R"(<!doctype html><html><head><meta charset="utf-8"><title>ERP Formulare</title></head>
<body>
<form id="fremd" method="post" action=")" + fremd + R"(/echo?fremd=1"><input name="feld" value="geheim-fremd"></form>
<form id="umweg" method="post" action="/umleitung?code=307&amp;ziel=)" + fremd + R"(/echo%3Fumweg%3D1"><input name="feld" value="geheim-umweg"></form>
<form id="eigen" method="post" action="/umleitung?code=307&amp;ziel=/echo%3Feigen%3D1"><input name="feld" value="eigen-ja"></form>
<script>
const schritte = ['fremd', 'umweg', 'eigen'];
schritte.forEach((f, i) => setTimeout(() => {
  document.title = 'ERP Formular ' + f;
  document.getElementById(f).submit();
}, 1500 + 2500 * i));
</script></body></html>)");
  einstellungen(R"({"server": ")" + server->http() + R"("})");
  starten();

  // The page's own form went out with its data, also through a redirect to its own server that
  // keeps the method.
  const auto eigene_anfrage = [&] {
    const auto a = server->anfragen();
    const auto anfang = a.find(R"("pfad": "/echo?eigen=1")");
    return anfang == std::string::npos ? std::string() : a.substr(anfang, a.find('\n', anfang) - anfang);
  };
  ASSERT_TRUE(warte_bis([&] { return !eigene_anfrage().empty(); }, 60)) << protokoll() << server->anfragen();
  EXPECT_NE(eigene_anfrage().find(R"("koerper": "feld=eigen-ja")"), std::string::npos) << eigene_anfrage();
  // The redirect's first request went to the own server; nothing reached the other origin.
  const auto anfragen = server->anfragen();
  EXPECT_NE(anfragen.find("\"/umleitung?code=307"), std::string::npos) << anfragen;
  EXPECT_EQ(anfragen.find("geheim-fremd"), std::string::npos) << anfragen;
  EXPECT_EQ(anfragen.find("/echo?umweg=1"), std::string::npos) << anfragen;
  EXPECT_EQ(anfragen.find("/echo?fremd=1"), std::string::npos) << anfragen;
  // Both addresses were handed to the user's default handler instead, and logged reduced.
  EXPECT_TRUE(warte_bis([&] {
    const auto a = lesen(aufzeichnung);
    return a.find(fremd + "/echo?fremd=1") != std::string::npos && a.find(fremd + "/echo?umweg=1") != std::string::npos;
  }, 30)) << lesen(aufzeichnung) << protokoll();
  const auto log = protokoll();
  EXPECT_NE(log.find(" extern " + fremd + "/echo\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(" ladefehler "), std::string::npos) << log;
  EXPECT_EQ(beenden(), 0);
}

TEST_F(NavigationTest, SeiteMit404GiltAlsGeladen) {
  einstellungen(R"({"server": ")" + server->http("/fehlt") + R"("})");
  server->datei_schreiben("index.html", "<!doctype html><title>ERP</title><script>location.href='/fehlt?x';</script>");
  einstellungen(R"({"server": ")" + server->http() + R"("})");
  starten();
  ASSERT_TRUE(warte_bis([&] { return server->anfragen().find("/fehlt?x") != std::string::npos; }, 40));
  probe::pumpen(2);
  EXPECT_EQ(protokoll().find(" ladefehler "), std::string::npos) << protokoll();
  EXPECT_TRUE(fenster_namens("Quorva Suite – Verbindungsfehler").empty());
  EXPECT_EQ(beenden(), 0);
}

}  // namespace
