// The find bar of a tab's view: GTK widgets in the view's overlay, over the view's top right
// corner, driving the view's WebKitFindController (WebKitGTK brings the controller but no bar).
#include "plattform/linux/suchleiste.hpp"

#include <algorithm>
#include <memory>

namespace quorva::plattform {

namespace {

constexpr const char* LEISTE = "quorva-suchleiste";
// The bar's place in the view: this far from its right edge, and below the strip of window
// buttons (60 px high) that the frame script puts at the top of ERP pages.
constexpr int RAND = 12;
constexpr int OBEN = 64;
constexpr guint32 OPTIONEN = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

constexpr const char* STIL =
    ".quorva-suchleiste{background-color:@theme_base_color;border:1px solid @borders;border-radius:6px;"
    "padding:4px 4px 4px 6px;box-shadow:0 2px 6px alpha(black,0.25);}"
    ".quorva-suchleiste label{margin:0 6px;}";

// Held by the view and by the bar (the data of each), so that the handlers of either find it
// whichever of them goes first (the overlay destroys its children in any order); `view` is none
// once the view is finalised, `leiste` once the bar is destroyed.
struct Suchleiste {
  WebKitWebView* view = nullptr;
  GtkWidget* leiste = nullptr;
  GtkWidget* feld = nullptr;
  GtkWidget* anzeige = nullptr;
  bool offen = false;
  Suchtexte texte;
  ~Suchleiste() {
    if (view) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
  }
};

void halten(GObject* objekt, const std::shared_ptr<Suchleiste>& s) {
  g_object_set_data_full(objekt, LEISTE, new std::shared_ptr<Suchleiste>(s),
                         [](gpointer d) { delete static_cast<std::shared_ptr<Suchleiste>*>(d); });
}

Suchleiste* leiste_von(GObject* objekt) {
  const auto* s = static_cast<std::shared_ptr<Suchleiste>*>(g_object_get_data(objekt, LEISTE));
  return s ? s->get() : nullptr;
}

Suchleiste* leiste_von(WebKitWebView* view) { return leiste_von(G_OBJECT(view)); }

WebKitFindController* steuerung(Suchleiste& s) { return webkit_web_view_get_find_controller(s.view); }

void anzeigen(Suchleiste& s, const std::string& text, bool fehlschlag) {
  if (!s.leiste) return;
  gtk_label_set_text(GTK_LABEL(s.anzeige), text.c_str());
  GtkStyleContext* stil = gtk_widget_get_style_context(s.feld);
  if (fehlschlag)
    gtk_style_context_add_class(stil, GTK_STYLE_CLASS_ERROR);
  else
    gtk_style_context_remove_class(stil, GTK_STYLE_CLASS_ERROR);
}

// Checked in the GUI test BedienungTest.SuchleisteFindetImTab: counted-matches reports the
// matches of the whole page, the match the controller finds or goes to becomes the page's
// selection, and search_next and search_previous go on from it.
void suchen(Suchleiste& s) {
  if (!s.view || !s.leiste) return;
  const char* text = gtk_entry_get_text(GTK_ENTRY(s.feld));
  if (!*text) {
    webkit_find_controller_search_finish(steuerung(s));
    anzeigen(s, "", false);
    return;
  }
  webkit_find_controller_search(steuerung(s), text, OPTIONEN, G_MAXUINT);
  webkit_find_controller_count_matches(steuerung(s), text, OPTIONEN, G_MAXUINT);
}

void weiter(Suchleiste& s, bool zurueck) {
  if (!s.view || !s.leiste || !*gtk_entry_get_text(GTK_ENTRY(s.feld))) return;
  if (zurueck)
    webkit_find_controller_search_previous(steuerung(s));
  else
    webkit_find_controller_search_next(steuerung(s));
}

void sichtbarkeit(Suchleiste& s) {
  if (!s.leiste || !s.view) return;
  const bool zeigen = s.offen && gtk_widget_get_visible(GTK_WIDGET(s.view));
  if (zeigen && !gtk_widget_get_visible(s.leiste)) {
    // Views made later lie above the bar in the overlay; shown again, it goes to the top.
    if (GtkWidget* ebene = gtk_widget_get_parent(s.leiste); GTK_IS_OVERLAY(ebene))
      gtk_overlay_reorder_overlay(GTK_OVERLAY(ebene), s.leiste, -1);
  }
  gtk_widget_set_visible(s.leiste, zeigen);
}

void schliessen(Suchleiste& s) {
  s.offen = false;
  if (!s.view) return;
  webkit_find_controller_search_finish(steuerung(s));
  sichtbarkeit(s);
  gtk_widget_grab_focus(GTK_WIDGET(s.view));
}

gboolean taste(GtkWidget*, GdkEventKey* e, gpointer daten) {
  auto& s = *static_cast<Suchleiste*>(daten);
  switch (e->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: weiter(s, e->state & GDK_SHIFT_MASK); return TRUE;
    case GDK_KEY_Escape: schliessen(s); return TRUE;
    default: return FALSE;
  }
}

// The bar's place in the overlay: from the place the overlay gives its view (the window's own
// handler answers for views), at the view's top right, as wide as it asks within the view.
gboolean platz(GtkOverlay* ebene, GtkWidget* kind, GdkRectangle* ziel, gpointer daten) {
  auto* leiste = static_cast<GtkWidget*>(daten);
  if (kind != leiste) return FALSE;
  auto* s = leiste_von(G_OBJECT(leiste));
  if (!s || !s->view) return FALSE;
  GdkRectangle view{0, 0, gtk_widget_get_allocated_width(GTK_WIDGET(ebene)),
                    gtk_widget_get_allocated_height(GTK_WIDGET(ebene))};
  gboolean gesetzt = FALSE;
  g_signal_emit_by_name(ebene, "get-child-position", GTK_WIDGET(s->view), &view, &gesetzt);
  int breite = 0, hoehe = 0;
  gtk_widget_get_preferred_width(leiste, nullptr, &breite);
  gtk_widget_get_preferred_height(leiste, nullptr, &hoehe);
  breite = std::min(breite, std::max(view.width - 2 * RAND, 1));
  ziel->x = view.x + std::max(view.width - breite - RAND, 0);
  ziel->y = view.y + std::max(std::min(OBEN, view.height - hoehe), 0);
  ziel->width = breite;
  ziel->height = hoehe;
  return TRUE;
}

GtkWidget* knopf(const char* bild, const std::string& kurzinfo, GCallback geklickt, Suchleiste* s) {
  GtkWidget* k = gtk_button_new_from_icon_name(bild, GTK_ICON_SIZE_BUTTON);
  gtk_button_set_relief(GTK_BUTTON(k), GTK_RELIEF_NONE);
  gtk_widget_set_tooltip_text(k, kurzinfo.c_str());
  gtk_widget_set_can_focus(k, FALSE);
  g_signal_connect(k, "clicked", geklickt, s);
  return k;
}

void stil_anwenden(GtkWidget* leiste) {
  static GtkCssProvider* stil = [] {
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, STIL, -1, nullptr);
    return p;
  }();
  gtk_style_context_add_provider(gtk_widget_get_style_context(leiste), GTK_STYLE_PROVIDER(stil),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_class(gtk_widget_get_style_context(leiste), "quorva-suchleiste");
}

void bauen(const std::shared_ptr<Suchleiste>& halter, GtkOverlay* ebene) {
  Suchleiste& s = *halter;
  s.leiste = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  stil_anwenden(s.leiste);
  s.feld = gtk_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(s.feld), s.texte.feld.c_str());
  gtk_entry_set_width_chars(GTK_ENTRY(s.feld), 24);
  gtk_entry_set_icon_from_icon_name(GTK_ENTRY(s.feld), GTK_ENTRY_ICON_PRIMARY, "edit-find-symbolic");
  s.anzeige = gtk_label_new("");
  gtk_style_context_add_class(gtk_widget_get_style_context(s.anzeige), GTK_STYLE_CLASS_DIM_LABEL);
  gtk_box_pack_start(GTK_BOX(s.leiste), s.feld, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(s.leiste), s.anzeige, FALSE, FALSE, 0);
  const auto vor = +[](GtkButton*, gpointer d) { weiter(*static_cast<Suchleiste*>(d), false); };
  const auto zurueck = +[](GtkButton*, gpointer d) { weiter(*static_cast<Suchleiste*>(d), true); };
  const auto zu = +[](GtkButton*, gpointer d) { schliessen(*static_cast<Suchleiste*>(d)); };
  gtk_box_pack_start(GTK_BOX(s.leiste), knopf("go-up-symbolic", s.texte.voriger, G_CALLBACK(zurueck), &s), FALSE,
                     FALSE, 0);
  gtk_box_pack_start(GTK_BOX(s.leiste), knopf("go-down-symbolic", s.texte.naechster, G_CALLBACK(vor), &s), FALSE,
                     FALSE, 0);
  gtk_box_pack_start(GTK_BOX(s.leiste), knopf("window-close-symbolic", s.texte.schliessen, G_CALLBACK(zu), &s),
                     FALSE, FALSE, 0);
  g_signal_connect(s.feld, "changed", G_CALLBACK(+[](GtkEditable*, gpointer d) { suchen(*static_cast<Suchleiste*>(d)); }),
                   &s);
  g_signal_connect(s.feld, "key-press-event", G_CALLBACK(taste), &s);
  halten(G_OBJECT(s.leiste), halter);
  g_signal_connect(s.leiste, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                     auto* x = static_cast<Suchleiste*>(d);
                     x->leiste = x->feld = x->anzeige = nullptr;
                     x->offen = false;
                   }),
                   &s);
  g_signal_connect_object(ebene, "get-child-position", G_CALLBACK(platz), s.leiste, GConnectFlags(0));
  gtk_widget_show_all(s.leiste);
  gtk_widget_set_no_show_all(s.leiste, TRUE);
  gtk_overlay_add_overlay(ebene, s.leiste);
}

