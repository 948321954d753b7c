// Keys, context menus, the information box and the notification item of the GTK backend, with
// real input through xdotool and a StatusNotifierWatcher of the test's own on the session bus.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "hilfen.hpp"
#include "plattform/linux/suchleiste.hpp"
#include "sni_waechter.hpp"
#include "tasten/tasten.hpp"

namespace {

using namespace quorva;
using plattform::Schemaantwort;

// Counts the keydown events of the page, modifiers apart.
constexpr std::string_view SEITE = R"(<!doctype html><html><body style="margin:0">
<a id="link" href="quorvatest://a/ziel.html" style="display:block;font:40px sans-serif;padding:20px">Ziel</a>
<p style="font:30px sans-serif;padding:20px">Text</p>
<script>
window.tasten = [];
addEventListener('keydown', e => { if (!['Control', 'Shift', 'Alt', 'AltGraph', 'Meta'].includes(e.key)) tasten.push(e.key); });
</script></body></html>)";

class BedienungTest : public probe::Plattformtest {
 protected:
  void SetUp() override {
    Plattformtest::SetUp();
    p->schema_registrieren("quorvatest", [this](const std::string& adresse, auto antworten) {
      ++abrufe[adresse];
      antworten(Schemaantwort{std::string(SEITE), "text/html", {}});
    });
  }
  std::string tasten() { return skript("tab-1", "window.tasten.join(' ')"); }
  // The requests the scheme has answered, by address.
  std::map<std::string, int> abrufe;
};

// A picture of the whole screen, kept with the test's artefacts.
void bildschirm(const std::string& name) {
  GdkWindow* wurzel = gdk_get_default_root_window();
  GdkPixbuf* bild = gdk_pixbuf_get_from_window(wurzel, 0, 0, gdk_window_get_width(wurzel), gdk_window_get_height(wurzel));
  if (!bild) return;
  std::filesystem::create_directories(ARTEFAKTE);
  gdk_pixbuf_save(bild, (std::filesystem::path(ARTEFAKTE) / name).c_str(), "png", nullptr, nullptr);
  g_object_unref(bild);
}

std::vector<GtkWidget*> menues_offen() {
  std::vector<GtkWidget*> menues;
  GList* alle = gtk_window_list_toplevels();
  for (GList* e = alle; e; e = e->next) {
    GtkWidget* w = GTK_WIDGET(e->data);
    if (!gtk_widget_get_visible(w) || gtk_window_get_window_type(GTK_WINDOW(w)) != GTK_WINDOW_POPUP) continue;
    if (GtkWidget* kind = gtk_bin_get_child(GTK_BIN(w)); kind && GTK_IS_MENU(kind)) menues.push_back(kind);
  }
  g_list_free(alle);
  return menues;
}

std::vector<std::string> beschriftungen(GtkWidget* menue) {
  std::vector<std::string> aus;
  GList* kinder = gtk_container_get_children(GTK_CONTAINER(menue));
  for (GList* e = kinder; e; e = e->next) {
    if (GTK_IS_SEPARATOR_MENU_ITEM(e->data)) {
      aus.emplace_back("-");
    } else if (GTK_IS_MENU_ITEM(e->data)) {
      const char* l = gtk_menu_item_get_label(GTK_MENU_ITEM(e->data));
      aus.emplace_back(l ? l : "?");
    }
  }
  g_list_free(kinder);
  return aus;
}

