// The windows of the Linux backend: GtkWindows holding a GtkOverlay that stacks the webviews.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gemeinsam/zahltext.hpp"
#include "plattform/linux/intern.hpp"
#include "plattform/rahmen.hpp"

namespace quorva::plattform {

namespace {

GdkWindowEdge gdk_kante(Kante k) {
  switch (k) {
    case Kante::oben: return GDK_WINDOW_EDGE_NORTH;
    case Kante::unten: return GDK_WINDOW_EDGE_SOUTH;
    case Kante::links: return GDK_WINDOW_EDGE_WEST;
    case Kante::rechts: return GDK_WINDOW_EDGE_EAST;
    case Kante::oben_links: return GDK_WINDOW_EDGE_NORTH_WEST;
    case Kante::oben_rechts: return GDK_WINDOW_EDGE_NORTH_EAST;
    case Kante::unten_links: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case Kante::unten_rechts: return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

const char* zeigername(Kante k) {
  switch (k) {
    case Kante::oben: return "n-resize";
    case Kante::unten: return "s-resize";
    case Kante::links: return "w-resize";
    case Kante::rechts: return "e-resize";
    case Kante::oben_links: return "nw-resize";
    case Kante::oben_rechts: return "ne-resize";
    case Kante::unten_links: return "sw-resize";
    case Kante::unten_rechts: return "se-resize";
  }
  return "default";
}

constexpr int NICHT_NORMAL = GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                             GDK_WINDOW_STATE_TILED;

Monitor monitor_von(GdkMonitor* m) {
  GdkRectangle flaeche, arbeit;
  gdk_monitor_get_geometry(m, &flaeche);
  gdk_monitor_get_workarea(m, &arbeit);
  // Logical pixels with the scale reported as 1: GTK scales below this layer.
  return {{flaeche.x, flaeche.y, flaeche.width, flaeche.height},
          {arbeit.x, arbeit.y, arbeit.width, arbeit.height},
          1,
          gdk_monitor_is_primary(m) != FALSE};
}

// The alpha is written with a full stop whatever the locale: gtk_init has set the user's, and
// under a decimal comma GTK refuses "rgba(20,24,31,1,0000)" with a "Theme parsing error" and the
// window keeps the theme's colour (checked in the GUI test of the window colours).
void hintergrund_setzen(GtkWidget* widget, const Farbe& farbe) {
  const std::string css = "* { background-color: rgba(" + std::to_string(farbe.rot) + "," +
                          std::to_string(farbe.gruen) + "," + std::to_string(farbe.blau) + "," +
                          zahltext::fest(farbe.alpha / 255.0, 4) + "); }";
  GtkCssProvider* anbieter = gtk_css_provider_new();
  if (gtk_css_provider_load_from_data(anbieter, css.c_str(), -1, nullptr))
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(anbieter),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(anbieter);
}

}  // namespace

// --- Signal handlers ----------------------------------------------------------------------

gboolean Rueckrufe::fenster_loeschen(GtkWidget*, GdkEvent*, gpointer daten) {
  auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
  if (f->tot) return FALSE;
  const bool abfangen = f->abfangen;
  // The handler may destroy the window; the decision was taken before.
  f->plattform->fensterereignis_melden(f->label, Fensterereignisart::schliessen_angefragt);
  return abfangen ? TRUE : FALSE;
}

// The window manager's functions are hints on the GdkWindow, which exists only from the
// realise on.
void Rueckrufe::fenster_realisiert(GtkWidget* widget, gpointer daten) {
  auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
  if (f->tot || !f->nur_schliessen) return;
  if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
    gdk_window_set_functions(gdk, GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_RESIZE | GDK_FUNC_CLOSE));
    gdk_window_set_decorations(gdk, GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_RESIZEH | GDK_DECOR_TITLE |
                                                    GDK_DECOR_MENU));
  }
}

void Rueckrufe::fenster_zerstoert(GtkWidget*, gpointer daten) {
  auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
  if (f->tot) return;
  f->plattform->fenster_entfernen(f);
}

// The window is disposed: nothing refers to its record any more.
void Rueckrufe::fenster_freigeben(gpointer daten, GObject*) { delete static_cast<LinuxPlattform::Fenster*>(daten); }

