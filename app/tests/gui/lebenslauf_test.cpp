// Windows and webviews of the GTK backend through their life: events, queries, close requests,
// moves of live webviews, destruction with several webviews, and the unit convention under
// GDK_SCALE=2. Without a window manager.

#include <webkit2/webkit2.h>

#include <algorithm>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>
#include <thread>
#include <map>

#include "hilfen.hpp"
#include "plattform/einzelinstanz.hpp"

using namespace quorva;
using namespace quorva::plattform;
using probe::warte_bis;

namespace {

Webviewoptionen wv(std::string label, std::string fenster, std::string adresse = "") {
  Webviewoptionen o;
  o.label = std::move(label);
  o.fenster = std::move(fenster);
  o.adresse = std::move(adresse);
  return o;
}

// The container's children: with `innere`, the ones it keeps for itself too (gtk_container_forall).
std::vector<GtkWidget*> kinder(GtkWidget* behaelter, bool innere) {
  std::vector<GtkWidget*> aus;
  const auto sammeln = [](GtkWidget* k, gpointer d) { static_cast<std::vector<GtkWidget*>*>(d)->push_back(k); };
  if (innere) gtk_container_forall(GTK_CONTAINER(behaelter), sammeln, &aus);
  else gtk_container_foreach(GTK_CONTAINER(behaelter), sammeln, &aus);
  return aus;
}

class LebenslaufTest : public probe::Plattformtest {
 protected:
  void SetUp() override {
    probe::Plattformtest::SetUp();
    p->fensterereignisse_setzen([this](const Fensterereignis& e) { ereignisse[e.label].push_back(e.art); });
  }
  int anzahl(const std::string& label, Fensterereignisart art) const {
    auto it = ereignisse.find(label);
    if (it == ereignisse.end()) return 0;
    return static_cast<int>(std::count(it->second.begin(), it->second.end(), art));
  }
  std::map<std::string, std::vector<Fensterereignisart>> ereignisse;
};

TEST_F(LebenslaufTest, SchliessanfrageHaeltNurAbfangendeFenster) {
  Fensteroptionen erp;
  erp.label = "main";
  erp.schliessen_abfangen = true;
  erp.platz = Rechteck{50, 50, 400, 300};
  ASSERT_TRUE(p->fenster_erstellen(erp).ok());
  ASSERT_TRUE(p->webview_erstellen(wv("tab-1", "main")).ok());
  Fensteroptionen andere;
  andere.label = "einstellungen";
  andere.platz = Rechteck{500, 50, 400, 300};
  ASSERT_TRUE(p->fenster_erstellen(andere).ok());
  ASSERT_TRUE(p->webview_erstellen(wv("einstellungen", "einstellungen")).ok());
  for (const char* f : {"main", "einstellungen"}) ASSERT_TRUE(p->fenster_zeigen(f).ok());
  p->fenster_schliessen_anfragen("main");
  p->fenster_schliessen_anfragen("einstellungen");
  ASSERT_TRUE(warte_bis([&] { return anzahl("einstellungen", Fensterereignisart::zerstoert) == 1; }, 10));
  probe::pumpen(0.2);
  EXPECT_EQ(anzahl("main", Fensterereignisart::schliessen_angefragt), 1);
  EXPECT_EQ(anzahl("einstellungen", Fensterereignisart::schliessen_angefragt), 1);
  EXPECT_TRUE(p->fenster_existiert("main"));
  EXPECT_TRUE(p->fenster_sichtbar("main"));
  EXPECT_EQ(p->fenster_der_webview("tab-1"), "main");
  EXPECT_FALSE(p->fenster_existiert("einstellungen"));
  EXPECT_FALSE(p->fenster_der_webview("einstellungen"));
  // The label is free again at once.
  andere.platz.reset();
  EXPECT_TRUE(p->fenster_erstellen(andere).ok());
}

// Three webviews with pages that still load and run timers: the window goes, every record
// with it, and no signal of a dying view reaches a freed record (checked under AddressSanitizer
// with -DQUORVA_SANITIZER=address on a tree with the app).
TEST_F(LebenslaufTest, FensterMitDreiWebviewsZerstoert) {
  std::vector<Ladeereignis> spaet;
  fenster_mit_seite("erp-2", "tab-1", "quorva://lokal/probe/ziehen.html", {80, 80, 500, 400});
  for (const char* tab : {"tab-2", "tab-3"})
    ASSERT_TRUE(p->webview_erstellen(wv(tab, "erp-2", "quorva://lokal/probe/ziehen.html")).ok());
  skript("tab-1", "setInterval(() => { document.title = String(Date.now()); }, 5); 0");
  int titel = 0;
  p->titelereignisse_setzen([&](const Titelereignis& e) {
    if (e.webview == "tab-1") ++titel;
  });
  ASSERT_TRUE(warte_bis([&] { return titel > 2; }, 10));
  p->webview_laden("tab-2", "quorva://lokal/probe/ziehen.html?neu");
  p->fenster_schliessen("erp-2");
  EXPECT_EQ(anzahl("erp-2", Fensterereignisart::zerstoert), 1);
  for (const char* tab : {"tab-1", "tab-2", "tab-3"}) EXPECT_FALSE(p->fenster_der_webview(tab)) << tab;
  const int bis_dahin = titel;
  probe::pumpen(0.5);
  EXPECT_EQ(titel, bis_dahin);
  EXPECT_EQ(anzahl("erp-2", Fensterereignisart::zerstoert), 1);
  // The labels are free for new records.
  fenster_mit_seite("erp-2", "tab-1", "quorva://lokal/probe/ziehen.html", {80, 80, 500, 400});
}

TEST_F(LebenslaufTest, TitelGroesseLageUndMotorangaben) {
  std::vector<std::string> titel;
  p->titelereignisse_setzen([&](const Titelereignis& e) { titel.push_back(e.webview + " " + e.titel); });
  fenster_mit_seite("main", "tab-1", "quorva://lokal/probe/ziehen.html", {100, 120, 640, 480});
  skript("tab-1", "document.title = 'Rechnung 7'; 0");
  ASSERT_TRUE(warte_bis([&] { return !titel.empty() && titel.back() == "tab-1 Rechnung 7"; }, 10));

  // Without a window manager a request is carried out as asked.
  p->fenster_platz_setzen("main", {130, 150, 700, 500});
  ASSERT_TRUE(warte_bis([&] {
    return anzahl("main", Fensterereignisart::verschoben) > 0 && anzahl("main", Fensterereignisart::groesse) > 0;
  }, 10));
  ASSERT_TRUE(warte_bis([&] { return p->fenster_platz("main") == Rechteck{130, 150, 700, 500}; }, 30))
      << p->fenster_platz("main")->x;
  EXPECT_EQ(p->fenster_platzierung("main"), (Platzierung{{130, 150, 700, 500}, false}));
  EXPECT_TRUE(warte_bis([&] { return p->fenster_innen("main") == Rechteck{130, 150, 700, 500}; }, 30));
  ASSERT_TRUE(p->fenster_monitor("main"));
  EXPECT_EQ(p->fenster_monitor("main")->flaeche, (Rechteck{0, 0, 1920, 1080}));
  EXPECT_EQ(p->fenster_skalierung("main"), 1);
  EXPECT_FALSE(p->fenster_minimiert("main"));

  // The running library's version and the engine's own user agent, as the tab sees it.
  const std::string version = p->engine_version();
  EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
  EXPECT_EQ(skript("tab-1", "navigator.userAgent"), "\"" + p->standard_user_agent() + "\"");
  EXPECT_NE(p->standard_user_agent().find("AppleWebKit"), std::string::npos);
}

TEST_F(LebenslaufTest, VerlegteWebviewBehaeltSeiteUndRuftAusDemNeuenFenster) {
  std::vector<std::string> fenster;
  p->befehle_setzen([&](Aufruf a) {
    fenster.push_back(a.fenster);
    a.antworten(true, "1");
    return true;
  });
  fenster_mit_seite("main", "tab-1", "quorva://lokal/probe/bruecke.html", {40, 40, 500, 400});
  fenster_mit_seite("erp-2", "leer", "about:blank", {600, 40, 500, 400});
  skript("tab-1", "window.zaehler = 0; setInterval(() => ++window.zaehler, 10); 0");
  probe::pumpen(0.2);
  fenster.clear();  // the page's own calls at load came from main
  ASSERT_TRUE(p->webview_verlegen("tab-1", "erp-2", Rechteck{0, 36, 500, 364}).ok());
  p->fenster_schliessen("main");
  const auto vorher = std::stoi(skript("tab-1", "window.zaehler"));
  probe::pumpen(0.2);
  EXPECT_GT(std::stoi(skript("tab-1", "window.zaehler")), vorher);
  EXPECT_EQ(p->fenster_der_webview("tab-1"), "erp-2");
  skript("tab-1", "quorvaAufruf('quorva_info', {}); 0");
  ASSERT_TRUE(warte_bis([&] { return !fenster.empty(); }, 10)) << skript("tab-1", "typeof quorvaAufruf");
  EXPECT_EQ(fenster, std::vector<std::string>{"erp-2"});
  EXPECT_FALSE(p->webview_verlegen("tab-1", "main", std::nullopt).ok());
}

// The engine names its features by identifier; the switch that the browser arguments give
// (SafeBrowsing off) is one of them. An unknown identifier is skipped.
TEST_F(LebenslaufTest, FunktionsschalterNachKennung) {
  WebKitFeatureList* liste = webkit_settings_get_all_features();
  bool gefunden = false;
  for (gsize i = 0; i < webkit_feature_list_get_length(liste); ++i)
    if (g_strcmp0(webkit_feature_get_identifier(webkit_feature_list_get(liste, i)), "SafeBrowsing") == 0) gefunden = true;
  webkit_feature_list_unref(liste);
  EXPECT_TRUE(gefunden);
  fenster_mit_seite("main", "leer", "about:blank");
  auto w = wv("tab-1", "main");
  w.schalter = {{"gibt-es-nicht", true}};
  ASSERT_TRUE(p->webview_erstellen(w).ok());
  auto v = wv("tab-2", "main", "quorva://lokal/probe/ziehen.html");
  v.schalter = {{"SafeBrowsing", false}};
  ASSERT_TRUE(p->webview_erstellen(v).ok());
  EXPECT_TRUE(warte_bis([&] { return geladen("tab-2"); }));
}

// A process of the same user that trickles its hand-over one byte at a time does not hold the
// main loop: posted closures keep running within 100 ms, and a real second start meanwhile is
// handed over.
TEST_F(LebenslaufTest, ZweitstartLiestOhneDieSchleifeAufzuhalten) {
  const auto ordner = probe::neuer_ordner("zweitstart-rinnsal");
  auto erster = instanz_beanspruchen(ordner, "probe", {{}, "/", ""});
  ASSERT_TRUE(erster.ok()) << erster.fehler().text;
  auto& instanz = *std::get<std::unique_ptr<Einzelinstanz>>(erster.wert());
  std::vector<Zweitstart> angekommen;
  p->instanz_beobachten(instanz, [&](const Zweitstart& s) { angekommen.push_back(s); });

  std::atomic<bool> ende{false};
  std::thread rinnsal([&] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, (ordner / "probe.sock").c_str(), sizeof a.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      const std::string daten = zweitstart_kodieren({{"langsam"}, "/", ""});
      for (char c : daten) {
        if (ende || ::send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
      }
    }
    ::close(fd);
  });
  probe::pumpen(0.2);
  const Zweitstart echter{{"--devtools"}, "/tmp", "token-7"};
  std::optional<bool> uebergeben;
  std::thread zweiter([&] {
    auto z = instanz_beanspruchen(ordner, "probe", echter);
    uebergeben = z.ok() && std::holds_alternative<Uebergeben>(z.wert());
  });
  auto laengste = std::chrono::steady_clock::duration::zero();
  for (int i = 0; i < 30; ++i) {
    const auto vor = std::chrono::steady_clock::now();
    bool gelaufen = false;
    p->posten([&] { gelaufen = true; });
    ASSERT_TRUE(warte_bis([&] { return gelaufen; }, 2));
    laengste = std::max(laengste, std::chrono::steady_clock::now() - vor);
    probe::pumpen(0.03);
  }
  EXPECT_LT(laengste, std::chrono::milliseconds(100));
  EXPECT_TRUE(warte_bis([&] { return uebergeben.has_value(); }, 10));
  zweiter.join();
  EXPECT_EQ(uebergeben, true);
  EXPECT_EQ(angekommen, std::vector<Zweitstart>{echter});
  ende = true;
  rinnsal.join();
  probe::pumpen(0.1);
  std::filesystem::remove_all(ordner);
}