// Proved here: a handler on the view's key-press-event runs before WebKit hands the key to the
// page, so a handled key never reaches it; the digit row is found by its place also under a
// layout that puts other characters there, AltGr comes as the third-level shift (Mod5), and a
// held key arrives as further presses without releases.
TEST_F(BedienungTest, TastenVorDerSeiteNachPlatzMitWiederholung) {
  std::vector<plattform::Tastendruck> drucke;
  p->tastenhandler_setzen([&](const plattform::Tastendruck& d) {
    drucke.push_back(d);
    return tasten::taste_erkennen(d).has_value();
  });
  fenster_mit_seite("main", "tab-1", "quorvatest://a/seite.html", {0, 0, 640, 480});
  p->tasten_abfangen("tab-1");
  probe::xdotool({{"mousemove", "300", "400"}, {"click", "1"}});
  const auto zaehlen = [&](char32_t zeichen, bool wiederholt) {
    return std::count_if(drucke.begin(), drucke.end(),
                         [&](const auto& d) { return d.zeichen == zeichen && d.wiederholt == wiederholt; });
  };
  probe::xdotool({{"key", "ctrl+1"}, {"key", "ctrl+9"}, {"key", "ctrl+Tab"}, {"key", "ctrl+shift+Tab"},
                  {"key", "ctrl+t"}, {"key", "ctrl+n"}, {"key", "ctrl+shift+1"}, {"key", "ctrl+alt+2"}, {"key", "x"}});
  ASSERT_TRUE(probe::warte_bis([&] { return tasten().find("x") != std::string::npos; })) << tasten();
  // Only the keys left to the page reach it.
  EXPECT_EQ(tasten(), R"("! 2 x")");
  const auto erster = std::find_if(drucke.begin(), drucke.end(), [](const auto& d) { return d.zeichen == U'1'; });
  ASSERT_NE(erster, drucke.end());
  EXPECT_EQ(erster->ziffer, 1);
  EXPECT_TRUE(erster->strg);
  EXPECT_EQ(erster->webview, "tab-1");
  const auto umschalt_tab = std::find_if(drucke.begin(), drucke.end(),
                                         [](const auto& d) { return d.zeichen == U'\t' && d.umschalt; });
  EXPECT_NE(umschalt_tab, drucke.end());

  // Held Ctrl+W: one press, then only repeats; a fresh press counts again. The X server repeats
  // it after 200 ms here.
  drucke.clear();
  const unsigned wiederholung = probe::tastenwiederholung_nach(200);
  probe::xdotool({{"keydown", "ctrl"}, {"keydown", "w"}, {"keydown", "w"}, {"keydown", "w"}, {"sleep", "1"},
                  {"keyup", "w"}, {"key", "w"}, {"keyup", "ctrl"}});
  probe::tastenwiederholung_nach(wiederholung);
  EXPECT_EQ(zaehlen(U'w', false), 2) << drucke.size();
  EXPECT_GE(zaehlen(U'w', true), 2);

  // The Czech layout puts "+" on the place of 1 and AltGr on the right Alt key.
  ASSERT_EQ(std::system("setxkbmap cz"), 0);
  drucke.clear();
  probe::xdotool({{"key", "ctrl+plus"}, {"keydown", "ctrl"}, {"keydown", "ISO_Level3_Shift"}, {"key", "plus"},
                  {"keyup", "ISO_Level3_Shift"}, {"keyup", "ctrl"}});
  EXPECT_EQ(std::system("setxkbmap us"), 0);
  // AltGr with Ctrl is no Ctrl+Alt: that key reaches the page.
  EXPECT_TRUE(probe::warte_bis([&] { return tasten() != R"("! 2 x")"; })) << tasten();
  std::vector<std::pair<int, bool>> gesehen;
  // A key that the page leaves alone comes back once more (WebKit hands it on for the window's
  // shortcuts); it is then a repeat, and nothing else.
  for (const auto& d : drucke)
    if (d.ziffer && !d.wiederholt) gesehen.emplace_back(d.ziffer, d.altgr);
  EXPECT_EQ(gesehen, (std::vector<std::pair<int, bool>>{{1, false}, {1, true}}));
}

// A key event as the X server delivers it to the view.
void taste_senden(GtkWidget* view, GdkEventType art, guint16 code, guint zeichen, guint32 zeit) {
  GdkEvent* e = gdk_event_new(art);
  e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
  e->key.time = zeit;
  e->key.hardware_keycode = code;
  e->key.keyval = zeichen;
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(view, e);
  gdk_event_free(e);
}