gboolean Rueckrufe::fenster_fokus(GtkWidget*, GdkEventFocus* e, gpointer daten) {
  auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
  if (f->tot) return FALSE;
  f->plattform->fensterereignis_melden(f->label, e->in ? Fensterereignisart::fokus : Fensterereignisart::fokus_verloren);
  return FALSE;
}

gboolean Rueckrufe::fenster_konfiguriert(GtkWidget* widget, GdkEventConfigure* e, gpointer daten) {
  auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
  if (f->tot) return FALSE;
  // The frame position as gtk_window_get_position gives it (the event holds the client
  // area's), the size of the client area. Asked before the position: until the manager shows
  // the window, the position is not yet the one it gives it.
  const bool gezeigt = vom_server_gezeigt(widget);
  Rechteck jetzt{0, 0, e->width, e->height};
  gtk_window_get_position(GTK_WINDOW(widget), &jetzt.x, &jetzt.y);
  const Rechteck vorher = f->zuletzt;
  f->zuletzt = jetzt;
  const Rechteck normal = gezeigt ? jetzt : Rechteck{f->normal.x, f->normal.y, jetzt.breite, jetzt.hoehe};
  if ((f->zustand & NICHT_NORMAL) == 0 && !(f->normal == normal)) {
    f->normal_davor = f->normal;
    f->normal = normal;
    f->normal_seit_zustand = true;
  }
  const std::string label = f->label;
  LinuxPlattform* p = f->plattform;
  if (jetzt.x != vorher.x || jetzt.y != vorher.y) p->fensterereignis_melden(label, Fensterereignisart::verschoben);
  if (jetzt.breite != vorher.breite || jetzt.hoehe != vorher.hoehe)
    p->fensterereignis_melden(label, Fensterereignisart::groesse);
  return FALSE;
}

gboolean Rueckrufe::fenster_zustand(GtkWidget*, GdkEventWindowState* e, gpointer daten) {
  auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
  if (f->tot) return FALSE;
  const auto neu = e->new_window_state;
  const bool war_normal = (f->zustand & NICHT_NORMAL) == 0;
  // A configure that already carried the maximised size (X11 does not order the two) must not
  // count as the normal rectangle; after a request of ours its rectangle holds.
  if (war_normal && (neu & NICHT_NORMAL) != 0) {
    if (f->normal_bei_anfrage)
      f->normal = *f->normal_bei_anfrage;
    else if (f->normal_seit_zustand)
      f->normal = f->normal_davor;
  }
  // Focus changes alone come as state events too: they leave both.
  if (!war_normal || (neu & NICHT_NORMAL) != 0) {
    f->normal_seit_zustand = false;
    f->normal_bei_anfrage.reset();
  }
  const auto wichtig = GdkWindowState(GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED);
  const bool geaendert = (f->zustand & wichtig) != (neu & wichtig);
  f->zustand = neu;
  if (geaendert) f->plattform->fensterereignis_melden(f->label, Fensterereignisart::zustand);
  return FALSE;
}

void Rueckrufe::fenster_skalierung(GObject*, GParamSpec*, gpointer daten) {
  auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
  if (!f->tot) f->plattform->fensterereignis_melden(f->label, Fensterereignisart::skalierung);
}

gboolean Rueckrufe::kind_platz(GtkOverlay* ebene, GtkWidget* kind, GdkRectangle* platz, gpointer daten) {
  auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
  if (f->tot) return FALSE;
  for (const auto& [label, w] : f->plattform->webviews_) {
    if (GTK_WIDGET(w->view) != kind) continue;
    if (w->platz) {
      *platz = {w->platz->x, w->platz->y, w->platz->breite, w->platz->hoehe};
    } else {
      *platz = {0, 0, gtk_widget_get_allocated_width(GTK_WIDGET(ebene)),
                gtk_widget_get_allocated_height(GTK_WIDGET(ebene))};
    }
    return TRUE;
  }
  return FALSE;
}

