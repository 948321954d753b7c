// Under a window manager (openbox): how it stacks a window whose owner comes forward (the facts
// the backend's handling of a page's prompt rests on), and that the window whose page asks is in
// front of every other window of the shell while it asks, and those are back where they stood
// once it is answered.

#include <algorithm>

#include "hilfen.hpp"

using namespace quorva;
using namespace quorva::plattform;
using probe::warte_bis;

namespace {

// The toplevels of this process in the window manager's stacking order, bottom first.
std::vector<GtkWindow*> stapel() {
  std::vector<GtkWindow*> eigene;
  GList* alle = gtk_window_list_toplevels();
  GList* liste = gdk_screen_get_window_stack(gdk_screen_get_default());
  for (GList* e = liste; e; e = e->next) {
    for (GList* t = alle; t; t = t->next)
      if (gtk_widget_get_window(GTK_WIDGET(t->data)) == e->data) eigene.push_back(GTK_WINDOW(t->data));
    g_object_unref(e->data);
  }
  g_list_free(liste);
  g_list_free(alle);
  return eigene;
}

// The windows' places in the stack, bottom first (-1: not in it); for messages.
std::string plaetze(std::initializer_list<GtkWindow*> fenster) {
  const auto s = stapel();
  std::string aus;
  for (GtkWindow* f : fenster) {
    const auto it = std::find(s.begin(), s.end(), f);
    aus += (aus.empty() ? "" : " ") + std::to_string(it == s.end() ? -1 : it - s.begin());
  }
  return aus;
}

bool oben(GtkWindow* f) {
  const auto s = stapel();
  return !s.empty() && s.back() == f;
}
bool ueber(GtkWindow* a, GtkWindow* b) {
  const auto s = stapel();
  const auto ia = std::find(s.begin(), s.end(), a), ib = std::find(s.begin(), s.end(), b);
  return ia != s.end() && ib != s.end() && ia > ib;
}

// A bare toplevel of its own.
GtkWindow* bloss(const char* titel, int x) {
  auto* f = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(f, titel);
  gtk_window_set_default_size(f, 640, 480);
  gtk_window_move(f, x, 100);
  gtk_widget_show_all(GTK_WIDGET(f));
  return f;
}

bool gezeigt(GtkWindow* f) {
  const auto s = stapel();
  return std::find(s.begin(), s.end(), f) != s.end();
}

class StapelFakten : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!probe::fenstermanager_laeuft()) GTEST_SKIP() << "needs a window manager on the display";
    gdk_set_allowed_backends("x11");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    besitzer = bloss("Besitzer", 100);
    anderes = bloss("Anderes", 300);
    ASSERT_TRUE(warte_bis([&] { return gezeigt(besitzer) && gezeigt(anderes); }, 10));
  }
  void TearDown() override {
    for (GtkWindow* f : {kind, anderes, besitzer})
      if (f) gtk_widget_destroy(GTK_WIDGET(f));
    probe::pumpen(0.3);
  }
  // Presents the window and waits until it is on top.
  void vorn(GtkWindow* f) {
    gtk_window_present(f);
    ASSERT_TRUE(warte_bis([&] { return oben(f); }, 5)) << plaetze({besitzer, anderes, kind});
  }
  GtkWindow* besitzer = nullptr;
  GtkWindow* anderes = nullptr;
  GtkWindow* kind = nullptr;
};

// A normal window transient for its owner stays above it when the owner is presented; without
// the link it goes below; given the link back, openbox does not restack it, it stays below until
// it is raised itself (gdk_window_raise, which leaves the focus where it is).
TEST_F(StapelFakten, EinGeloestesFensterBleibtUnterSeinemBesitzerBisEsGehobenWird) {
  kind = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(kind, 560, 400);
  gtk_window_set_transient_for(kind, besitzer);
  gtk_window_present(kind);
  ASSERT_TRUE(warte_bis([&] { return oben(kind); }, 10));
  vorn(anderes);
  gtk_window_present(besitzer);
  ASSERT_TRUE(warte_bis([&] { return ueber(besitzer, anderes); }, 5)) << plaetze({besitzer, anderes, kind});
  probe::pumpen(0.5);
  EXPECT_TRUE(oben(kind)) << plaetze({besitzer, anderes, kind});

  gtk_window_set_transient_for(kind, nullptr);
  vorn(besitzer);
  gtk_window_set_transient_for(kind, besitzer);
  probe::pumpen(1);
  EXPECT_TRUE(ueber(besitzer, kind)) << plaetze({besitzer, anderes, kind});
  gdk_window_raise(gtk_widget_get_window(GTK_WIDGET(kind)));
  EXPECT_TRUE(warte_bis([&] { return oben(kind); }, 5)) << plaetze({besitzer, anderes, kind});
  EXPECT_TRUE(gtk_window_is_active(besitzer));
}