// A press that the page left alone comes back from WebKit with its own X time, late when the
// page's process is slow: after the key's release. It is a repeat, and the key stays released, so
// the next press of it is a new one.
TEST_F(BedienungTest, SpaetZurueckgegebenerDruckIstWiederholung) {
  std::vector<plattform::Tastendruck> drucke;
  p->tastenhandler_setzen([&](const plattform::Tastendruck& d) {
    drucke.push_back(d);
    return false;
  });
  fenster_mit_seite("main", "tab-1", "quorvatest://a/seite.html", {0, 0, 640, 480});
  p->tasten_abfangen("tab-1");
  GtkWidget* view = GTK_WIDGET(probe::webview_in(GTK_WIDGET(p->gtk_fenster("main"))));
  ASSERT_NE(view, nullptr);
  const auto ypsilon = [&](std::size_t ab) {
    std::vector<bool> w;
    for (std::size_t i = ab; i < drucke.size(); ++i)
      if (drucke[i].zeichen == U'y') w.push_back(drucke[i].wiederholt);
    return w;
  };
  constexpr guint16 Y = 29;  // the key of y on the US layout
  taste_senden(view, GDK_KEY_PRESS, Y, GDK_KEY_y, 1000);
  taste_senden(view, GDK_KEY_RELEASE, Y, GDK_KEY_y, 1010);
  taste_senden(view, GDK_KEY_PRESS, Y, GDK_KEY_y, 1000);  // handed back after the release
  probe::pumpen(1.0);
  const auto erste = ypsilon(0);
  ASSERT_FALSE(erste.empty());
  EXPECT_FALSE(erste.front());
  EXPECT_EQ(std::count(erste.begin(), erste.end(), false), 1) << "only the first press is new";
  const std::size_t ab = drucke.size();
  taste_senden(view, GDK_KEY_PRESS, Y, GDK_KEY_y, 1200);
  taste_senden(view, GDK_KEY_RELEASE, Y, GDK_KEY_y, 1210);
  probe::pumpen(1.0);
  const auto zweite = ypsilon(ab);
  ASSERT_FALSE(zweite.empty());
  EXPECT_FALSE(zweite.front()) << "the key was left released: its next press is new";
}