// What the process holds: its threads and its open files.
std::pair<int, int> threads_und_dateien() {
  const auto zaehlen = [](const char* ordner) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(ordner)) ++n;
    return n;
  };
  return {zaehlen("/proc/self/task"), zaehlen("/proc/self/fd")};
}

// Closed tabs and closed windows release their webviews: each view object is finalised with
// every widget inside it (the engine keeps one of its own there), and after the first cycles
// (the engine's own processes and caches) the threads and open files of the process stay at
// their level however many webviews come and go. Every view is set up as a
// tab is and loads a page with a page timer and a bridge call whose command has not answered
// when the view closes (a kept message held the closed page's connection, with its receive
// thread and eventfd, for as long as the command took).
TEST_F(LebenslaufTest, GeschlosseneWebviewsGebenAllesFrei) {
  // A command that takes longer than its page lives: every call waits until the end.
  std::vector<Aufruf> gehalten;
  p->befehle_setzen([&](Aufruf a) {
    gehalten.push_back(std::move(a));
    return true;
  });
  fenster_mit_seite("main", "erster", "quorva://lokal/probe/ziehen.html", {40, 40, 500, 400});
  int lebend = 0;
  // The view of the label among the window's (the platform names each view by its label).
  const auto beobachten = [&](const std::string& fenster, const std::string& label) {
    WebKitWebView* view = nullptr;
    std::function<void(GtkWidget*)> suchen = [&](GtkWidget* w) {
      const auto* name = static_cast<const char*>(g_object_get_data(G_OBJECT(w), "quorva-label"));
      if (WEBKIT_IS_WEB_VIEW(w) && name && label == name) view = WEBKIT_WEB_VIEW(w);
      if (GTK_IS_CONTAINER(w)) gtk_container_foreach(GTK_CONTAINER(w), [](GtkWidget* k, gpointer d) {
        (*static_cast<std::function<void(GtkWidget*)>*>(d))(k);
      }, &suchen);
    };
    suchen(GTK_WIDGET(p->gtk_fenster(fenster)));
    if (!view) return false;
    // The view and every widget inside it, the engine's own ones included.
    std::vector<GtkWidget*> widgets = kinder(GTK_WIDGET(view), true);
    widgets.push_back(GTK_WIDGET(view));
    // Object data is let go when the object is finalised (a weak reference already ends when
    // the object is disposed, as gtk_widget_destroy does with a view that stays referenced).
    for (GtkWidget* w : widgets) {
      ++lebend;
      g_object_set_data_full(G_OBJECT(w), "probe-lebend", &lebend, [](gpointer d) { --*static_cast<int*>(d); });
    }
    return widgets.size() > 1;
  };
  const struct {
    const char* name;
    bool eigenes_fenster;  // a window with its view, closed as a whole; else a tab in main
  } arten[] = {{"tab", false}, {"fenster", true}};
  for (const auto& art : arten) {
    SCOPED_TRACE(art.name);
    std::pair<int, int> stand{};
    for (int runde = 0; runde < 30; ++runde) {
      const std::string label = std::string(art.name) + "-" + std::to_string(runde);
      const std::string fenster = art.eigenes_fenster ? label : "main";
      if (art.eigenes_fenster) {
        Fensteroptionen f;
        f.label = fenster;
        f.platz = Rechteck{600, 40, 400, 300};
        ASSERT_TRUE(p->fenster_erstellen(f).ok());
      }
      const std::size_t schon = ladeereignisse.size();
      // As the shell opens a tab: loaded beyond the window's right edge, then moved into sight
      // in place of the tab before it, which is hidden.
      auto o = wv(label, fenster, "quorva://lokal/probe/bruecke.html");
      o.platz = Rechteck{564, 0, 500, 400};
      o.fenster_oeffnen = true;
      o.user_agent = "Mozilla/5.0 (X11; Linux x86_64) Quorva-Probe";
      o.init_skripte = {"window.probeSkript = 1;"};
      ASSERT_TRUE(p->webview_erstellen(o).ok());
      p->tasten_abfangen(label);
      p->kontextmenue_abfangen(label);
      p->downloads_abfangen(label);
      if (art.eigenes_fenster) {
        ASSERT_TRUE(p->fenster_zeigen(fenster).ok());
      }
      ASSERT_TRUE(warte_bis([&] {
        return std::any_of(ladeereignisse.begin() + static_cast<long>(schon), ladeereignisse.end(), [&](const auto& e) {
          return e.webview == label && e.art == Ladeereignisart::abgeschlossen;
        });
      }, 60));
      ASSERT_EQ(skript(label, "setInterval(() => { document.title = String(Date.now()); }, 20); 1"), "1");
      ASSERT_TRUE(beobachten(fenster, label));
      p->webview_platz_setzen(label, Rechteck{0, 0, 500, 400});
      if (!art.eigenes_fenster) p->webview_sichtbar("erster", false);
      // Every other round it is closed at once, while it still waits to be drawn.
      if (runde % 2 == 0) probe::pumpen(0.3);
      if (art.eigenes_fenster) {
        p->fenster_schliessen(fenster);
      } else {
        // As the shell closes a tab: the tab before it is shown again first.
        p->webview_sichtbar("erster", true);
        p->webview_schliessen(label);
      }
      ASSERT_TRUE(warte_bis([&] { return lebend == 0; }, 10)) << "round " << runde << ": the view or a widget inside it is not released";
      if (runde == 9) {
        probe::pumpen(1);
        stand = threads_und_dateien();
      }
    }
    probe::pumpen(1);
    const auto danach = threads_und_dateien();
    // A little room for the engine's own pools and its memory monitor, far below one per cycle.
    EXPECT_LE(danach.first, stand.first + 5) << "threads after 10 cycles " << stand.first << ", after 30 " << danach.first;
    EXPECT_LE(danach.second, stand.second + 5) << "open files after 10 cycles " << stand.second << ", after 30 "
                                               << danach.second;
  }
  // The late answers of the closed views' calls go nowhere.
  EXPECT_FALSE(gehalten.empty());
  for (auto& a : gehalten) a.antworten(true, "1");
  probe::pumpen(0.5);
}