// The layout reads the window's inner size from the overlay's allocation, which GTK changes only
// after the configure event of a new size, in the frame that follows. Seen under openbox: a
// layout run for the configure of a maximise still read the old size and the webviews kept it
// until something else laid the window out again. So a change of the allocation is reported as
// a size change of its own, from an idle callback: the layout it starts may place webviews,
// which is not done during an allocation.
void Rueckrufe::ebene_zugeteilt(GtkWidget*, GdkRectangle* zuteilung, gpointer daten) {
  auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
  const Groesse neu{zuteilung->width, zuteilung->height};
  if (f->tot || neu == f->zugeteilt) return;
  f->zugeteilt = neu;
  if (f->zuteilung_melden) return;
  f->zuteilung_melden = g_idle_add(
      [](gpointer d) -> gboolean {
        auto* fenster = static_cast<LinuxPlattform::Fenster*>(d);
        fenster->zuteilung_melden = 0;
        if (!fenster->tot) fenster->plattform->fensterereignis_melden(fenster->label, Fensterereignisart::groesse);
        return G_SOURCE_REMOVE;
      },
      f);
}

namespace {

// The edge under a pointer position when the window can be resized from there.
std::optional<Kante> kante_unter(LinuxPlattform::Fenster* f, double x_root, double y_root) {
  GtkWindow* fenster = GTK_WINDOW(f->fenster);
  if (f->dekoriert || gtk_window_is_maximized(fenster) || !gtk_window_get_resizable(fenster)) return std::nullopt;
  GdkWindow* gdk = gtk_widget_get_window(f->fenster);
  if (!gdk) return std::nullopt;
  int ox = 0, oy = 0;
  gdk_window_get_origin(gdk, &ox, &oy);
  const Punkt p{static_cast<int>(x_root) - ox, static_cast<int>(y_root) - oy};
  return kante_an(p, gtk_widget_get_allocated_width(f->fenster), gtk_widget_get_allocated_height(f->fenster));
}

}  // namespace

gboolean Rueckrufe::webview_druck(GtkWidget*, GdkEventButton* e, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (w->tot) return FALSE;
  auto* f = w->plattform->fenster_suchen(w->fenster);
  if (!f || e->type != GDK_BUTTON_PRESS) return FALSE;
  f->taste = e->button;
  f->x_root = static_cast<int>(e->x_root);
  f->y_root = static_cast<int>(e->y_root);
  f->zeit = e->time;
  if (e->button != GDK_BUTTON_PRIMARY) return FALSE;
  if (auto kante = kante_unter(f, e->x_root, e->y_root)) {
    gtk_window_begin_resize_drag(GTK_WINDOW(f->fenster), gdk_kante(*kante), static_cast<gint>(e->button), f->x_root,
                                 f->y_root, e->time);
    return TRUE;  // the page does not see a press on the border
  }
  f->gedrueckt = w->label;
  return FALSE;
}

gboolean Rueckrufe::webview_los(GtkWidget*, GdkEventButton* e, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (w->tot || e->button != GDK_BUTTON_PRIMARY) return FALSE;
  auto* f = w->plattform->fenster_suchen(w->fenster);
  if (!f || f->gedrueckt != w->label) return FALSE;
  f->gedrueckt.clear();
  std::string ziel = std::exchange(f->fokus_danach, {});
  if (ziel.empty()) return FALSE;
  // Checked in a GUI test: the focus given here, before the engine has handled the release,
  // was back in the pressed view a moment later; given once the release is handled, it stays.
  struct Nachher {
    LinuxPlattform* plattform;
    std::string ziel, fenster;
  };
  g_idle_add(
      [](gpointer roh) -> gboolean {
        std::unique_ptr<Nachher> n(static_cast<Nachher*>(roh));
        auto* v = n->plattform->webview_suchen(n->ziel);
        auto* fenster = n->plattform->fenster_suchen(n->fenster);
        // Not when a new press holds a focus request meanwhile, or the view has moved away.
        if (v && fenster && v->fenster == n->fenster && fenster->gedrueckt.empty() && fenster->fokus_danach.empty())
          gtk_widget_grab_focus(GTK_WIDGET(v->view));
        return G_SOURCE_REMOVE;
      },
      new Nachher{w->plattform, std::move(ziel), f->label});
  return FALSE;
}