// The engine's own keys of a tab: reload, back and forward, zoom and the print dialog act on
// what the shell's handler left and the page did not take. Proved here: the press WebKit hands
// back after the page is the place for them; a page that cancels F5 in its keydown keeps its
// document, as in the browsers.
TEST_F(BedienungTest, EnginetastenNachShellUndSeite) {
  p->tastenhandler_setzen([](const plattform::Tastendruck& d) { return tasten::taste_erkennen(d).has_value(); });
  fenster_mit_seite("main", "tab-1", "quorvatest://a/seite.html", {0, 0, 640, 480});
  p->enginetasten_geben("tab-1");
  auto* view = probe::webview_in(GTK_WIDGET(p->gtk_fenster("main")));
  ASSERT_NE(view, nullptr);
  const std::string seite = "quorvatest://a/seite.html", ziel = "quorvatest://a/ziel.html";
  probe::xdotool({{"mousemove", "300", "400"}, {"click", "1"}});

  // The page that cancels F5 keeps its document; it saw the key.
  skript("tab-1", "addEventListener('keydown', e => { if (e.key === 'F5' && window.sperren) e.preventDefault(); }),"
                  "window.sperren = true, 0");
  const int abgelehnt = abrufe[seite];
  probe::xdotool({{"key", "F5"}, {"key", "x"}});
  ASSERT_TRUE(probe::warte_bis([&] { return tasten().find("x") != std::string::npos; })) << tasten();
  EXPECT_EQ(tasten(), R"("F5 x")");
  probe::pumpen(0.5);
  EXPECT_EQ(abrufe[seite], abgelehnt);
  skript("tab-1", "window.sperren = false, 0");
  // A page that leaves them: F5 and Ctrl+R load it again, a new request each; each new document
  // sees the keys again.
  for (const char* taste : {"F5", "ctrl+r", "F5", "F5"}) {
    const int vorher = abrufe[seite];
    skript("tab-1", "window.alt = 1, 0");
    probe::xdotool({{"key", taste}});
    EXPECT_TRUE(probe::warte_bis([&] { return abrufe[seite] == vorher + 1; }, 10)) << taste;
    EXPECT_TRUE(probe::warte_bis([&] { return skript("tab-1", "window.alt === undefined") == "true"; }, 10)) << taste;
    if (taste == std::string("ctrl+r")) {
      probe::xdotool({{"key", "y"}});
      EXPECT_TRUE(probe::warte_bis([&] { return tasten() == R"("y")"; }, 30)) << tasten();
    }
  }

  // Zoom in steps and back; Ctrl+Shift+minus is no step.
  const struct {
    const char* taste;
    double stufe;
  } zoom[] = {{"ctrl+plus", 1.1}, {"ctrl+equal", 1.25}, {"ctrl+KP_Add", 1.5}, {"ctrl+minus", 1.25},
              {"ctrl+shift+minus", 1.25}, {"ctrl+0", 1.0}, {"ctrl+KP_Subtract", 0.9}, {"ctrl+0", 1.0}};
  for (const auto& z : zoom) {
    probe::xdotool({{"key", z.taste}});
    EXPECT_TRUE(probe::warte_bis([&] { return std::abs(webkit_web_view_get_zoom_level(view) - z.stufe) < 1e-6; }, 30))
        << z.taste << ": " << webkit_web_view_get_zoom_level(view);
  }

  // Back and forward through the tab's history.
  probe::xdotool({{"mousemove", "60", "45"}, {"click", "1"}});
  ASSERT_TRUE(probe::warte_bis([&] { return p->webview_adresse("tab-1") == ziel && geladen("tab-1"); }, 10));
  probe::xdotool({{"mousemove", "300", "400"}, {"click", "1"}, {"key", "alt+Left"}});
  EXPECT_TRUE(probe::warte_bis([&] { return p->webview_adresse("tab-1") == seite; }, 10));
  probe::xdotool({{"key", "alt+Right"}});
  EXPECT_TRUE(probe::warte_bis([&] { return p->webview_adresse("tab-1") == ziel; }, 10));

  // Ctrl+P opens the engine's print dialog, which the test cancels from inside its loop.
  struct Dialog {
    int gesehen = 0;  // ticks with the dialog shown: the picture once it has painted
  } dialog;
  const guint wache = g_timeout_add(
      100,
      [](gpointer daten) -> gboolean {
        GList* alle = gtk_window_list_toplevels();
        for (GList* e = alle; e; e = e->next)
          if (std::string(G_OBJECT_TYPE_NAME(e->data)) == "GtkPrintUnixDialog" && gtk_widget_get_mapped(GTK_WIDGET(e->data))) {
            if (++static_cast<Dialog*>(daten)->gesehen < 5) continue;
            bildschirm("enginetasten-druckdialog.png");
            gtk_dialog_response(GTK_DIALOG(e->data), GTK_RESPONSE_CANCEL);
          }
        g_list_free(alle);
        return G_SOURCE_CONTINUE;
      },
      &dialog);
  probe::xdotool({{"key", "ctrl+p"}});
  EXPECT_TRUE(probe::warte_bis([&] { return dialog.gesehen >= 5; }, 20));
  g_source_remove(wache);
}

// The widgets of a kind inside a widget, in order.
std::vector<GtkWidget*> kinder_vom_typ(GtkWidget* w, GType typ) {
  std::vector<GtkWidget*> aus;
  if (G_TYPE_CHECK_INSTANCE_TYPE(w, typ)) aus.push_back(w);
  if (GTK_IS_CONTAINER(w)) {
    GList* kinder = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* k = kinder; k; k = k->next)
      for (GtkWidget* x : kinder_vom_typ(GTK_WIDGET(k->data), typ)) aus.push_back(x);
    g_list_free(kinder);
  }
  return aus;
}