// The engine fact behind the release of a view's own widgets (webviews.cpp): a bare view holds
// one child that gtk_container_forall lists and gtk_container_foreach does not, a text view,
// and once the view has been destroyed and finalised that child lives on with one reference.
TEST_F(LebenslaufTest, EineNackteWebviewLaesstIhrInneresWidgetZurueck) {
  GtkWidget* fenster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(fenster), view);
  gtk_widget_show_all(fenster);
  const auto alle = kinder(view, true);
  ASSERT_TRUE(kinder(view, false).empty());
  ASSERT_EQ(alle.size(), 1u);
  GtkWidget* inneres = alle.front();
  EXPECT_TRUE(GTK_IS_TEXT_VIEW(inneres));
  bool view_weg = false, inneres_weg = false;
  const auto weg = [](gpointer d) { *static_cast<bool*>(d) = true; };
  g_object_set_data_full(G_OBJECT(view), "probe-weg", &view_weg, weg);
  g_object_set_data_full(G_OBJECT(inneres), "probe-weg", &inneres_weg, weg);
  gtk_widget_destroy(fenster);
  probe::pumpen(0.5);
  EXPECT_TRUE(view_weg);
  EXPECT_FALSE(inneres_weg);
  EXPECT_EQ(G_OBJECT(inneres)->ref_count, 1u);
  // Left as the engine leaves it (its parent is gone); only the test's mark is taken back.
  if (!inneres_weg) g_object_steal_data(G_OBJECT(inneres), "probe-weg");
}

