// The window whose page asks (a leave prompt, an alert) in front of the shell's other windows
// while it asks, and those windows back where they stood once every prompt is answered.
//
// WebKitGTK draws a page's dialog inside its view (a child widget of the view, there from the
// script-dialog signal until it is answered, then taken out with the view's "remove"), so any
// window above the view's window hides it. Checked under openbox (GUI test
// app_abfrage_wm_gui_test, StapelFakten):
//  - a window transient for another stays above it also when the other is presented; without
//    the link it goes below the presented window;
//  - a dialog (the information box, the save dialog: any type but "normal") without its link is
//    transient for its whole window group, so it stays above every window of the program; only
//    in a group of its own does it go below the presented window;
//  - given its link (and group) back, a window is not restacked: it stays below its owner until
//    it is raised itself (gdk_window_raise, which leaves the focus where it is).
#include <algorithm>
#include <memory>
#include <vector>

#include "plattform/linux/intern.hpp"

// After the shell's own headers: Xlib's macros (None, Bool, ...) reach no other code.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace quorva::plattform {

namespace {

// A GObject held without a reference: empty once it is gone. Stays where it was made (a GWeakRef
// cannot move).
class Schwach {
 public:
  explicit Schwach(gpointer objekt = nullptr) { g_weak_ref_init(&ref_, objekt); }
  ~Schwach() { g_weak_ref_clear(&ref_); }
  Schwach(const Schwach&) = delete;
  Schwach& operator=(const Schwach&) = delete;
  void setzen(gpointer objekt) { g_weak_ref_set(&ref_, objekt); }
  // The object while something else holds it (main thread only: nothing lets go of it meanwhile).
  gpointer lebend() {
    gpointer objekt = g_weak_ref_get(&ref_);
    if (objekt) g_object_unref(objekt);
    return objekt;
  }

 private:
  GWeakRef ref_;
};

// One of the shell's windows as it stood when the first prompt opened, and what was taken from it
// while a prompt is in front.
struct Stand {
  Schwach fenster;
  bool im_stapel = true;  // false: it came up later and had no place then
  bool geloest = false;
  bool hatte_besitzer = false;
  Schwach besitzer;  // the window it was transient for
  Schwach gruppe;    // its window group's leader, when it was given a group of its own
};

// The keyboard focus to the window, without raising it.
void fokus_setzen(GtkWindow* f) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(f));
  if (!GDK_IS_X11_WINDOW(gdk)) {
    gtk_window_present(f);
    return;
  }
  XSetInputFocus(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk), RevertToParent, CurrentTime);
}

int kinderzahl(GtkWidget* view) {
  int n = 0;
  gtk_container_forall(GTK_CONTAINER(view), [](GtkWidget*, gpointer d) { ++*static_cast<int*>(d); }, &n);
  return n;
}

// A toplevel the window manager places (no menu, no tooltip) and that is shown.
bool verwaltet(GtkWindow* f) {
  return gtk_window_get_window_type(f) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_visible(GTK_WIDGET(f)) &&
         gtk_widget_get_window(GTK_WIDGET(f));
}

}  // namespace

struct LinuxPlattform::Abfragen {
  // A view whose dialog is open: the number of its children before the engine added the dialog,
  // and its handlers that see the dialog or the view go. A view always emits "destroy" before
  // it is freed, and the record leaves in that handler at the latest, so its view is alive.
  struct Frage {
    Abfragen* abfragen;
    GtkWidget* view;
    int kinder;
    gulong entfernt = 0, zerstoert = 0;
    Frage(Abfragen* a, GtkWidget* v, int k) : abfragen(a), view(v), kinder(k) {}
    Frage(const Frage&) = delete;
    Frage& operator=(const Frage&) = delete;
    ~Frage() {
      g_signal_handler_disconnect(view, entfernt);
      g_signal_handler_disconnect(view, zerstoert);
    }
  };

  std::vector<std::unique_ptr<Frage>> offen;  // in the order they asked
  std::vector<std::unique_ptr<Stand>> staende;  // bottom first
  Schwach aktiv;  // the window that had the focus

  Stand& stand(GtkWindow* f) {
    for (auto& s : staende)
      if (s->fenster.lebend() == f) return *s;
    auto& neu = staende.emplace_back(std::make_unique<Stand>());
    neu->fenster.setzen(f);
    neu->im_stapel = false;
    return *neu;
  }

  // The windows in the window manager's stacking order and the one with the focus.
  void merken() {
    staende.clear();
    aktiv.setzen(nullptr);
    GList* alle = gtk_window_list_toplevels();
    GList* liste = gdk_screen_get_window_stack(gdk_screen_get_default());
    for (GList* e = liste; e; e = e->next) {
      for (GList* t = alle; t; t = t->next) {
        GtkWindow* f = GTK_WINDOW(t->data);
        if (!verwaltet(f) || gtk_widget_get_window(GTK_WIDGET(f)) != e->data) continue;
        staende.emplace_back(std::make_unique<Stand>())->fenster.setzen(f);
      }
      g_object_unref(e->data);
    }
    g_list_free(liste);
    for (GList* t = alle; t; t = t->next)
      if (gtk_window_is_active(GTK_WINDOW(t->data))) aktiv.setzen(t->data);
    g_list_free(alle);
  }