// Ctrl+F opens the tab's find bar, on the press the page left (a page that cancels the key keeps
// it, as in the browsers). Typing finds the text with the engine's find controller, which counts
// the matches and selects the first; Enter and Shift+Enter go to the next and the previous,
// Escape closes the bar and gives the page the focus back. Proved here: the controller's
// counted-matches reports the matches of the whole page, and the match it goes to becomes the
// page's selection.
TEST_F(BedienungTest, SuchleisteFindetImTab) {
  p->tastenhandler_setzen([](const plattform::Tastendruck& d) { return tasten::taste_erkennen(d).has_value(); });
  fenster_mit_seite("main", "tab-1", "quorvatest://a/seite.html", {0, 0, 800, 600});
  p->enginetasten_geben("tab-1");
  plattform::Suchtexte texte;
  texte.feld = "In Seite suchen";
  texte.voriger = "Vorheriger";
  texte.naechster = "Nächster";
  texte.schliessen = "Schließen";
  texte.keine_treffer = "Keine Treffer";
  texte.treffer = [](unsigned n) { return "Treffer: " + std::to_string(n); };
  p->suchtexte_setzen(texte);
  auto* view = probe::webview_in(GTK_WIDGET(p->gtk_fenster("main")));
  ASSERT_NE(view, nullptr);
  skript("tab-1", "document.body.insertAdjacentHTML('beforeend', '<p style=\"font:24px sans-serif\">"
                  "<span id=\"a\">Rechnung</span> 4711 und <span id=\"b\">Rechnung</span> 4712</p>'), 0");
  probe::xdotool({{"mousemove", "300", "500"}, {"click", "1"}});

  // The page that cancels Ctrl+F keeps it.
  skript("tab-1", "addEventListener('keydown', e => { if (e.key === 'f' && e.ctrlKey && window.sperren) "
                  "e.preventDefault(); }), window.sperren = true, 0");
  probe::xdotool({{"key", "ctrl+f"}, {"key", "x"}});
  ASSERT_TRUE(probe::warte_bis([&] { return tasten().find("x") != std::string::npos; })) << tasten();
  EXPECT_EQ(plattform::suchleiste_von(view), nullptr);
  skript("tab-1", "window.sperren = false, window.tasten = [], 0");

  probe::xdotool({{"key", "ctrl+f"}});
  ASSERT_TRUE(probe::warte_bis([&] {
    GtkWidget* l = plattform::suchleiste_von(view);
    return l && gtk_widget_get_mapped(l);
  }, 10));
  GtkWidget* leiste = plattform::suchleiste_von(view);
  const auto felder = kinder_vom_typ(leiste, GTK_TYPE_ENTRY);
  const auto anzeigen = kinder_vom_typ(leiste, GTK_TYPE_LABEL);
  ASSERT_EQ(felder.size(), 1u);
  ASSERT_FALSE(anzeigen.empty());
  EXPECT_EQ(gtk_window_get_focus(p->gtk_fenster("main")), felder[0]);
  EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(felder[0])), "In Seite suchen");
  // At the view's top right, below the frame's button strip.
  GtkAllocation platz;
  gtk_widget_get_allocation(leiste, &platz);
  gint lx = 0, ly = 0;
  gdk_window_get_origin(gtk_widget_get_window(leiste), &lx, &ly);
  EXPECT_GT(lx, 400);
  EXPECT_GE(ly, 60);

  const auto anzeige = [&] { return std::string(gtk_label_get_text(GTK_LABEL(anzeigen[0]))); };
  const std::string auswahl = "(function(){const s=getSelection();return s.rangeCount?"
                              "s.getRangeAt(0).startContainer.parentNode.id+':'+s.toString():''})()";
  probe::xdotool({{"type", "rechnung"}});
  EXPECT_TRUE(probe::warte_bis([&] { return anzeige() == "Treffer: 2"; }, 10)) << anzeige();
  EXPECT_TRUE(probe::warte_bis([&] { return skript("tab-1", auswahl) == R"("a:Rechnung")"; }, 10))
      << skript("tab-1", auswahl);
  probe::bildschirm("suchleiste-treffer.png");
  probe::xdotool({{"key", "Return"}});
  EXPECT_TRUE(probe::warte_bis([&] { return skript("tab-1", auswahl) == R"("b:Rechnung")"; }, 10))
      << skript("tab-1", auswahl);
  probe::xdotool({{"key", "shift+Return"}});
  EXPECT_TRUE(probe::warte_bis([&] { return skript("tab-1", auswahl) == R"("a:Rechnung")"; }, 10))
      << skript("tab-1", auswahl);
  // What the page does not hold.
  probe::xdotool({{"type", "xyz"}});
  EXPECT_TRUE(probe::warte_bis([&] { return anzeige() == "Keine Treffer"; }, 10)) << anzeige();
  // The typing went to the bar, never to the page (which saw the Ctrl+F that opened it).
  EXPECT_EQ(tasten(), R"("f")");

  // Hidden with its tab, back with it.
  p->webview_sichtbar("tab-1", false);
  EXPECT_TRUE(probe::warte_bis([&] { return !gtk_widget_get_visible(leiste); }, 5));
  p->webview_sichtbar("tab-1", true);
  EXPECT_TRUE(probe::warte_bis([&] { return gtk_widget_get_mapped(leiste); }, 5));

  // Escape closes it; the page has the focus and the keys again.
  gtk_widget_grab_focus(felder[0]);
  probe::xdotool({{"key", "Escape"}});
  EXPECT_TRUE(probe::warte_bis([&] { return plattform::suchleiste_von(view) == nullptr; }, 5));
  EXPECT_FALSE(gtk_widget_get_visible(leiste));
  EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(view)));
  probe::xdotool({{"key", "y"}});
  EXPECT_TRUE(probe::warte_bis([&] { return tasten() == R"("f y")"; }, 5)) << tasten();
}