// A page that reacts to a press in its view by moving the focus into another view (the tab bar
// activates the pressed tab) would take the keys from the view that still holds the press: GTK
// goes on sending the pointer to the pressed view until the release, but the keys to the
// focused one, so a drag in the bar could not be called off with Escape. The focus moves when
// the press ends. The button's state is read from the pointer as well, for a press whose
// release went elsewhere (a move handed to the window manager).
bool Rueckrufe::fokus_aufschieben(LinuxPlattform::Webview* w) {
  auto* f = w->plattform->fenster_suchen(w->fenster);
  if (!f) return false;
  f->fokus_danach.clear();
  if (f->gedrueckt.empty() || f->gedrueckt == w->label) return false;
  GdkWindow* gdk = gtk_widget_get_window(f->fenster);
  GdkSeat* sitz = gdk ? gdk_display_get_default_seat(gdk_window_get_display(gdk)) : nullptr;
  GdkDevice* zeiger = sitz ? gdk_seat_get_pointer(sitz) : nullptr;
  GdkModifierType maske = GdkModifierType(0);
  if (zeiger) gdk_window_get_device_position(gdk, zeiger, nullptr, nullptr, &maske);
  if ((maske & GDK_BUTTON1_MASK) == 0) {
    f->gedrueckt.clear();
    return false;
  }
  f->fokus_danach = w->label;
  return true;
}

namespace {

constexpr const char* KURZINFO_BEOBACHTET = "quorva-kurzinfo";

// A tooltip that goes leaves its place unpainted: seen in a GUI test, a tab bar tooltip that
// went when the pointer moved into the page below left an empty white box over the page, as the
// page's view does not draw that area again by itself. So when a tooltip window of the program
// is unmapped, the windows of the platform are drawn again.
void kurzinfos_beobachten(LinuxPlattform* plattform) {
  GList* alle = gtk_window_list_toplevels();
  for (GList* l = alle; l; l = l->next) {
    GObject* fenster = G_OBJECT(l->data);
    if (gtk_window_get_type_hint(GTK_WINDOW(fenster)) != GDK_WINDOW_TYPE_HINT_TOOLTIP ||
        g_object_get_data(fenster, KURZINFO_BEOBACHTET))
      continue;
    g_object_set_data(fenster, KURZINFO_BEOBACHTET, plattform);
    g_signal_connect(fenster, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer) {
                       GList* fenster_alle = gtk_window_list_toplevels();
                       for (GList* f = fenster_alle; f; f = f->next)
                         if (gtk_window_get_type_hint(GTK_WINDOW(f->data)) != GDK_WINDOW_TYPE_HINT_TOOLTIP)
                           gtk_widget_queue_draw(GTK_WIDGET(f->data));
                       g_list_free(fenster_alle);
                     }),
                     nullptr);
  }
  g_list_free(alle);
}

}  // namespace

gboolean Rueckrufe::webview_bewegung(GtkWidget* widget, GdkEventMotion* e, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (w->tot) return FALSE;
  kurzinfos_beobachten(w->plattform);
  auto* f = w->plattform->fenster_suchen(w->fenster);
  if (!f) return FALSE;
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (auto kante = kante_unter(f, e->x_root, e->y_root)) {
    GdkCursor* zeiger = gdk_cursor_new_from_name(gtk_widget_get_display(widget), zeigername(*kante));
    gdk_window_set_cursor(gdk, zeiger);
    if (zeiger) g_object_unref(zeiger);
    f->zeiger_gesetzt = true;
    return TRUE;
  }
  if (f->zeiger_gesetzt) {
    gdk_window_set_cursor(gdk, nullptr);
    f->zeiger_gesetzt = false;
  }
  return FALSE;
}

// --- Records ------------------------------------------------------------------------------

LinuxPlattform::Fenster* LinuxPlattform::fenster_suchen(const std::string& label) const {
  auto it = fenster_.find(label);
  return it == fenster_.end() ? nullptr : it->second;
}

void LinuxPlattform::fensterereignis_melden(const std::string& label, Fensterereignisart art) {
  if (fensterhandler_) fensterhandler_({label, art});
}

