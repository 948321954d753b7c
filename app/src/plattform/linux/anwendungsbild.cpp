// The program's class, name and icon as the desktop sees them on every window.
#include <gtk/gtk.h>

#include "plattform/linux/intern.hpp"
#include "plattform/linux/linux_plattform.hpp"

namespace quorva::plattform {

namespace {

Anwendungsbild& bild() {
  static Anwendungsbild b;
  return b;
}

}  // namespace

void anwendung_vorstellen(Anwendungsbild neu) {
  bild() = std::move(neu);
  // GDK names every toplevel X window after the program: WM_CLASS's instance part is
  // g_get_prgname(), its class part gdk_get_program_class(), which GDK derives from the
  // program name with a capital first letter unless it is set (set once GTK runs, below).
  // An untitled window (the toolkit's file chooser among them) shows g_get_application_name().
  if (!bild().klasse.empty()) g_set_prgname(bild().klasse.c_str());
  if (!bild().name.empty()) g_set_application_name(bild().name.c_str());
}

void anwendungsbild_anwenden() {
  const Anwendungsbild& b = bild();
  if (!b.klasse.empty()) gdk_set_program_class(b.klasse.c_str());
  if (b.symbol.empty()) return;
  // The default icon goes to every window made afterwards, dialogs included (_NET_WM_ICON).
  GdkPixbufLoader* leser = gdk_pixbuf_loader_new();
  const bool geschrieben =
      gdk_pixbuf_loader_write(leser, reinterpret_cast<const guchar*>(b.symbol.data()), b.symbol.size(), nullptr);
  const bool gelesen = gdk_pixbuf_loader_close(leser, nullptr) && geschrieben;
  if (GdkPixbuf* symbol = gelesen ? gdk_pixbuf_loader_get_pixbuf(leser) : nullptr)
    gtk_window_set_default_icon(symbol);
  g_object_unref(leser);
}

}  // namespace quorva::plattform