// Escape that a page leaves comes back through the key handler as a second press (the mark the
// settings window closes on); Escape the page cancels does not. Proved on the engine here.
TEST_F(BedienungTest, EscapeKommtZurueckWennDieSeiteEsLaesst) {
  std::vector<bool> escapes;
  p->tastenhandler_setzen([&](const plattform::Tastendruck& d) {
    if (d.zeichen == U'\x1b') escapes.push_back(d.zurueck);
    return false;
  });
  fenster_mit_seite("main", "tab-1", "quorvatest://a/seite.html", {0, 0, 640, 480});
  p->tasten_abfangen("tab-1");
  probe::xdotool({{"mousemove", "300", "400"}, {"click", "1"}, {"key", "Escape"}});
  EXPECT_TRUE(probe::warte_bis([&] { return escapes == std::vector<bool>{false, true}; }, 5)) << escapes.size();
  skript("tab-1", "addEventListener('keydown', e => { if (e.key === 'Escape') e.preventDefault(); }), 0");
  escapes.clear();
  probe::xdotool({{"key", "Escape"}, {"key", "x"}});
  ASSERT_TRUE(probe::warte_bis([&] { return tasten().find("x") != std::string::npos; })) << tasten();
  probe::pumpen(0.3);
  EXPECT_EQ(escapes, std::vector<bool>{false});
}

// Proved here: WebKit's context-menu signal gives the menu before it is shown, with the hit
// test's link; entries removed and own GAction entries inserted there are what the user sees,
// and choosing an own entry activates its action.
TEST_F(BedienungTest, KontextmenueEigeneEintraegeZuerst) {
  std::vector<plattform::Kontextmenue> gefragt;
  int gewaehlt = 0;
  p->kontextmenue_setzen([&](const plattform::Kontextmenue& m) {
    gefragt.push_back(m);
    plattform::Menueaenderung a;
    if (!m.link) return a;
    a.entfernen = {"openLinkInNewWindow"};
    a.vorne = {{"Eigen A", [&] { ++gewaehlt; }}, {"Eigen B", {}}, {}};
    return a;
  });
  fenster_mit_seite("main", "tab-1", "quorvatest://a/seite.html", {0, 0, 640, 480});
  p->kontextmenue_abfangen("tab-1");
  probe::xdotool({{"mousemove", "60", "45"}, {"click", "3"}});
  ASSERT_TRUE(probe::warte_bis([&] { return !menues_offen().empty(); }));
  ASSERT_EQ(gefragt.size(), 1u);
  EXPECT_EQ(gefragt[0].link, "quorvatest://a/ziel.html");
  EXPECT_EQ(gefragt[0].webview, "tab-1");
  const auto& vorher = gefragt[0].eintraege;
  EXPECT_NE(std::find(vorher.begin(), vorher.end(), "openLinkInNewWindow"), vorher.end());
  EXPECT_NE(std::find(vorher.begin(), vorher.end(), "copyLinkLocation"), vorher.end());
  GtkWidget* menue = menues_offen().front();
  const auto texte = beschriftungen(menue);
  ASSERT_EQ(texte.size(), vorher.size() + 2) << texte.size();
  EXPECT_EQ(std::vector<std::string>(texte.begin(), texte.begin() + 3), (std::vector<std::string>{"Eigen A", "Eigen B", "-"}));
  bildschirm("kontextmenue.png");
  GList* kinder = gtk_container_get_children(GTK_CONTAINER(menue));
  gtk_menu_shell_activate_item(GTK_MENU_SHELL(menue), GTK_WIDGET(kinder->data), TRUE);
  g_list_free(kinder);
  EXPECT_TRUE(probe::warte_bis([&] { return gewaehlt == 1; }));
  // Plain text: no link.
  probe::xdotool({{"mousemove", "300", "130"}, {"click", "3"}});
  ASSERT_TRUE(probe::warte_bis([&] { return gefragt.size() == 2; }));
  EXPECT_FALSE(gefragt[1].link);
  probe::xdotool({{"key", "Escape"}});
}