void LinuxPlattform::fenster_entfernen(Fenster* f) {
  // From the window's destroy on, its label and its webviews' labels are free; their records
  // stay, marked dead, until the widgets are disposed.
  f->tot = true;
  fenster_.erase(f->label);
  std::vector<Webview*> kinder;
  for (const auto& [label, w] : webviews_)
    if (w->fenster == f->label) kinder.push_back(w);
  for (auto* w : kinder) webview_entfernen(w);
  if (f->zuteilung_melden) g_source_remove(f->zuteilung_melden);
  f->zuteilung_melden = 0;
  // Closed views kept in sight go with the window.
  for (GtkWidget* widget : std::exchange(f->spaeter_schliessen, {})) g_object_unref(widget);
  fensterereignis_melden(f->label, Fensterereignisart::zerstoert);
}

// --- Windows ------------------------------------------------------------------------------

PErgebnis<void> LinuxPlattform::fenster_erstellen(const Fensteroptionen& o) {
  if (fenster_.contains(o.label)) return fehlschlag(Fehler{"gtk_window_new: Fenster " + o.label + " existiert"});
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!widget) return fehlschlag(Fehler{"gtk_window_new fehlgeschlagen"});
  auto* f = new Fenster();
  f->plattform = this;
  f->label = o.label;
  f->fenster = widget;
  f->abfangen = o.schliessen_abfangen;
  f->dekoriert = o.dekoriert;
  f->nur_schliessen = o.nur_schliessen;
  GtkWindow* fenster = GTK_WINDOW(widget);
  gtk_window_set_decorated(fenster, o.dekoriert ? TRUE : FALSE);
  gtk_window_set_title(fenster, o.titel.c_str());
  if (o.besitzer) {
    if (auto* besitzer = fenster_suchen(*o.besitzer)) {
      gtk_window_set_transient_for(fenster, GTK_WINDOW(besitzer->fenster));
      gtk_window_set_destroy_with_parent(fenster, TRUE);
    }
  }
  if (o.platz) {
    gtk_window_set_default_size(fenster, o.platz->breite, o.platz->hoehe);
    gtk_window_move(fenster, o.platz->x, o.platz->y);
    f->normal = *o.platz;
  } else if (o.groesse) {
    gtk_window_set_default_size(fenster, o.groesse->breite, o.groesse->hoehe);
    f->normal = {0, 0, o.groesse->breite, o.groesse->hoehe};
  } else {
    gtk_window_set_default_size(fenster, 1200, 800);
    f->normal = {0, 0, 1200, 800};
  }
  f->normal_davor = f->normal;
  if (o.min_breite > 0 || o.min_hoehe > 0) {
    GdkGeometry geometrie{};
    geometrie.min_width = o.min_breite;
    geometrie.min_height = o.min_hoehe;
    gtk_window_set_geometry_hints(fenster, nullptr, &geometrie, GDK_HINT_MIN_SIZE);
  }
  if (o.hintergrund) hintergrund_setzen(widget, *o.hintergrund);
  f->ebene = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(f->ebene), gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_container_add(GTK_CONTAINER(widget), f->ebene);
  g_signal_connect(f->ebene, "get-child-position", G_CALLBACK(Rueckrufe::kind_platz), f);
  g_signal_connect(f->ebene, "size-allocate", G_CALLBACK(Rueckrufe::ebene_zugeteilt), f);
  g_signal_connect(widget, "delete-event", G_CALLBACK(Rueckrufe::fenster_loeschen), f);
  g_signal_connect(widget, "realize", G_CALLBACK(Rueckrufe::fenster_realisiert), f);
  g_signal_connect(widget, "destroy", G_CALLBACK(Rueckrufe::fenster_zerstoert), f);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(Rueckrufe::fenster_fokus), f);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(Rueckrufe::fenster_fokus), f);
  g_signal_connect(widget, "configure-event", G_CALLBACK(Rueckrufe::fenster_konfiguriert), f);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(Rueckrufe::fenster_zustand), f);
  g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(Rueckrufe::fenster_skalierung), f);
  g_object_weak_ref(G_OBJECT(widget), Rueckrufe::fenster_freigeben, f);
  gtk_widget_show_all(f->ebene);
  fenster_[o.label] = f;
  return {};
}