// A dialog (the information box's kind) without its link stays above every window of the
// program: openbox makes a dialog without an owner transient for its whole window group. Only
// in a group of its own does it go below the window that is presented; given its group and its
// link back, it too stays below until it is raised.
TEST_F(StapelFakten, EinDialogOhneBesitzerBleibtUeberSeinerGruppe) {
  kind = GTK_WINDOW(gtk_message_dialog_new(besitzer, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                           GTK_BUTTONS_OK, "Info"));
  gtk_window_set_modal(kind, FALSE);
  gtk_window_present(kind);
  ASSERT_TRUE(warte_bis([&] { return oben(kind); }, 10));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(kind));
  GdkWindow* gruppe = gdk_window_get_group(gdk);

  gtk_window_set_transient_for(kind, nullptr);
  probe::pumpen(0.3);
  for (GtkWindow* f : {besitzer, anderes}) {
    gtk_window_present(f);
    probe::pumpen(1);
    EXPECT_TRUE(oben(kind)) << plaetze({besitzer, anderes, kind});
  }

  gdk_window_set_group(gdk, gdk);
  probe::pumpen(0.3);
  vorn(besitzer);
  gdk_window_set_group(gdk, gruppe);
  gtk_window_set_transient_for(kind, besitzer);
  probe::pumpen(1);
  EXPECT_TRUE(ueber(besitzer, kind)) << plaetze({besitzer, anderes, kind});
  gdk_window_raise(gdk);
  EXPECT_TRUE(warte_bis([&] { return oben(kind); }, 5)) << plaetze({besitzer, anderes, kind});
}


class AbfrageVorn : public probe::Plattformtest {
 protected:
  void SetUp() override {
    if (!probe::fenstermanager_laeuft()) GTEST_SKIP() << "needs a window manager on the display";
    Plattformtest::SetUp();
    p->schema_registrieren("quorvatest", [](const std::string&, auto antworten) {
      antworten(Schemaantwort{std::string(probe::FRAGENDE_SEITE), "text/html", {}});
    });
  }
  // A window with the asking page, clicked near its top left corner, where nothing else lies.
  GtkWindow* fragendes_fenster(const std::string& label, const Rechteck& platz) {
    fenster_mit_seite(label, label + "-w", "quorvatest://seite/" + label + ".html", platz);
    probe::xdotool({{"mousemove", std::to_string(platz.x + 30), std::to_string(platz.y + 30)}, {"click", "1"}});
    EXPECT_TRUE(warte_bis([&] { return skript(label + "-w", "window.geklickt === true") == "true"; }, 20)) << label;
    // The first view, asking nothing yet, tells how many widgets every view holds.
    if (!grundkinder) grundkinder = kinder(label);
    return p->gtk_fenster(label);
  }
  // The page is asked: its prompt opens in the view.
  void fragen(const std::string& label) {
    p->webview_laden(label + "-w", "about:blank");
    ASSERT_TRUE(warte_bis([&] { return kinder(label) > 0; }, 10)) << label;
  }
  // The widgets in the window's view beyond those every view holds: the prompt while it is open.
  int kinder(const std::string& label) {
    WebKitWebView* view = probe::webview_in(GTK_WIDGET(p->gtk_fenster(label)));
    int n = 0;
    gtk_container_forall(GTK_CONTAINER(view), [](GtkWidget*, gpointer d) { ++*static_cast<int*>(d); }, &n);
    return n - grundkinder;
  }
  // The prompt in front answered by a key: Escape stays, Return leaves.
  void antworten(const std::string& label, const char* taste) {
    const int vorher = kinder(label);
    probe::xdotool({{"key", taste}});
    ASSERT_TRUE(warte_bis([&] { return kinder(label) < vorher; }, 10)) << label << " " << taste;
  }
  GtkWindow* hinweisbox() {
    GtkWindow* box = nullptr;
    GList* alle = gtk_window_list_toplevels();
    for (GList* e = alle; e; e = e->next)
      if (GTK_IS_MESSAGE_DIALOG(e->data)) box = GTK_WINDOW(e->data);
    g_list_free(alle);
    return box;
  }
  int grundkinder = 0;
};