// One unit for the whole layer: under GDK_SCALE=2 every value is in logical pixels and the
// scale reads 1; GTK doubles below the layer.
class SkalierungTest : public LebenslaufTest {
 protected:
  void SetUp() override {
    ::setenv("GDK_SCALE", "2", 1);
    LebenslaufTest::SetUp();
  }
};

TEST_F(SkalierungTest, LogischePixelUndSkalierungEins) {
  const auto monitore = p->monitore();
  ASSERT_EQ(monitore.size(), 1u);
  EXPECT_EQ(monitore[0].flaeche, (Rechteck{0, 0, 960, 540}));
  EXPECT_EQ(monitore[0].skalierung, 1);
  fenster_mit_seite("main", "tab-1", "quorva://lokal/probe/ziehen.html", {100, 50, 400, 300});
  EXPECT_EQ(p->fenster_skalierung("main"), 1);
  EXPECT_EQ(p->fenster_platz("main"), (Rechteck{100, 50, 400, 300}));
  EXPECT_EQ(p->fenster_innen("main"), (Rechteck{100, 50, 400, 300}));
  EXPECT_EQ(skript("tab-1", "[innerWidth, innerHeight, devicePixelRatio].join()"), "\"400,300,2\"");
  ASSERT_TRUE(p->fenster_monitor("main"));
  EXPECT_EQ(p->fenster_monitor("main")->flaeche, (Rechteck{0, 0, 960, 540}));
}

}  // namespace