// The box is not modal and runs no loop of its own: posted work goes on while it is open, and
// its callback comes once it is closed.
TEST_F(BedienungTest, HinweisOhneEigeneSchleife) {
  fenster_mit_seite("main", "tab-1", "about:blank");
  bool geschlossen = false;
  p->hinweis_zeigen(std::string("main"), "Probe Hinweis", "Zeile 1\nZeile 2", [&] { geschlossen = true; });
  GtkWindow* box = nullptr;
  ASSERT_TRUE(probe::warte_bis([&] {
    GList* alle = gtk_window_list_toplevels();
    for (GList* e = alle; e; e = e->next)
      if (const char* t = gtk_window_get_title(GTK_WINDOW(e->data)); t && std::string(t) == "Probe Hinweis")
        box = GTK_WINDOW(e->data);
    g_list_free(alle);
    return box && gtk_widget_get_mapped(GTK_WIDGET(box));
  }));
  EXPECT_FALSE(gtk_window_get_modal(box));
  EXPECT_EQ(gtk_window_get_transient_for(box), p->gtk_fenster("main"));

  // Its text is selected with the mouse and copied with Ctrl+C, as support copies the
  // installation id; it opens unselected, the OK button holding the focus.
  GtkWidget* text = nullptr;
  GList* kinder = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))));
  for (GList* k = kinder; k; k = k->next)
    if (GTK_IS_LABEL(k->data) && std::string(gtk_label_get_text(GTK_LABEL(k->data))) == "Zeile 1\nZeile 2")
      text = GTK_WIDGET(k->data);
  g_list_free(kinder);
  ASSERT_NE(text, nullptr);
  probe::pumpen(0.3);
  int anfang = -1, ende = -1;
  EXPECT_FALSE(gtk_label_get_selection_bounds(GTK_LABEL(text), &anfang, &ende));
  EXPECT_TRUE(GTK_IS_BUTTON(gtk_window_get_focus(box)));
  probe::bildschirm("hinweis-offen.png");
  gint ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(text), &ox, &oy);
  GtkAllocation platz;
  gtk_widget_get_allocation(text, &platz);
  const int zeile2 = oy + platz.y + platz.height * 3 / 4;
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "leer", -1);
  probe::xdotool({{"mousemove", std::to_string(ox + platz.x + 1), std::to_string(zeile2)},
                  {"mousedown", "1"},
                  {"mousemove", std::to_string(ox + platz.x + platz.width / 2), std::to_string(zeile2)},
                  {"mousemove", std::to_string(ox + platz.x + platz.width - 1), std::to_string(zeile2)},
                  {"mouseup", "1"},
                  {"key", "ctrl+c"}});
  EXPECT_TRUE(probe::warte_bis([&] {
    gchar* kopie = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    const std::string k = kopie ? kopie : "";
    g_free(kopie);
    return k == "Zeile 2";
  }, 10));
  probe::bildschirm("hinweis-gewaehlt.png");
  bool gelaufen = false;
  p->posten([&] { gelaufen = true; });
  EXPECT_TRUE(probe::warte_bis([&] { return gelaufen; }));
  EXPECT_FALSE(geschlossen);
  gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  EXPECT_TRUE(probe::warte_bis([&] { return geschlossen; }));
}