// The prompt comes in front of the information box and of a window kept above its window; once
// it is answered, both are above that window again, linked to it as before, and the window that
// had the focus has it again.
TEST_F(AbfrageVorn, VorHinweisboxUndEigenemFensterUndDanachZurueck) {
  GtkWindow* erp = fragendes_fenster("erp", {100, 100, 900, 700});
  Fensteroptionen fo;
  fo.label = "einstellungen";
  fo.titel = "Einstellungen";
  fo.groesse = Groesse{560, 500};
  fo.dekoriert = true;
  fo.besitzer = "erp";
  ASSERT_TRUE(p->fenster_erstellen(fo).ok());
  ASSERT_TRUE(p->fenster_zeigen("einstellungen").ok());
  GtkWindow* einstellungen = p->gtk_fenster("einstellungen");
  ASSERT_TRUE(warte_bis([&] { return oben(einstellungen); }, 10));
  p->hinweis_zeigen("erp", "Über", "Quorva Buero", nullptr);
  GtkWindow* box = nullptr;
  ASSERT_TRUE(warte_bis([&] { return (box = hinweisbox()) && oben(box); }, 10));
  gtk_window_present(einstellungen);
  ASSERT_TRUE(warte_bis([&] { return gtk_window_is_active(einstellungen) && oben(einstellungen); }, 10));
  const auto vorher = stapel();
  const std::string vorher_plaetze = plaetze({erp, einstellungen, box});

  fragen("erp");
  EXPECT_TRUE(warte_bis([&] { return oben(erp); }, 10)) << plaetze({erp, einstellungen, box});
  probe::pumpen(0.5);
  EXPECT_TRUE(oben(erp)) << plaetze({erp, einstellungen, box});
  probe::bildschirm("abfrage-vor-hinweis.png");

  antworten("erp", "Escape");
  EXPECT_TRUE(warte_bis([&] { return stapel() == vorher; }, 10))
      << plaetze({erp, einstellungen, box}) << " / " << vorher_plaetze;
  EXPECT_EQ(gtk_window_get_transient_for(einstellungen), erp);
  EXPECT_EQ(gtk_window_get_transient_for(box), erp);
  EXPECT_TRUE(warte_bis([&] { return gtk_window_is_active(einstellungen); }, 10));
  probe::bildschirm("abfrage-vor-hinweis-danach.png");
}

// Two windows whose pages ask: the later one is in front; once its prompt is answered the other's
// window comes in front with its prompt; once that too is answered, the windows stand as before.
TEST_F(AbfrageVorn, ZweiFragendeFensterNacheinanderVorn) {
  GtkWindow* a = fragendes_fenster("a", {100, 100, 800, 600});
  GtkWindow* b = fragendes_fenster("b", {400, 250, 800, 600});
  gtk_window_present(a);
  ASSERT_TRUE(warte_bis([&] { return oben(a); }, 10));
  const auto vorher = stapel();

  fragen("b");
  fragen("a");
  EXPECT_TRUE(warte_bis([&] { return oben(a); }, 10)) << plaetze({a, b});
  antworten("a", "Return");
  EXPECT_TRUE(warte_bis([&] { return oben(b); }, 10)) << plaetze({a, b});
  probe::pumpen(0.5);
  EXPECT_TRUE(oben(b)) << plaetze({a, b});
  EXPECT_TRUE(warte_bis([&] { return gtk_window_is_active(b); }, 10));
  probe::bildschirm("abfrage-zweites-fenster.png");
  antworten("b", "Escape");
  EXPECT_TRUE(warte_bis([&] { return stapel() == vorher; }, 10)) << plaetze({a, b});
}

}  // namespace