PErgebnis<void> LinuxPlattform::fenster_zeigen(const std::string& label) {
  auto* f = fenster_suchen(label);
  if (!f) return fehlschlag(Fehler{"gtk_widget_show: kein Fenster " + label});
  gtk_widget_show(f->fenster);
  return {};
}

void LinuxPlattform::fenster_verbergen(const std::string& label) {
  if (auto* f = fenster_suchen(label)) gtk_widget_hide(f->fenster);
}

void LinuxPlattform::fenster_schliessen(const std::string& label) {
  // The destroy handler takes the records of the window and its webviews out of the maps.
  if (auto* f = fenster_suchen(label)) gtk_widget_destroy(f->fenster);
}

void LinuxPlattform::fenster_schliessen_anfragen(const std::string& label) {
  // As the window manager's close button: a delete event, from the main loop.
  if (auto* f = fenster_suchen(label)) gtk_window_close(GTK_WINDOW(f->fenster));
}

namespace {

// While the window is in its normal state and shown its live place is the normal rectangle.
// Checked under openbox on a loaded machine (tests held openbox up with SIGSTOP, and logged
// 80 first maps): until the X server shows the window (its frame mapped too),
// gtk_window_get_position, in the configure events of the first map and after them, reads
// (0, 0) about as often as the place asked for, and no later configure corrects it while the
// window sits where it was asked to; once the server shows it, every read was right.
void normal_auffrischen(LinuxPlattform::Fenster* f) {
  if ((f->zustand & NICHT_NORMAL) != 0 || !gtk_widget_get_mapped(f->fenster) || !vom_server_gezeigt(f->fenster))
    return;
  Rechteck r;
  gtk_window_get_position(GTK_WINDOW(f->fenster), &r.x, &r.y);
  gtk_window_get_size(GTK_WINDOW(f->fenster), &r.breite, &r.hoehe);
  f->normal = r;
  f->normal_davor = r;
  f->normal_seit_zustand = false;
}

// Before asking the manager to leave the normal state: that state, once reported, keeps the
// rectangle the window has now. Kept until then (a manager that refuses leaves it to the next
// request or placement).
void anfrage_merken(LinuxPlattform::Fenster* f) {
  if ((f->zustand & NICHT_NORMAL) == 0 && gtk_widget_get_mapped(f->fenster))
    f->normal_bei_anfrage = f->normal;
  else
    f->normal_bei_anfrage.reset();
}

}  // namespace

PErgebnis<void> LinuxPlattform::fenster_maximieren(const std::string& label, bool maximiert) {
  auto* f = fenster_suchen(label);
  if (!f) return fehlschlag(Fehler{"gtk_window_maximize: kein Fenster " + label});
  normal_auffrischen(f);
  if (maximiert) {
    anfrage_merken(f);
    gtk_window_maximize(GTK_WINDOW(f->fenster));
  } else {
    f->normal_bei_anfrage.reset();
    gtk_window_unmaximize(GTK_WINDOW(f->fenster));
  }
  return {};
}

void LinuxPlattform::fenster_minimieren(const std::string& label) {
  auto* f = fenster_suchen(label);
  if (!f) return;
  normal_auffrischen(f);
  anfrage_merken(f);
  gtk_window_iconify(GTK_WINDOW(f->fenster));
}

void LinuxPlattform::fenster_entminimieren(const std::string& label) {
  if (auto* f = fenster_suchen(label)) gtk_window_deiconify(GTK_WINDOW(f->fenster));
}

bool LinuxPlattform::fenster_maximiert(const std::string& label) const {
  auto* f = fenster_suchen(label);
  return f && gtk_window_is_maximized(GTK_WINDOW(f->fenster));
}