  // The asking window comes in front: every other window lets go of its owner and its group,
  // so that none is kept above it.
  void vorziehen(GtkWindow* fragendes) {
    GList* alle = gtk_window_list_toplevels();
    for (GList* t = alle; t; t = t->next) {
      GtkWindow* f = GTK_WINDOW(t->data);
      if (f == fragendes || !verwaltet(f)) continue;
      Stand& s = stand(f);
      if (s.geloest) continue;
      s.geloest = true;
      if (GtkWindow* besitzer = gtk_window_get_transient_for(f)) {
        s.hatte_besitzer = true;
        s.besitzer.setzen(besitzer);
        gtk_window_set_transient_for(f, nullptr);
      }
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(f));
      if (gtk_window_get_type_hint(f) != GDK_WINDOW_TYPE_HINT_NORMAL) {
        s.gruppe.setzen(gdk_window_get_group(gdk));
        gdk_window_set_group(gdk, gdk);
      }
    }
    g_list_free(alle);
    gtk_window_present(fragendes);
  }

  // Every prompt is answered: the windows stand in their order again, the window that had the
  // focus gets it back, and they get their owners and groups back. Raised while still loosened,
  // each goes exactly where it is raised (a window kept above another would be lifted with it);
  // the links given back afterwards do not restack them. The focus is set on the window itself:
  // presenting it would raise it above the windows that stood over it.
  void zurueckstellen() {
    for (auto& s : staende) {
      auto* f = static_cast<GtkWindow*>(s->fenster.lebend());
      if (f && s->im_stapel && verwaltet(f)) gdk_window_raise(gtk_widget_get_window(GTK_WIDGET(f)));
    }
    if (auto* f = static_cast<GtkWindow*>(aktiv.lebend()); f && verwaltet(f)) fokus_setzen(f);
    for (auto& s : staende) {
      auto* f = static_cast<GtkWindow*>(s->fenster.lebend());
      if (!f || !s->geloest) continue;
      if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(f)); gdk && gtk_window_get_type_hint(f) != GDK_WINDOW_TYPE_HINT_NORMAL)
        gdk_window_set_group(gdk, static_cast<GdkWindow*>(s->gruppe.lebend()));
      if (auto* besitzer = static_cast<GtkWindow*>(s->besitzer.lebend())) {
        gtk_window_set_transient_for(f, besitzer);
      } else if (s->hatte_besitzer && gtk_window_get_destroy_with_parent(f)) {
        // Its owner went while it was loosened: it goes now, as it would have gone with it.
        gtk_widget_destroy(GTK_WIDGET(f));
      }
    }
    staende.clear();
    aktiv.setzen(nullptr);
  }

  void fragt(GtkWidget* view, int kinder) {
    std::erase_if(offen, [&](const auto& q) { return q->view == view; });
    if (offen.empty()) merken();
    auto& neu = offen.emplace_back(std::make_unique<Frage>(this, view, kinder));
    neu->entfernt = g_signal_connect(view, "remove", G_CALLBACK(+[](GtkWidget* v, GtkWidget*, gpointer daten) {
                                     auto* q = static_cast<Frage*>(daten);
                                     if (kinderzahl(v) <= q->kinder) q->abfragen->beantwortet(q);
                                   }),
                                   neu.get());
    neu->zerstoert = g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer daten) {
                                      auto* q = static_cast<Frage*>(daten);
                                      q->abfragen->beantwortet(q);
                                    }),
                                    neu.get());
    if (GtkWidget* fenster = gtk_widget_get_toplevel(view); GTK_IS_WINDOW(fenster)) vorziehen(GTK_WINDOW(fenster));
  }

  // The prompt is answered (or its view is gone): the latest prompt still open comes in front,
  // and once none is, the windows stand as before.
  void beantwortet(Frage* q) {
    std::erase_if(offen, [&](const auto& e) { return e.get() == q; });
    if (offen.empty()) {
      zurueckstellen();
      return;
    }
    if (GtkWidget* fenster = gtk_widget_get_toplevel(offen.back()->view); GTK_IS_WINDOW(fenster))
      vorziehen(GTK_WINDOW(fenster));
  }
};

void Rueckrufe::abfrage_zeigen(LinuxPlattform::Webview* w, int kinder) {
  auto& p = *w->plattform;
  if (!p.abfragen_) p.abfragen_ = std::make_shared<LinuxPlattform::Abfragen>();
  p.abfragen_->fragt(GTK_WIDGET(w->view), kinder);
}

}  // namespace quorva::plattform