// libayatana-appindicator registers with the watcher; its title, picture folder and menu are read
// over D-Bus as a panel reads them, and a clicked entry and the middle click reach the shell.
TEST_F(BedienungTest, TraysymbolUeberDenWaechter) {
  plattform::Trayoptionen o;
  o.id = "quorva-probe";
  o.titel = "Quorva Probe";
  o.bild = "\x89PNG\r\n\x1a\n-nur-zum-ablegen";
  o.menue = {{"a", "Erster"}, {"b", "Zweiter"}, {}, {"c", "Letzter"}};
  o.mittelklick = "a";
  // No watcher on the bus yet (the panel starts after the shell): the item waits for one.
  std::vector<std::string> gewaehlt;
  ASSERT_TRUE(p->tray_erstellen(o, [&](const std::string& id) { gewaehlt.push_back(id); }));
  probe::pumpen(1.5);
  auto waechter_ptr = std::make_unique<probe::SniWaechter>();
  auto& waechter = *waechter_ptr;
  ASSERT_TRUE(waechter.bereit());
  ASSERT_TRUE(probe::warte_bis([&] { return !waechter.eintraege().empty(); }));
  EXPECT_EQ(waechter.eigenschaft("Title"), "Quorva Probe");
  EXPECT_EQ(waechter.eigenschaft("Status"), "Active");
  const auto ordner = waechter.eigenschaft("IconThemePath");
  ASSERT_TRUE(ordner);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(*ordner) / (waechter.eigenschaft("IconName").value_or("") + ".png")));
  EXPECT_EQ(std::filesystem::status(*ordner).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  const auto menue = waechter.menue();
  std::vector<std::string> texte;
  for (const auto& [id, text] : menue) texte.push_back(text);
  EXPECT_EQ(texte, (std::vector<std::string>{"Erster", "Zweiter", "", "Letzter"}));
  ASSERT_TRUE(waechter.klicken("Letzter"));
  ASSERT_TRUE(probe::warte_bis([&] { return gewaehlt.size() == 1; }));
  ASSERT_TRUE(waechter.mittelklick());
  ASSERT_TRUE(probe::warte_bis([&] { return gewaehlt.size() == 2; }));
  EXPECT_EQ(gewaehlt, (std::vector<std::string>{"c", "a"}));

  // Made anew (as the watch does with an item that never reached the watcher): it registers
  // again at the same path, with the same title, picture, menu and middle click.
  ASSERT_TRUE(p->tray_erneuern());
  ASSERT_TRUE(probe::warte_bis([&] { return waechter.eintraege().size() == 2; }));
  EXPECT_EQ(waechter.eintraege()[1], waechter.eintraege()[0]);
  EXPECT_EQ(waechter.eigenschaft("Title"), "Quorva Probe");
  EXPECT_EQ(waechter.eigenschaft("Status"), "Active");
  EXPECT_EQ(waechter.eigenschaft("IconThemePath"), ordner);
  texte.clear();
  for (const auto& [id, text] : waechter.menue()) texte.push_back(text);
  EXPECT_EQ(texte, (std::vector<std::string>{"Erster", "Zweiter", "", "Letzter"}));
  ASSERT_TRUE(waechter.klicken("Zweiter"));
  ASSERT_TRUE(probe::warte_bis([&] { return gewaehlt.size() == 3; }));
  ASSERT_TRUE(waechter.mittelklick());
  ASSERT_TRUE(probe::warte_bis([&] { return gewaehlt.size() == 4; }));
  EXPECT_EQ(gewaehlt, (std::vector<std::string>{"c", "a", "b", "a"}));

  // The panel restarts: its watcher leaves the bus, and the new one gets the item with its menu.
  waechter_ptr.reset();
  probe::pumpen(0.5);
  probe::SniWaechter neuer;
  ASSERT_TRUE(neuer.bereit());
  ASSERT_TRUE(probe::warte_bis([&] { return !neuer.eintraege().empty(); }));
  EXPECT_EQ(neuer.eigenschaft("Title"), "Quorva Probe");
  texte.clear();
  for (const auto& [id, text] : neuer.menue()) texte.push_back(text);
  EXPECT_EQ(texte, (std::vector<std::string>{"Erster", "Zweiter", "", "Letzter"}));
  ASSERT_TRUE(neuer.klicken("Erster"));
  ASSERT_TRUE(probe::warte_bis([&] { return gewaehlt.size() == 5; }));
  EXPECT_EQ(gewaehlt.back(), "a");
  // The picture's folder goes with the platform.
  p.reset();
  EXPECT_FALSE(std::filesystem::exists(*ordner));
}

}  // namespace