// Made once per view: the record and the signals that keep the bar with its view.
std::shared_ptr<Suchleiste> einrichten(WebKitWebView* view) {
  if (auto* halter = static_cast<std::shared_ptr<Suchleiste>*>(g_object_get_data(G_OBJECT(view), LEISTE)))
    return *halter;
  auto halter = std::make_shared<Suchleiste>();
  Suchleiste* s = halter.get();
  s->view = view;
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&s->view));
  halten(G_OBJECT(view), halter);
  WebKitFindController* fc = webkit_web_view_get_find_controller(view);
  g_signal_connect(fc, "counted-matches", G_CALLBACK(+[](WebKitFindController*, guint anzahl, gpointer d) {
                     auto& x = *static_cast<Suchleiste*>(d);
                     if (anzahl == 0)
                       anzeigen(x, x.texte.keine_treffer, true);
                     else
                       anzeigen(x, x.texte.treffer ? x.texte.treffer(anzahl) : std::to_string(anzahl), false);
                   }),
                   s);
  g_signal_connect(fc, "failed-to-find", G_CALLBACK(+[](WebKitFindController*, gpointer d) {
                     auto& x = *static_cast<Suchleiste*>(d);
                     anzeigen(x, x.texte.keine_treffer, true);
                   }),
                   s);
  g_signal_connect(view, "notify::visible",
                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer d) { sichtbarkeit(*static_cast<Suchleiste*>(d)); }), s);
  // The view leaves its overlay (closed, or moved into another window): its bar goes, unless
  // the overlay itself is being destroyed and takes the bar with it.
  g_signal_connect(view, "parent-set", G_CALLBACK(+[](GtkWidget* w, GtkWidget* vorher, gpointer d) {
                     auto& x = *static_cast<Suchleiste*>(d);
                     if (!x.leiste || gtk_widget_get_parent(w) == gtk_widget_get_parent(x.leiste)) return;
                     if (vorher && gtk_widget_in_destruction(vorher)) return;
                     gtk_widget_destroy(x.leiste);
                   }),
                   s);
  return halter;
}

}  // namespace

void suchleiste_oeffnen(WebKitWebView* view, const Suchtexte& texte) {
  GtkWidget* ebene = gtk_widget_get_parent(GTK_WIDGET(view));
  if (!GTK_IS_OVERLAY(ebene)) return;
  const auto halter = einrichten(view);
  Suchleiste& s = *halter;
  if (!s.leiste) {
    s.texte = texte;
    bauen(halter, GTK_OVERLAY(ebene));
  }
  s.offen = true;
  sichtbarkeit(s);
  gtk_widget_grab_focus(s.feld);
  suchen(s);
}

GtkWidget* suchleiste_von(WebKitWebView* view) {
  const auto* s = leiste_von(view);
  return s && s->offen ? s->leiste : nullptr;
}

}  // namespace quorva::plattform