bool LinuxPlattform::fenster_minimiert(const std::string& label) const {
  auto* f = fenster_suchen(label);
  return f && (f->zustand & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool LinuxPlattform::fenster_sichtbar(const std::string& label) const {
  auto* f = fenster_suchen(label);
  return f && gtk_widget_get_visible(f->fenster);
}

void LinuxPlattform::fenster_nach_vorn(const std::string& label, const std::string& token) {
  auto* f = fenster_suchen(label);
  if (!f) return;
  GtkWindow* fenster = GTK_WINDOW(f->fenster);
  gtk_window_deiconify(fenster);
  if (!token.empty()) gtk_window_set_startup_id(fenster, token.c_str());
  gtk_window_present_with_time(fenster, GDK_CURRENT_TIME);
  if (GdkWindow* gdk = gtk_widget_get_window(f->fenster)) {
    gdk_window_raise(gdk);
    gdk_window_focus(gdk, GDK_CURRENT_TIME);
  }
}

void LinuxPlattform::fenster_fokussieren(const std::string& label) {
  if (auto* f = fenster_suchen(label)) gtk_window_present(GTK_WINDOW(f->fenster));
}

std::optional<Rechteck> LinuxPlattform::fenster_platz(const std::string& label) const {
  auto* f = fenster_suchen(label);
  if (!f) return std::nullopt;
  Rechteck r;
  gtk_window_get_position(GTK_WINDOW(f->fenster), &r.x, &r.y);
  gtk_window_get_size(GTK_WINDOW(f->fenster), &r.breite, &r.hoehe);
  return r;
}

void LinuxPlattform::fenster_platz_setzen(const std::string& label, const Rechteck& platz) {
  auto* f = fenster_suchen(label);
  if (!f) return;
  f->normal = platz;
  f->normal_davor = platz;
  f->normal_seit_zustand = false;
  f->normal_bei_anfrage.reset();
  gtk_window_move(GTK_WINDOW(f->fenster), platz.x, platz.y);
  gtk_window_resize(GTK_WINDOW(f->fenster), platz.breite, platz.hoehe);
}

std::optional<Platzierung> LinuxPlattform::fenster_platzierung(const std::string& label) const {
  auto* f = fenster_suchen(label);
  if (!f) return std::nullopt;
  normal_auffrischen(f);
  // X11 keeps the maximised flag while the window is minimised.
  return Platzierung{f->normal, (f->zustand & GDK_WINDOW_STATE_MAXIMIZED) != 0};
}

std::optional<Rechteck> LinuxPlattform::fenster_innen(const std::string& label) const {
  auto* f = fenster_suchen(label);
  if (!f) return std::nullopt;
  GdkWindow* gdk = gtk_widget_get_window(f->fenster);
  if (!gdk || !gtk_widget_get_realized(f->fenster)) return fenster_platz(label);
  Rechteck r;
  gdk_window_get_origin(gdk, &r.x, &r.y);
  r.breite = gtk_widget_get_allocated_width(f->ebene);
  r.hoehe = gtk_widget_get_allocated_height(f->ebene);
  return r;
}

std::optional<Monitor> LinuxPlattform::fenster_monitor(const std::string& label) const {
  auto* f = fenster_suchen(label);
  if (!f) return std::nullopt;
  GdkDisplay* anzeige = gtk_widget_get_display(f->fenster);
  GdkMonitor* m = nullptr;
  if (GdkWindow* gdk = gtk_widget_get_window(f->fenster); gdk && gtk_widget_get_mapped(f->fenster))
    m = gdk_display_get_monitor_at_window(anzeige, gdk);
  if (!m) m = gdk_display_get_monitor_at_point(anzeige, f->normal.x + f->normal.breite / 2, f->normal.y + f->normal.hoehe / 2);
  if (!m) return std::nullopt;
  return monitor_von(m);
}

std::optional<int> LinuxPlattform::fenster_skalierung(const std::string& label) const {
  if (!fenster_suchen(label)) return std::nullopt;
  return 1;
}

std::optional<bool> LinuxPlattform::fenster_dunkel(const std::string& label) const {
  auto* f = fenster_suchen(label);
  if (!f) return std::nullopt;
  // The desktop's colour scheme where it prefers one (the toolkit's prefer-dark setting follows
  // it, but a theme without a dark variant keeps its light colours).
  if (farbwahl_ && farbwahl_->dunkel) return *farbwahl_->dunkel;
  // Else the theme's text colour: light text means a dark theme, whichever way the theme got
  // dark (a dark theme name or gtk-application-prefer-dark-theme).
  GdkRGBA farbe{};
  GtkStyleContext* stil = gtk_widget_get_style_context(f->fenster);
  gtk_style_context_get_color(stil, gtk_style_context_get_state(stil), &farbe);
  return 0.2126 * farbe.red + 0.7152 * farbe.green + 0.0722 * farbe.blue > 0.5;
}

void LinuxPlattform::fenster_titel_setzen(const std::string& label, const std::string& titel) {
  if (auto* f = fenster_suchen(label)) gtk_window_set_title(GTK_WINDOW(f->fenster), titel.c_str());
}

bool LinuxPlattform::fenster_existiert(const std::string& label) const { return fenster_suchen(label) != nullptr; }

std::vector<std::string> LinuxPlattform::alle_fenster() const {
  std::vector<std::string> labels;
  for (const auto& [label, f] : fenster_) labels.push_back(label);
  return labels;
}

void LinuxPlattform::fenster_ziehen_beginnen(const std::string& label) {
  auto* f = fenster_suchen(label);
  if (!f) return;
  if (f->taste == 0) {
    auto z = zeiger();
    if (!z) return;
    gtk_window_begin_move_drag(GTK_WINDOW(f->fenster), GDK_BUTTON_PRIMARY, z->x, z->y, GDK_CURRENT_TIME);
    return;
  }
  gtk_window_begin_move_drag(GTK_WINDOW(f->fenster), static_cast<gint>(f->taste), f->x_root, f->y_root, f->zeit);
}

void LinuxPlattform::fenster_groesse_beginnen(const std::string& label, Kante kante) {
  auto* f = fenster_suchen(label);
  if (!f) return;
  auto z = zeiger();
  if (!z) return;
  gtk_window_begin_resize_drag(GTK_WINDOW(f->fenster), gdk_kante(kante),
                               f->taste ? static_cast<gint>(f->taste) : GDK_BUTTON_PRIMARY, z->x, z->y,
                               f->taste ? f->zeit : GDK_CURRENT_TIME);
}

std::vector<Monitor> LinuxPlattform::monitore() const {
  std::vector<Monitor> liste;
  GdkDisplay* anzeige = gdk_display_get_default();
  if (!anzeige) return liste;
  for (int i = 0, n = gdk_display_get_n_monitors(anzeige); i < n; ++i)
    liste.push_back(monitor_von(gdk_display_get_monitor(anzeige, i)));
  return liste;
}

std::optional<Punkt> LinuxPlattform::zeiger() const {
  GdkDisplay* anzeige = gdk_display_get_default();
  if (!anzeige) return std::nullopt;
  GdkDevice* geraet = gdk_seat_get_pointer(gdk_display_get_default_seat(anzeige));
  if (!geraet) return std::nullopt;
  Punkt p;
  gdk_device_get_position(geraet, nullptr, &p.x, &p.y);
  return p;
}

std::optional<std::string> LinuxPlattform::fenster_unter_zeiger() const {
  GdkDisplay* anzeige = gdk_display_get_default();
  if (!anzeige) return std::nullopt;
  GdkDevice* geraet = gdk_seat_get_pointer(gdk_display_get_default_seat(anzeige));
  GdkWindow* unter = geraet ? gdk_device_get_window_at_position(geraet, nullptr, nullptr) : nullptr;
  if (!unter) return std::nullopt;
  GdkWindow* oben = gdk_window_get_toplevel(unter);
  for (const auto& [label, f] : fenster_)
    if (gtk_widget_get_window(f->fenster) == oben) return label;
  return std::nullopt;
}

void LinuxPlattform::fensterereignisse_setzen(std::function<void(const Fensterereignis&)> handler) {
  fensterhandler_ = std::move(handler);
}

GtkWindow* LinuxPlattform::gtk_fenster(const std::string& label) const {
  auto* f = fenster_suchen(label);
  return f ? GTK_WINDOW(f->fenster) : nullptr;
}

}  // namespace quorva::plattform
