// The real program under Xvfb on a fake ERP page that tries every way out: iframes of another
// origin and from srcdoc load inside it; links to another origin and mailto: reach the user's
// default handler (a recorder set up through XDG mimeapps.list in the test's own folders); a
// file: link (refused by the engine itself) opens nothing, a redirect to a local page and
// about:blank after the page are refused and logged; a 404 page
// counts as loaded; same-system window.open opens popup windows whose title follows their
// document, without the frame script and the print bridge, whose own window.open is judged
// again, and which the window manager's close request closes.

#include "programmtest.hpp"

using probe::ausfuehren;
using probe::bildschirm;
using probe::lesen;
using probe::ProgrammTest;
using probe::schliessen_anfragen;
using probe::warte_bis;

namespace {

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
    umgebung = {"XDG_CONFIG_HOME=" + (basis / "konfig").string(), "XDG_DATA_DIRS=/usr/share"};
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
